#include "server/media/media_library.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace server {

namespace {

// No separators, no "." or "..", no hidden files: a name can only mean one entry of one
// folder, whatever decoding the request went through.
bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,127}$"));
    return plain.match(name).hasMatch();
}

} // namespace

MediaLibrary::MediaLibrary(const QString &root)
    : m_canonicalRoot(root.isEmpty() ? QString() : QFileInfo(root).canonicalFilePath())
{
}

std::optional<QString> MediaLibrary::filePath(const QString &folder, const QString &file) const
{
    if (m_canonicalRoot.isEmpty() || !isPlainName(folder) || !isPlainName(file))
        return std::nullopt;
    const QFileInfo info(m_canonicalRoot + u'/' + folder + u'/' + file);
    // A symbolic link inside the media folder must not lead out of it either.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !canonical.startsWith(m_canonicalRoot + u'/') || !info.isFile())
        return std::nullopt;
    return canonical;
}

} // namespace server
