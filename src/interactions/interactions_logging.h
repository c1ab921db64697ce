#pragma once

#include <QLoggingCategory>

// The interactions layer's logging categories. Log text is English; no phone, token or
// signed picture address is ever written.
Q_DECLARE_LOGGING_CATEGORY(lcCapture) // veltrano.interactions.capture
Q_DECLARE_LOGGING_CATEGORY(lcNotes)   // veltrano.interactions.notes
