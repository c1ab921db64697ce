#pragma once

#include "core/json.h"

// Sign of currentVersion minus `other`: -1, 0 or 1. Parts are split at "." and read as
// decimal integers after trimming; a missing or non-integer part counts as 0.
int compareToCurrentVersion(const QString &other);
int compareVersions(const QString &left, const QString &right);

// The configuration's download link: downloadUrls.windows when it is non-blank, else
// downloadUrl, both trimmed.
QString downloadLinkOf(const Json &config);
