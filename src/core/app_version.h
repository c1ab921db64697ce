#pragma once

#include <QString>

// The client's only version constant: sent to the backend, compared with the
// configuration's minimum and shown in footers.
inline const QString currentVersion = QStringLiteral("1.1.15");
