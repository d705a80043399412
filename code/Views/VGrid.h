#pragma once

#include <QPointF>

// A snap grid with arrow-key nudging.
class VGrid
{
public:
    VGrid();
    explicit VGrid(float scale);
    virtual ~VGrid();

    // Moves the point towards zero onto the nearest grid lines.
    void gridPoint(QPointF &point) const;

    // The offset an arrow key moves by: one grid step when coarse, else one
    // pixel; (0, 0) for any other key.
    QPointF nudge(int key, bool coarse) const;

    float gridSize() const { return m_grid; }

private:
    float m_grid;
};
