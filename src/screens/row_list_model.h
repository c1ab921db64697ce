#pragma once

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QList>
#include <QVariant>

// A list model whose view model replaces all rows at once. Rows are matched by key, so a
// row whose key stays keeps its place and only its changed roles are announced: views keep
// their delegates, focus and scroll position when a list is refreshed.
class RowListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Row
    {
        QString key;
        // One value per role, in the order of the role names.
        QVariantList values;
    };

    int count() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

protected:
    // The roles are Qt::UserRole, Qt::UserRole + 1, … in this order.
    explicit RowListModel(QByteArrayList roleNames, QObject *parent = nullptr);

    // Makes the rows equal to `rows`: rows whose key is gone are removed, new keys are
    // inserted, moved keys are moved, and kept rows announce the roles that changed.
    void replaceRows(const QList<Row> &rows);
    const QList<Row> &rows() const { return m_rows; }

private:
    void updateRow(int index, const Row &row);

    QByteArrayList m_roleNames;
    QList<Row> m_rows;
};
