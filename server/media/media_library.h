#pragma once

#include <QString>
#include <optional>

namespace server {

// The media folder on disk: one sub-folder per lesson, named by its lesson id, made by
// scripts/make-media. Turns a requested folder and file name into a path that is certainly
// inside the media folder.
class MediaLibrary
{
public:
    // An empty root serves nothing.
    explicit MediaLibrary(const QString &root);

    // The regular file folder/file, or nullopt when either name is not a plain name
    // (letters, digits, '.', '-', '_', not starting with '.'), the file does not exist, or
    // it lies outside the media folder once links are resolved.
    std::optional<QString> filePath(const QString &folder, const QString &file) const;

private:
    QString m_canonicalRoot;
};

} // namespace server
