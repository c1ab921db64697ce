/*
 * Derives column count, tile width, font size and minimum height for figure tiles from fixed
 * thresholds. setAvailableWidth stores the grid that the properties and the invokable helpers then
 * read.
 */
#include "screens/stat_tile_layout.h"

#include <algorithm>

StatTileLayout::Grid StatTileLayout::gridFor(double width)
{
    width = std::max(0.0, width);
    Grid grid;
    grid.columns = width >= 900 ? 4 : width >= 420 ? 2 : 1;
    // Two columns are compact from 420 up to, but not including, 620.
    grid.compact = grid.columns >= 2 && width < 620;
    // The gaps lie only between tiles: at width 900, four columns give (900 - 36) / 4 = 216.
    grid.tileWidth = std::max(0.0, (width - (grid.columns - 1) * gap) / grid.columns);
    return grid;
}

QString StatTileLayout::shownValue(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("待同步") : value;
}

int StatTileLayout::valueFontSize(const QString &value, bool compact)
{
    // Characters, not UTF-16 units: a figure may hold a character outside the basic plane.
    const qsizetype length = shownValue(value).toUcs4().size();
    const int size = length < 9 ? 27 : length < 14 ? 24 : length < 18 ? 20 : 18;
    return compact ? size - 2 : size;
}

int StatTileLayout::minimumHeight(const Grid &grid, bool hasNote)
{
    if (grid.columns == 1)
        return hasNote ? 96 : 78;
    if (!hasNote)
        return 96;
    return grid.compact ? 126 : 136;
}

void StatTileLayout::setAvailableWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    m_grid = gridFor(width);
    emit changed();
}
