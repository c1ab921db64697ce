/*
 * Presents the fixed rates as a flat list and works out each check mark from m_current when a view
 * asks. setCurrentRate therefore only stores the rate and announces the change.
 */
#include "playback/rate_choices.h"

#include "playback/rate_label.h"

#include <cmath>

RateChoices::RateChoices(QObject *parent)
    : QAbstractListModel(parent)
{
}

int RateChoices::rowCount(const QModelIndex &parent) const
{
    // Entries have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(rates.size());
}

QVariant RateChoices::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const double rate = rates.at(std::size_t(index.row()));
    switch (role) {
    case RateRole:
        return rate;
    case Qt::DisplayRole:
    case LabelRole:
        return rateLabelOf(rate);
    case CheckedRole:
        return isChecked(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> RateChoices::roleNames() const
{
    return {{RateRole, "rate"}, {LabelRole, "label"}, {CheckedRole, "checked"}};
}

void RateChoices::setCurrentRate(double rate)
{
    if (rate == m_current)
        return;
    m_current = rate;
    // One row may lose the mark and another gain it, so the whole range is announced.
    emit dataChanged(index(0), index(rowCount() - 1), {CheckedRole});
}

bool RateChoices::isChecked(int row) const
{
    // A rate of 1.0005 checks the 1.0 entry, 1.1 checks none.
    return std::abs(rates.at(std::size_t(row)) - m_current) < sameRateTolerance;
}
