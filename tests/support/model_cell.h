#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QVariant>

// The value of the role named `role` in row `row` of a list model.
inline QVariant modelCell(const QAbstractItemModel &model, int row, const QByteArray &role)
{
    return model.data(model.index(row, 0), model.roleNames().key(role, -1));
}
