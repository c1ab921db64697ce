#pragma once

#include <QAbstractListModel>
#include <array>

// The rates the speed menu offers, by their labels, with a check mark on the entry within
// 0.001 of the current rate. Roles: rate, label, checked.
class RateChoices : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { RateRole = Qt::UserRole + 1, LabelRole, CheckedRole };
    static constexpr std::array rates{0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 2.5, 3.0};
    static constexpr double sameRateTolerance = 0.001;

    explicit RateChoices(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Moves the check mark; no entry is checked for a rate the menu does not offer.
    void setCurrentRate(double rate);

private:
    bool isChecked(int row) const;

    double m_current = 1.0;
};
