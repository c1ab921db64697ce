#pragma once

#include <QLoggingCategory>

// Logging categories of the core layer: "veltrano.core.<area>". Log text is English and never
// holds a token, a password, a signed address or a full phone number.
Q_DECLARE_LOGGING_CATEGORY(lcJson)
