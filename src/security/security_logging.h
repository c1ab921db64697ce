#pragma once

#include <QLoggingCategory>

// The security layer's logging categories. Log text is English; no phone, token or device
// id is ever written.
Q_DECLARE_LOGGING_CATEGORY(lcSecurityReport) // veltrano.security.report
