#pragma once

#include <QLoggingCategory>

// The screens layer's logging categories. Log text is English; no phone, token, password
// or signed link is ever written.
Q_DECLARE_LOGGING_CATEGORY(lcConfigGate) // veltrano.screens.config
Q_DECLARE_LOGGING_CATEGORY(lcSession)    // veltrano.screens.session
