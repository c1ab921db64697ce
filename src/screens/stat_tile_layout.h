#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// How a row of figure tiles fits a width: 4, 2 or 1 columns, a compact form for two
// narrow columns, the value's font size by its length and the tiles' minimum height.
// The rules live here so that they are the same on every console page and tested alone.
class StatTileLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The width the row may take.
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY changed)
    Q_PROPERTY(int columns READ columns NOTIFY changed)
    Q_PROPERTY(bool compact READ compact NOTIFY changed)
    Q_PROPERTY(double tileWidth READ tileWidth NOTIFY changed)
    Q_PROPERTY(double spacing READ spacing CONSTANT)
public:
    static constexpr double gap = 12;

    struct Grid
    {
        int columns = 1;
        bool compact = false;
        double tileWidth = 0;
        bool operator==(const Grid &) const = default;
    };

    static Grid gridFor(double width);
    // The value as shown: "待同步" while it is empty.
    static QString shownValue(const QString &value);
    // By the shown value's length in characters: 27, 24, 20 or 18, two less when compact.
    static int valueFontSize(const QString &value, bool compact);
    static int minimumHeight(const Grid &grid, bool hasNote);

    using QObject::QObject;

    double availableWidth() const { return m_width; }
    void setAvailableWidth(double width);
    int columns() const { return m_grid.columns; }
    bool compact() const { return m_grid.compact; }
    double tileWidth() const { return m_grid.tileWidth; }
    double spacing() const { return gap; }

    Q_INVOKABLE QString valueText(const QString &value) const { return shownValue(value); }
    Q_INVOKABLE int valueFontSizeFor(const QString &value) const { return valueFontSize(value, m_grid.compact); }
    Q_INVOKABLE int minimumHeightFor(bool hasNote) const { return minimumHeight(m_grid, hasNote); }

signals:
    void changed();

private:
    double m_width = 0;
    Grid m_grid = gridFor(0);
};
