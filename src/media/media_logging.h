#pragma once

#include <QLoggingCategory>

// Logging categories of the media layer: "veltrano.media.<area>". Log text is English and
// never holds a media address (they carry signatures).
Q_DECLARE_LOGGING_CATEGORY(lcMpv)
