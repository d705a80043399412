/*
 * Triangulates a simple polygon into a scene-graph geometry of 2D points by ear clipping.
 * tesselate first uses the signed area to order the vertex indices counter-clockwise. It then
 * walks the ring of remaining indices and asks trim whether each corner is an ear: convex beyond a
 * small tolerance, with no other remaining vertex inside it by the inside test. Each ear's three
 * corners are written out, and its middle vertex is removed. The object keeps no state, so every
 * method works only on its arguments.
 */
#include "Utilities/UTesselator.h"

#include <QSGGeometry>
#include <vector>

namespace {
// The single-precision epsilon below which a corner counts as flat.
const double FlatCorner = double(1e-10f);

float cross(const QPointF &u, const QPointF &v)
{
    return float(u.x() * v.y() - u.y() * v.x());
}
} // namespace

UTesselator *UTesselator::instance()
{
    static UTesselator tesselator;
    return &tesselator;
}

float UTesselator::area(const QList<QPointF> &points) const
{
    const int n = int(points.size());
    float sum = 0.0f;
    // Shoelace sum over each edge (prev, i). For the square (0,0),(1,0),(1,1),(0,1) the terms are
    // 0, 0, 1 and 1, a sum of 2, so the area is 1.
    for (int prev = n - 1, i = 0; i < n; prev = i++)
        sum += float(points[prev].x() * points[i].y() - points[i].x() * points[prev].y());
    return 0.5f * sum;
}

bool UTesselator::inside(const QPointF &a, const QPointF &b, const QPointF &c, const QPointF &p) const
{
    const QPointF edgeA = c - b;
    const QPointF edgeB = a - c;
    const QPointF edgeC = b - a;
    // Each test asks whether p lies left of or on one edge. For a counter-clockwise triangle all
    // three hold only inside it or on its border.
    return cross(edgeA, p - b) >= 0.0f && cross(edgeB, p - c) >= 0.0f && cross(edgeC, p - a) >= 0.0f;
}

bool UTesselator::trim(const QList<QPointF> &points, int u, int v, int w, int n, int *indices) const
{
    const QPointF &a = points[indices[u]];
    const QPointF &b = points[indices[v]];
    const QPointF &c = points[indices[w]];
    // A cross product below FlatCorner means the corner turns clockwise or is nearly straight. In
    // the counter-clockwise ring that is a reflex or flat corner, which cannot be an ear.
    if ((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x()) < FlatCorner)
        return false;
    for (int p = 0; p < n; ++p) {
        if (p == u || p == v || p == w)
            continue;
        if (inside(a, b, c, points[indices[p]]))
            return false;
    }
    return true;
}

bool UTesselator::tesselate(const QList<QPointF> &points, QSGGeometry &geometry) const
{
    const int n = int(points.size());
    if (n < 3)
        return false;
    // The caller sizes the geometry; refuse rather than write past its end.
    if (geometry.sizeOfVertex() != int(sizeof(QSGGeometry::Point2D)) || geometry.vertexCount() < 3 * (n - 2))
        return false;

    // Walk the polygon counter-clockwise.
    std::vector<int> indices(static_cast<size_t>(n));
    // Reversing a clockwise polygon's indices lets trim read a positive cross product as convex
    // for either input orientation.
    const bool counterClockwise = area(points) > 0.0f;
    for (int i = 0; i < n; ++i)
        indices[size_t(i)] = counterClockwise ? i : n - 1 - i;

    QSGGeometry::Point2D *out = geometry.vertexDataAsPoint2D();
    int written = 0;
    int nv = n;
    int count = 2 * nv; // a simple polygon yields an ear within this many tries
    for (int v = nv - 1; nv > 2;) {
        // If 2 * nv tries in a row find no ear, the polygon is taken as not simple and the call
        // fails. Triangles already written stay in the geometry.
        if (count-- <= 0)
            return false;
        int u = v;
        if (u >= nv)
            u = 0;
        v = u + 1;
        if (v >= nv)
            v = 0;
        int w = v + 1;
        if (w >= nv)
            w = 0;
        if (!trim(points, u, v, w, nv, indices.data()))
            continue;
        for (int corner : {u, v, w}) {
            const QPointF &point = points[indices[size_t(corner)]];
            out[written++].set(float(point.x()), float(point.y()));
        }
        // Erasing the ear's middle vertex moves the next corner into index v, so the walk goes on
        // from there. The try budget is reset for the smaller ring.
        indices.erase(indices.begin() + v);
        --nv;
        count = 2 * nv;
    }
    return true;
}
