/*
 * A snap grid whose step is 5 pixels times an optional scale. It truncates points onto grid lines
 * and turns arrow keys into offsets of one pixel or one step.
 */
#include "Views/VGrid.h"

#include <Qt>
#include <cmath>

namespace {
constexpr float DefaultGrid = 5.0f;
}

VGrid::VGrid()
    : m_grid(DefaultGrid)
{
}

VGrid::VGrid(float scale)
    : m_grid(DefaultGrid * scale)
{
}

VGrid::~VGrid() = default;

void VGrid::gridPoint(QPointF &point) const
{
    const double grid = m_grid;
    if (grid == 0.0)
        return; // fmod by zero gives NaN; a zero grid snaps nothing
    // fmod keeps the sign of x, so both coordinates move towards zero. On a grid of 5, -7 becomes
    // -5 and 7 becomes 5.
    point.setX(point.x() - std::fmod(point.x(), grid));
    point.setY(point.y() - std::fmod(point.y(), grid));
}

QPointF VGrid::nudge(int key, bool coarse) const
{
    const double step = coarse ? double(m_grid) : 1.0;
    switch (key) {
    case Qt::Key_Left:
        return QPointF(-step, 0.0);
    case Qt::Key_Up:
        return QPointF(0.0, -step);
    case Qt::Key_Right:
        return QPointF(step, 0.0);
    case Qt::Key_Down:
        return QPointF(0.0, step);
    default:
        return QPointF(0.0, 0.0);
    }
}
