/*
 * Runs one query on a SQLite file and collects its first column as text; the list stays empty if
 * the file can't be opened.
 */
#include "database_peek.h"

#include <QSqlDatabase>
#include <QSqlQuery>

QStringList columnOne(const QString &databasePath, const QString &sql, const QVariantList &values)
{
    const QString connection = QStringLiteral("peek");
    QStringList column;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databasePath);
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(sql);
            for (const QVariant &value : values)
                query.addBindValue(value);
            query.exec();
            while (query.next())
                column << query.value(0).toString();
        }
    }
    // Comes after the inner block, because Qt wants no database or query object left on a
    // connection being removed.
    QSqlDatabase::removeDatabase(connection);
    return column;
}
