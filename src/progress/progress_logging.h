#pragma once

#include <QLoggingCategory>

// Logging categories of the progress layer: "veltrano.progress.<area>". Log text is English
// and never holds a token or a full phone number (queue file names hold the phone).
Q_DECLARE_LOGGING_CATEGORY(lcQueue)
