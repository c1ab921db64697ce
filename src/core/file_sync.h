#pragma once

#include <QFileDevice>
#include <QString>

// Flushes the file's written bytes through to the disk; false when either step fails.
bool syncToDisk(QFileDevice &file);

// Makes a new or renamed entry of `folder` durable. Windows has no folder handle to flush;
// NTFS journals the entry itself.
bool syncFolder(const QString &folder);
