#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// The first column of every row that sql (with values bound) gives on a server's database
// file, read through a connection of its own while the server may be running.
QStringList columnOne(const QString &databasePath, const QString &sql,
                      const QVariantList &values = {});
