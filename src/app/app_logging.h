#pragma once

#include <QLoggingCategory>

// The composition root's logging category. Log text is English.
Q_DECLARE_LOGGING_CATEGORY(lcStartup) // veltrano.app.startup
