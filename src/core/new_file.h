#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Where a new file went, or why it could not be written (an English reason for the log).
struct NewFile
{
    QString path;
    QString failure;
    bool ok() const { return failure.isEmpty(); }
};

// Writes `bytes` into a new file of `folder` (created with its parents when missing) under
// the first of the names `nameOf(0)`, `nameOf(1)`, … below `attempts` that is free. The file
// is created exclusively, so nothing already there is ever overwritten, and it is on the disk
// with its folder entry before this returns; a file left half-written is removed. Blocking:
// run it off the GUI thread.
NewFile writeNewFile(const QString &folder, const std::function<QString(int attempt)> &nameOf,
                     int attempts, const QByteArray &bytes);
