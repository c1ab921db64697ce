/*
 * Compares dotted version numbers and picks the download link from the configuration.
 */
#include "backend/app_config.h"

#include "core/app_version.h"

#include <QStringList>

namespace {

QList<qint64> versionParts(const QString &version)
{
    QList<qint64> parts;
    for (const QString &part : version.split(u'.')) {
        bool ok = false;
        const qint64 value = part.trimmed().toLongLong(&ok, 10);
        // A part that is not a number counts as 0, so "1.x.3" reads as 1.0.3.
        parts.append(ok ? value : 0);
    }
    return parts;
}

} // namespace

int compareVersions(const QString &left, const QString &right)
{
    const QList<qint64> a = versionParts(left);
    const QList<qint64> b = versionParts(right);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        // The shorter version is filled up with zeros, so "1.2" equals "1.2.0"; parts compare as
        // numbers, so "1.10" is above "1.9".
        const qint64 x = i < a.size() ? a[i] : 0;
        const qint64 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

int compareToCurrentVersion(const QString &other)
{
    return compareVersions(currentVersion, other);
}

QString downloadLinkOf(const Json &config)
{
    if (!config.is_object())
        return {};
    // The platform's own link comes first; a missing or blank one falls back to downloadUrl, and
    // "" means neither is there.
    if (const auto urls = config.find("downloadUrls"); urls != config.end() && urls->is_object()) {
        const QString link = textOf(*urls, "windows").trimmed();
        if (!link.isEmpty())
            return link;
    }
    return textOf(config, "downloadUrl").trimmed();
}
