#pragma once

#include <QLoggingCategory>

// Logging categories of the backend layer: "veltrano.backend.<area>". Log text is English and
// never holds a token, a password, a signed address or a full phone number.
Q_DECLARE_LOGGING_CATEGORY(lcTransport)
Q_DECLARE_LOGGING_CATEGORY(lcTls)
