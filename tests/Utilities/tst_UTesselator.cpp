/*
 * Checks the singleton tesselator: its signed polygon area, its test for a point in a triangle,
 * and the way it cuts simple polygons into triangles written into a QSGGeometry. Each tesselation
 * test sizes the geometry to 3·(n − 2) vertices and calls tesselate. It then reads the vertex
 * buffer back three points at a time with trianglesOf and checks each triangle's winding and area
 * with signedArea. The refusal cases show that tesselate returns false instead of filling the
 * geometry when the points cannot be cut or the geometry cannot hold the result.
 */
#include "TestEnvironment.h"
#include "Utilities/UTesselator.h"

#include <QApplication>
#include <QSGGeometry>
#include <QtTest>
#include <algorithm>
#include <cmath>

using Triangle = QList<QPointF>;

namespace {

// Groups the first vertices of the geometry's Point2D buffer into triangles of three consecutive
// points. The condition i + 2 < vertices drops a trailing one or two vertices, so 7 vertices give
// two triangles. The caller must pass a count no larger than the geometry's vertex count.
QList<Triangle> trianglesOf(const QSGGeometry &geometry, int vertices)
{
    QList<Triangle> triangles;
    const QSGGeometry::Point2D *data = geometry.vertexDataAsPoint2D();
    for (int i = 0; i + 2 < vertices; i += 3) {
        Triangle triangle;
        for (int k = 0; k < 3; ++k)
            triangle.append(QPointF(data[i + k].x, data[i + k].y));
        triangles.append(triangle);
    }
    return triangles;
}

// Half the cross product of the edges from t[0] to t[1] and from t[0] to t[2], positive when the
// corners run counter-clockwise with y up. For (0,0), (4,0), (0,3): 0.5·(4·3 − 0·0) = 6.
double signedArea(const Triangle &t)
{
    return 0.5
           * ((t[1].x() - t[0].x()) * (t[2].y() - t[0].y()) - (t[2].x() - t[0].x()) * (t[1].y() - t[0].y()));
}

} // namespace

class TestUTesselator : public QObject
{
    Q_OBJECT

private slots:
    void isOneInstance() { QCOMPARE(UTesselator::instance(), UTesselator::instance()); }

    void areaIsSignedByWinding()
    {
        // The corners run counter-clockwise, so the area comes out positive. Reversing the list
        // flips only the sign: 2·2 = 4 becomes −4.
        const QList<QPointF> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
        QList<QPointF> reversed = square;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(UTesselator::instance()->area(square), 4.0f);
        QCOMPARE(UTesselator::instance()->area(reversed), -4.0f);
    }

    void insideCountsTheEdges_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("inside");
        // The triangle is (0,0), (2,0), (1,2). A point on its base and one at a corner both count
        // as inside, so the test is inclusive of the boundary. A point at y = −0.1 lies just below
        // the base.
        QTest::newRow("centre") << QPointF(1, 0.5) << true;
        QTest::newRow("on an edge") << QPointF(1, 0) << true;
        QTest::newRow("a corner") << QPointF(0, 0) << true;
        QTest::newRow("outside") << QPointF(1, -0.1) << false;
        QTest::newRow("far away") << QPointF(5, 5) << false;
    }

    void insideCountsTheEdges()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, inside);
        QCOMPARE(UTesselator::instance()->inside(QPointF(0, 0), QPointF(2, 0), QPointF(1, 2), point), inside);
    }

    void tesselatesSimplePolygons_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<int>("triangles");
        QTest::addColumn<double>("area");
        // Each row gives the polygon, the n − 2 triangles a cut of n corners yields, and the area
        // they must add up to. The L of six corners is a 2·2 square less a 1·1 notch, 3, in four
        // triangles.
        QTest::newRow("triangle") << QList<QPointF>{{0, 0}, {4, 0}, {0, 3}} << 1 << 6.0;
        QTest::newRow("square") << QList<QPointF>{{0, 0}, {1, 0}, {1, 1}, {0, 1}} << 2 << 1.0;
        QTest::newRow("square clockwise") << QList<QPointF>{{0, 1}, {1, 1}, {1, 0}, {0, 0}} << 2 << 1.0;
        // The collinear point (1,0) still counts as a corner, so four points give two triangles.
        // Their total is the area of the triangle (0,0), (2,0), (1,1): 2·1/2 = 1.
        QTest::newRow("point in the middle of a side")
            << QList<QPointF>{{0, 0}, {1, 0}, {2, 0}, {1, 1}} << 2 << 1.0;
        QTest::newRow("concave L") << QList<QPointF>{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}} << 4
                                   << 3.0;
    }

    void tesselatesSimplePolygons()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(int, triangles);
        QFETCH(double, area);
        // A polygon of n points fills n − 2 triangles of three vertices each, 3·(4 − 2) = 6 for
        // the square. A smaller geometry is refused, as the last row of refusesWhatItCannotCut
        // shows.
        const int vertices = 3 * (int(points.size()) - 2);
        QSGGeometry geometry(QSGGeometry::defaultAttributes_Point2D(), vertices);
        QVERIFY(UTesselator::instance()->tesselate(points, geometry));
        const QList<Triangle> result = trianglesOf(geometry, vertices);
        QCOMPARE(result.size(), triangles);
        // Every triangle runs counter-clockwise, and together they cover the polygon.
        double total = 0.0;
        for (const Triangle &triangle : result) {
            // This also holds for the clockwise square, so tesselate orders each triangle's
            // corners itself instead of keeping the input's winding.
            QVERIFY(signedArea(triangle) > 0.0);
            for (const QPointF &corner : triangle)
                QVERIFY(points.contains(corner));
            total += signedArea(triangle);
        }
        // The tolerance absorbs the float precision of the stored vertices.
        QVERIFY(std::abs(total - area) < 1e-6);
    }

    void windingDoesNotChangeTheTriangles()
    {
        const QList<QPointF> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        QList<QPointF> reversed = square;
        std::reverse(reversed.begin(), reversed.end());
        // Both geometries hold exactly the 3·(4 − 2) = 6 vertices a square needs.
        QSGGeometry forward(QSGGeometry::defaultAttributes_Point2D(), 6);
        QSGGeometry backward(QSGGeometry::defaultAttributes_Point2D(), 6);
        QVERIFY(UTesselator::instance()->tesselate(square, forward));
        QVERIFY(UTesselator::instance()->tesselate(reversed, backward));
        // The lists must match in order as well as in content, so reversing the input gives the
        // identical triangles, corner by corner.
        QCOMPARE(trianglesOf(forward, 6), trianglesOf(backward, 6));
    }

    void refusesWhatItCannotCut_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<int>("vertices");
        // Each row passes a geometry of the given vertex count. The first three rows fail on their
        // points. The last fails because 5 vertices cannot hold the 6 a square needs.
        QTest::newRow("no points") << QList<QPointF>{} << 3;
        QTest::newRow("two points") << QList<QPointF>{{0, 0}, {1, 1}} << 3;
        QTest::newRow("three on one line") << QList<QPointF>{{0, 0}, {1, 1}, {2, 2}} << 3;
        QTest::newRow("geometry too small") << QList<QPointF>{{0, 0}, {1, 0}, {1, 1}, {0, 1}} << 5;
    }

    void refusesWhatItCannotCut()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(int, vertices);
        QSGGeometry geometry(QSGGeometry::defaultAttributes_Point2D(), vertices);
        QVERIFY(!UTesselator::instance()->tesselate(points, geometry));
    }
};

VANTOR_TEST_MAIN(TestUTesselator)
#include "tst_UTesselator.moc"
