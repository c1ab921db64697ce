/*
 * Brings a keyed list of rows to a new state through remove, insert, move and data-change notices
 * instead of a model reset. replaceRows first drops the keys that vanished, then settles the
 * target positions from front to back, and last cuts what is left over. updateRow handles rows
 * that stay. Role numbers are column offsets from Qt::UserRole in data, roleNames and updateRow
 * alike, so these three must agree.
 */
#include "screens/row_list_model.h"

#include <QSet>

RowListModel::RowListModel(QByteArrayList roleNames, QObject *parent)
    : QAbstractListModel(parent), m_roleNames(std::move(roleNames))
{
}

int RowListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant RowListModel::data(const QModelIndex &index, int role) const
{
    const int column = role - Qt::UserRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || column < 0 || column >= m_roleNames.size())
        return {};
    return m_rows.at(index.row()).values.value(column);
}

QHash<int, QByteArray> RowListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int column = 0; column < m_roleNames.size(); ++column)
        names.insert(Qt::UserRole + column, m_roleNames.at(column));
    return names;
}

void RowListModel::replaceRows(const QList<Row> &rows)
{
    const int countBefore = count();

    QSet<QString> keys;
    for (const Row &row : rows)
        keys.insert(row.key);
    // Runs backwards so that a removal does not shift the indexes still to be visited.
    for (int index = count() - 1; index >= 0; --index) {
        if (keys.contains(m_rows.at(index).key))
            continue;
        beginRemoveRows({}, index, index);
        m_rows.removeAt(index);
        endRemoveRows();
    }

    for (int index = 0; index < rows.size(); ++index) {
        const Row &row = rows.at(index);
        if (index < count() && m_rows.at(index).key == row.key) {
            updateRow(index, row);
            continue;
        }
        // Positions before index are settled, so only later rows are searched. Going from A, B, C
        // to C, A, B finds C at 2 and moves it to 0; A and B then match in place.
        int found = -1;
        for (int later = index + 1; later < count(); ++later) {
            if (m_rows.at(later).key == row.key) {
                found = later;
                break;
            }
        }
        if (found < 0) {
            beginInsertRows({}, index, index);
            m_rows.insert(index, row);
            endInsertRows();
            continue;
        }
        // found is greater than index, so Qt's destination row and the list's target index are the
        // same number; a downward move would need one more.
        beginMoveRows({}, found, found, {}, index);
        m_rows.move(found, index);
        endMoveRows();
        updateRow(index, row);
    }

    // Left over: further rows of a key that now appears fewer times.
    if (count() > rows.size()) {
        beginRemoveRows({}, int(rows.size()), count() - 1);
        m_rows.resize(rows.size());
        endRemoveRows();
    }
    if (count() != countBefore)
        emit countChanged();
}

void RowListModel::updateRow(int index, const Row &row)
{
    QList<int> changed;
    for (int column = 0; column < m_roleNames.size(); ++column) {
        if (m_rows.at(index).values.value(column) != row.values.value(column))
            changed.append(Qt::UserRole + column);
    }
    if (changed.isEmpty())
        return;
    m_rows[index].values = row.values;
    const QModelIndex at = this->index(index);
    emit dataChanged(at, at, changed);
}
