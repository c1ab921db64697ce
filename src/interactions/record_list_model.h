#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <functional>
#include <utility>
#include <vector>

// A list model over immutable records: each role is a name and a function reading it from a
// record. Views create delegates only for the rows they show, so long lists stay cheap.
template<typename Record>
class RecordListModel : public QAbstractListModel
{
public:
    using Reader = std::function<QVariant(const Record &)>;
    using Roles = std::vector<std::pair<QByteArray, Reader>>;

    explicit RecordListModel(Roles roles, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_roles(std::move(roles))
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_records.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const std::size_t slot = std::size_t(role - Qt::UserRole);
        if (!checkIndex(index, CheckIndexOption::IndexIsValid) || slot >= m_roles.size())
            return {};
        return m_roles[slot].second(m_records.at(index.row()));
    }

    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (std::size_t slot = 0; slot < m_roles.size(); ++slot)
            names.insert(Qt::UserRole + int(slot), m_roles[slot].first);
        return names;
    }

    const QList<Record> &records() const { return m_records; }

    void reset(QList<Record> records)
    {
        beginResetModel();
        m_records = std::move(records);
        endResetModel();
    }

    void prepend(Record record)
    {
        beginInsertRows({}, 0, 0);
        m_records.prepend(std::move(record));
        endInsertRows();
    }

private:
    Roles m_roles;
    QList<Record> m_records;
};
