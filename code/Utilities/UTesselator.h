#pragma once

#include <QList>
#include <QPointF>

class QSGGeometry;

// Cuts a simple polygon into triangles by ear clipping, for the scene graph.
//
// One instance per process: instance() makes it on first use and it lives
// until the process ends. Nobody deletes it; it keeps no state between calls.
class UTesselator
{
public:
    static UTesselator *instance();

    // Signed area: positive for a counter-clockwise polygon in a y-up frame.
    float area(const QList<QPointF> &points) const;

    // True when p lies in the triangle (a, b, c) or on one of its edges.
    bool inside(const QPointF &a, const QPointF &b, const QPointF &c, const QPointF &p) const;

    // True when the corner (u, v, w) of the n remaining vertices in indices
    // is an ear: convex, with no other remaining vertex inside it.
    bool trim(const QList<QPointF> &points, int u, int v, int w, int n, int *indices) const;

    // Writes 3 * (n - 2) two-dimensional vertices into the geometry. False
    // for fewer than three points, for a polygon that is not simple and for a
    // geometry too small to hold the triangles (it is never resized here).
    bool tesselate(const QList<QPointF> &points, QSGGeometry &geometry) const;

private:
    UTesselator() = default;
    ~UTesselator() = default;
    UTesselator(const UTesselator &) = delete;
    UTesselator &operator=(const UTesselator &) = delete;
};
