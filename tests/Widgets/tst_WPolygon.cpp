// The polygon base of regions and room tiles, through a region made by the
// factory from its real QML file: reading the vertex list, the hit test,
// scaling, the vertex JSON exchanged with QML, and what judging the fill and
// reading long texts cost.

#include "Patience.h"
#include "TestEnvironment.h"
#include "ThreadCpuTimer.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "Widgets/WRegion.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QtTest>

#include <cmath>

using Points = QList<QPointF>;
using Probes = QList<QPair<QPointF, bool>>;

namespace {

struct PolygonRig
{
    PolygonRig()
    {
        region = qobject_cast<WRegion *>(scene.create(QStringLiteral("region")));
        root = region ? qobject_cast<QQuickItem *>(region->getWidget()) : nullptr;
        if (region) {
            region->setParent(&control);
            region->setType(QStringLiteral("region"));
        }
    }

    bool process(const QString &key, const QString &value)
    {
        QString name = key;
        return region->process(name, value);
    }

    // The vertices the QML outline drew last.
    Points drawn() const
    {
        Points points;
        QObject *outline = root->childItems().value(0);
        const QVariantList vertices = outline->property("vertices").toList();
        for (const QVariant &vertex : vertices)
            points.append(vertex.toPointF());
        return points;
    }

    // The same where they show: scaled as the outline scales its shape.
    Points shown() const
    {
        QObject *outline = root->childItems().value(0);
        const qreal x = outline->property("drawnScaleX").toReal();
        const qreal y = outline->property("drawnScaleY").toReal();
        Points points = drawn();
        for (QPointF &point : points)
            point = QPointF(point.x() * x, point.y() * y);
        return points;
    }

    WidgetScene scene;
    CControl control;
    WRegion *region = nullptr;
    QQuickItem *root = nullptr;
};

// Every item under the item, itself included.
int itemsUnder(QQuickItem *item)
{
    int count = 1;
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        count += itemsUnder(child);
    return count;
}

// 4,096 vertices of one digit each, in a fixed random order: the outline
// crosses itself about two million times.
QString scribble()
{
    QStringList fields;
    quint32 seed = 1;
    for (int i = 0; i < WPolygon::MaximumVertices; ++i) {
        seed = seed * 1103515245u + 12345u;
        fields << QStringLiteral("%1,%2").arg((seed >> 16) % 10).arg((seed >> 8) % 10);
    }
    return fields.join(QLatin1Char(' '));
}

// 4,096 vertices on a circle: a large outline that never crosses itself.
QString circle()
{
    QStringList fields;
    for (int i = 0; i < WPolygon::MaximumVertices; ++i) {
        const double angle = 2 * M_PI * i / WPolygon::MaximumVertices;
        fields << QStringLiteral("%1,%2").arg(100 + 95 * std::cos(angle)).arg(100 + 95 * std::sin(angle));
    }
    return fields.join(QLatin1Char(' '));
}

// A panel-file polygon text of the points.
QString textOf(const Points &points)
{
    QStringList fields;
    for (const QPointF &point : points)
        fields << QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
    return fields.join(QLatin1Char(' '));
}

// 4,096 vertices zigzagging up between x = 0 and x = 1000, one unit a
// stroke, closed around the left: it never crosses itself, but every stroke
// spans the whole width.
Points zigzag()
{
    Points points;
    for (int i = 0; i < WPolygon::MaximumVertices - 2; ++i)
        points.append({i % 2 ? 1000.0 : 0.0, double(i)});
    const double top = WPolygon::MaximumVertices;
    points << QPointF(1000, top) << QPointF(-10, top);
    return points;
}

// 4,096 vertices of a comb: teeth a unit wide and 100 high side by side on
// a spine below them. It never crosses itself, so it is drawn filled.
Points comb()
{
    Points points;
    for (int i = 0; i < (WPolygon::MaximumVertices - 2) / 2; ++i) {
        const bool up = i % 2;
        points << QPointF(i, up ? 100 : 0) << QPointF(i, up ? 0 : 100);
    }
    const double end = (WPolygon::MaximumVertices - 2) / 2 - 1;
    points << QPointF(end + 1, 110) << QPointF(-1, 110);
    return points;
}

// Whether the points are the same within the rounding of scaled floats.
bool samePoints(const Points &left, const Points &right)
{
    if (left.size() != right.size())
        return false;
    for (qsizetype i = 0; i < left.size(); ++i) {
        const QPointF gap = left.at(i) - right.at(i);
        if (std::abs(gap.x()) > 1e-3 * (1 + std::abs(right.at(i).x())) ||
            std::abs(gap.y()) > 1e-3 * (1 + std::abs(right.at(i).y())))
            return false;
    }
    return true;
}

// Triangles side by side around a centre that every one of them has as a
// vertex: the outline passes through the centre once per triangle and only
// touches itself there.
Points fan(int triangles)
{
    Points points;
    const QPointF centre(200, 200);
    for (int i = 0; i < triangles; ++i) {
        const double from = 2 * M_PI * (2 * i) / (2 * triangles);
        const double to = 2 * M_PI * (2 * i + 1) / (2 * triangles);
        points << centre << centre + 150 * QPointF(std::cos(from), std::sin(from))
               << centre + 150 * QPointF(std::cos(to), std::sin(to));
    }
    return points;
}

Points pointsOf(const QString &text)
{
    Points points;
    const auto fields = QStringView(text).split(QLatin1Char(' '));
    for (QStringView field : fields) {
        const auto numbers = field.split(QLatin1Char(','));
        points.append({numbers.value(0).toDouble(), numbers.value(1).toDouble()});
    }
    return points;
}

const QString Square = QStringLiteral("0,0 90,0 90,90 0,90");
// An arrow pointing right: a concave outline.
const QString Arrow = QStringLiteral("0,20 60,20 60,0 100,40 60,80 60,60 0,60");

} // namespace

class TestWPolygon : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void readsThePolygonText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Points>("vertices");

        QTest::newRow("three vertices") << "0,0 90,0 90,90" << Points{{0, 0}, {90, 0}, {90, 90}};
        QTest::newRow("decimals and signs") << "-1.5,2.25 3e1,-4" << Points{{-1.5, 2.25}, {30, -4}};
        QTest::newRow("two spaces between") << "1,2  3,4" << Points{{1, 2}, {3, 4}};
        QTest::newRow("leading space: one field") << " 1,2 3,4" << Points{{1, 0}};
        QTest::newRow("trailing space") << "1,2 " << Points{{1, 2}};
        QTest::newRow("empty") << "" << Points{};
        QTest::newRow("no comma") << "12 34" << Points{};
        QTest::newRow("leading comma") << ",5 6,7" << Points{{6, 7}};
        QTest::newRow("not numbers read as 0") << "a,b 5,x" << Points{{0, 0}, {5, 0}};
        QTest::newRow("missing y") << "5," << Points{{5, 0}};
        QTest::newRow("three numbers") << "1,2,3" << Points{{1, 0}};
        QTest::newRow("infinite and nan read as 0") << "inf,nan 1e999,2" << Points{{0, 0}, {0, 2}};
    }

    void readsThePolygonText()
    {
        QFETCH(QString, text);
        QFETCH(Points, vertices);
        PolygonRig rig;
        QVERIFY(rig.region);
        QVERIFY(rig.process(QStringLiteral("polygon"), text));
        QCOMPARE(rig.region->getVertices(), vertices);
        // QML drew the same outline and handed the same vertices back.
        QCOMPARE(rig.drawn(), vertices);
        // The panel reader weighs the vertices the widget reads.
        QCOMPARE(WPolygon::vertexCount(text), int(vertices.size()));
    }

    void vertexListIsBounded()
    {
        // One debug line per drawn vertex is more than this test needs.
        QLoggingCategory::setFilterRules(QStringLiteral("vantor.polygon.debug=false"));
        PolygonRig rig;
        QStringList fields;
        for (int i = 0; i < WPolygon::MaximumVertices + 10; ++i)
            fields << QStringLiteral("%1,%1").arg(i);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("more than 4096 vertices"));
        QVERIFY(rig.process(QStringLiteral("polygon"), fields.join(QLatin1Char(' '))));
        QCOMPARE(rig.region->getVertices().size(), WPolygon::MaximumVertices);
        QLoggingCategory::setFilterRules(QString());
    }

    // A region of the most vertices makes the items of a region of three:
    // its vertex handles are made only when shown, which nothing does. An
    // outline that crosses itself millions of times (which filling would cut
    // into millions of pieces) is drawn without its fill, with one warning;
    // a large outline that does not cross itself is filled.
    void drawingCostsNoItemPerVertex_data()
    {
        QTest::addColumn<QString>("polygon");
        QTest::addColumn<bool>("filled");
        QTest::newRow("a triangle") << "0,0 90,0 0,90" << true;
        QTest::newRow("a circle of 4,096 vertices") << circle() << true;
        QTest::newRow("4,096 one-digit vertices") << scribble() << false;
        QTest::newRow("a bow tie") << "0,0 90,90 90,0 0,90" << true;
        QTest::newRow("a fan of 64 triangles") << textOf(fan(64)) << true;
        QTest::newRow("a fan of 1,365 triangles") << textOf(fan(1365)) << true;
        QTest::newRow("a zigzag of 4,096 vertices") << textOf(zigzag()) << true;
    }

    void drawingCostsNoItemPerVertex()
    {
        QFETCH(QString, polygon);
        QFETCH(bool, filled);
        // One debug line per drawn vertex is more than this test needs.
        QLoggingCategory::setFilterRules(QStringLiteral("vantor.polygon.debug=false"));
        PolygonRig rig;
        QVERIFY(rig.region);
        const int bare = itemsUnder(rig.root);
        if (!filled)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("crosses itself more than 4096 times"));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QVERIFY(rig.process(QStringLiteral("polygon"), polygon));
        QCOMPARE(itemsUnder(rig.root), bare);
        QCOMPARE(rig.drawn().size(), rig.region->getVertices().size());
        QCOMPARE(rig.region->isFillable(), filled);
        QObject *outline = rig.root->childItems().value(0);
        QCOMPARE(outline->property("filled").toBool(), filled);

        // Shown, every vertex has its handle; hidden again, none.
        outline->setProperty("handlesShown", true);
        QCOMPARE(itemsUnder(rig.root), bare + int(rig.region->getVertices().size()));
        outline->setProperty("handlesShown", false);
        QCOMPARE(itemsUnder(rig.root), bare);
        QLoggingCategory::setFilterRules(QString());
    }

    // Edges cross where their insides meet in one point or where they share
    // a stretch of one line; touching is no crossing.
    void countsCrossings_data()
    {
        QTest::addColumn<Points>("outline");
        QTest::addColumn<int>("crossings");

        QTest::newRow("a square") << pointsOf(Square) << 0;
        QTest::newRow("a bow tie") << pointsOf("0,0 90,90 90,0 0,90") << 1;
        QTest::newRow("a five-pointed star") << pointsOf("50,0 79,90 2,35 98,35 21,90") << 5;
        QTest::newRow("two triangles meeting at a vertex")
            << pointsOf("0,0 50,50 100,0 100,100 50,50 0,100") << 0;
        QTest::newRow("a fan of 3 triangles") << fan(3) << 0;
        QTest::newRow("a vertex on an edge") << pointsOf("0,0 100,0 100,50 50,0 0,50") << 0;
        QTest::newRow("a vertex on a vertical edge")
            << pointsOf("0,0 100,0 100,100 0,100 0,70 100,50 0,30") << 0;
        QTest::newRow("a stretch run over twice")
            << pointsOf("0,0 100,0 100,10 60,10 60,0 40,0 40,-10 0,-10") << 1;
        QTest::newRow("a vertical stretch run over twice")
            << pointsOf("0,0 0,100 10,100 10,60 0,60 0,40 -10,40 -10,0") << 1;
        QTest::newRow("edges end to end on one line")
            << pointsOf("0,0 50,0 40,-10 60,-10 50,0 100,0 100,20 0,20") << 0;
        QTest::newRow("a repeated vertex") << pointsOf("0,0 90,0 90,0 90,90 0,90") << 0;
        Points crossed = zigzag();
        std::swap(crossed[2000], crossed[2002]);
        QTest::newRow("a zigzag with two vertices swapped") << crossed << 3;
        QTest::newRow("one edge across a zigzag") << Points(zigzag()).mid(0, 200) << 197;
    }

    void countsCrossings()
    {
        QFETCH(Points, outline);
        QFETCH(int, crossings);
        qint64 work = 0;
        QCOMPARE(WPolygon::crossingsUpTo(outline, WPolygon::MaximumFilledCrossings, work), crossings);
        // The limit stops the count.
        if (crossings > 1)
            QCOMPARE(WPolygon::crossingsUpTo(outline, 1, work), 2);
    }

    // Judging the fill of any outline compares O((n + limit) log n) pairs of
    // edges, for n edges and the limit of crossings: some 200,000 for the
    // most vertices, where comparing every pair whose spans of x overlap
    // takes eight million for the zigzag.
    void crossingCountIsBounded_data()
    {
        QTest::addColumn<Points>("outline");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<qint64>("bound");

        QTest::newRow("a zigzag of 4,096 vertices") << zigzag() << true << qint64(200000);
        QTest::newRow("a fan of 1,365 triangles") << fan(1365) << true << qint64(200000);
        QTest::newRow("4,096 one-digit vertices") << pointsOf(scribble()) << false << qint64(200000);
        // Two vertices in the middle swapped: three crossings.
        Points crossed = zigzag();
        std::swap(crossed[2000], crossed[2002]);
        QTest::newRow("a zigzag crossing itself 3 times") << crossed << true << qint64(200000);
    }

    void crossingCountIsBounded()
    {
        QFETCH(Points, outline);
        QFETCH(bool, filled);
        QFETCH(qint64, bound);
        qint64 work = 0;
        const int crossings = WPolygon::crossingsUpTo(outline, WPolygon::MaximumFilledCrossings, work);
        qDebug() << crossings << "crossings or more after" << work << "comparisons of edges";
        QCOMPARE(crossings <= WPolygon::MaximumFilledCrossings, filled);
        QVERIFY2(work <= bound, qPrintable(QString::number(work)));
    }

    // The fill is judged once per new outline: scaling keeps every crossing.
    void rescalingKeepsTheFillJudgement()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("vantor.polygon.debug=false"));
        PolygonRig rig;
        QVERIFY(rig.process(QStringLiteral("polygon"), textOf(zigzag())));
        const qint64 judged = rig.region->crossingWork();
        QVERIFY(judged > 0);
        for (int i = 0; i < 10; ++i) {
            rig.region->scale(2.0f, i % 2);
            rig.region->scale(0.5f, i % 2);
        }
        QCOMPARE(rig.region->crossingWork(), judged);
        QVERIFY(rig.region->isFillable());
        QCOMPARE(rig.drawn(), rig.region->getVertices());
        // Vertices drawn back that differ are a new outline.
        rig.region->saveVertices(
            R"([{"x": 0, "y": 0}, {"x": 9, "y": 9}, {"x": 9, "y": 0}, {"x": 0, "y": 9}])");
        QVERIFY(rig.region->crossingWork() > judged);
        QLoggingCategory::setFilterRules(QString());
    }

    // Reading a region's texts is linear in their characters: 60 texts of
    // 65,400 characters without a vertex take far less than the seconds
    // that copying the rest of a text at every field took, and a text eight
    // times as long takes about as long as eight texts, not 64 times as long.
    void readingLongTextsIsLinear()
    {
        PolygonRig rig;
        const QString text = QStringLiteral("a ").repeated(32700);
        ThreadCpuTimer timer;
        for (int i = 0; i < 60; ++i) {
            QVERIFY(rig.process(QStringLiteral("polygon"), text));
            QVERIFY2(timer.elapsed() <= patience(2000), qPrintable(QStringLiteral("%1 texts").arg(i + 1)));
        }
        qDebug() << "60 texts read in" << timer.elapsed() << "ms of processor time";
        QVERIFY(rig.region->getVertices().isEmpty());

        WRegion bare;
        const QString part = QStringLiteral("a ").repeated(8192);
        const QString whole = part.repeated(8);
        qint64 start = ThreadCpuTimer::cpuNs();
        for (int i = 0; i < 8; ++i)
            bare.loadPolygon(part);
        const qint64 parts = ThreadCpuTimer::cpuNs() - start;
        start = ThreadCpuTimer::cpuNs();
        bare.loadPolygon(whole);
        const qint64 once = ThreadCpuTimer::cpuNs() - start;
        qDebug() << "8 texts read in" << parts << "ns, one 8 times as long in" << once << "ns";
        // A millisecond for the clock's and the allocator's noise.
        QVERIFY2(once <= 3 * parts + 1000000,
                 qPrintable(QStringLiteral("%1 ns against %2 ns").arg(once).arg(parts)));
        QVERIFY(bare.getVertices().isEmpty());
    }

    void hitTest_data()
    {
        QTest::addColumn<QString>("polygon");
        QTest::addColumn<float>("factor");
        QTest::addColumn<bool>("multiply");
        QTest::addColumn<Probes>("probes");

        QTest::newRow("square inside and outside") << Square << 1.0f << true
                                                   << Probes{{{45, 45}, true},
                                                             {{95, 45}, false},
                                                             {{45, -1}, false},
                                                             {{-0.1, 45}, false},
                                                             {{45, 91}, false}};
        QTest::newRow("square border counts as inside")
            << Square << 1.0f << true
            << Probes{{{0, 45}, true}, {{90, 45}, true}, {{45, 0}, true}, {{45, 90}, true}, {{0, 0}, true}};
        QTest::newRow("concave arrow")
            << Arrow << 1.0f << true
            << Probes{{{30, 40}, true},  {{30, 10}, false}, {{30, 70}, false}, {{90, 40}, true},
                      {{95, 10}, false}, {{62, 5}, true},   {{101, 40}, false}};
        QTest::newRow("triangle") << "0,0 100,0 0,100" << 1.0f << true
                                  << Probes{{{10, 10}, true},
                                            {{49, 49}, true},
                                            {{60, 60}, false},
                                            {{-5, 50}, false}};
        QTest::newRow("after scale 2, dividing x")
            << Square << 2.0f << false
            << Probes{{{40, 170}, true}, {{46, 90}, false}, {{20, 181}, false}, {{45, 180}, true}};
        QTest::newRow("after scale 0.5, multiplying x")
            << Square << 0.5f << true << Probes{{{44, 44}, true}, {{46, 20}, false}, {{20, 46}, false}};
        QTest::newRow("no vertex") << "" << 1.0f << true << Probes{{{0, 0}, false}, {{1, 1}, false}};
        QTest::newRow("malformed text: one vertex")
            << " 0,0 90,0 90,90" << 1.0f << true << Probes{{{0, 0}, false}, {{45, 10}, false}};
        QTest::newRow("two vertices: a line")
            << "0,0 90,90" << 1.0f << true << Probes{{{45, 45}, false}, {{10, 50}, false}};
    }

    void hitTest()
    {
        QFETCH(QString, polygon);
        QFETCH(float, factor);
        QFETCH(bool, multiply);
        QFETCH(Probes, probes);
        PolygonRig rig;
        QVERIFY(rig.process(QStringLiteral("polygon"), polygon));
        if (factor != 1.0f)
            rig.region->scale(factor, multiply);
        for (const auto &probe : probes) {
            const bool inside = rig.region->inbounds(float(probe.first.x()), float(probe.first.y()));
            QVERIFY2(inside == probe.second,
                     qPrintable(QStringLiteral("(%1,%2)").arg(probe.first.x()).arg(probe.first.y())));
        }
    }

    void scalingScalesTheDrawnOutline()
    {
        PolygonRig rig;
        QVERIFY(rig.process(QStringLiteral("width"), QStringLiteral("100")));
        QVERIFY(rig.process(QStringLiteral("height"), QStringLiteral("80")));
        QVERIFY(rig.process(QStringLiteral("polygon"), QStringLiteral("90,60 10,20")));
        rig.region->scale(2.0f, false);
        QCOMPARE(rig.region->getVertices(), (Points{{45, 120}, {5, 40}}));
        QCOMPARE(rig.root->width(), 50.0);
        QCOMPARE(rig.root->height(), 160.0);
        QCOMPARE(rig.region->drawnScale(), QPointF(0.5, 2.0));
        // What shows is what is hit.
        QCOMPARE(rig.shown(), rig.region->getVertices());
        // A new polygon text is drawn as it is sent.
        QVERIFY(rig.process(QStringLiteral("polygon"), QStringLiteral("0,0")));
        QCOMPARE(rig.region->drawnScale(), QPointF(1.0, 1.0));
        QCOMPARE(rig.drawn(), rig.region->getVertices());
        QCOMPARE(rig.root->property("polygon").toString(), rig.region->getVertexJson());
    }

    // A rescale builds nothing of the outline again: neither the vertex JSON
    // nor the drawn path of a comb of 4,096 vertices (whose fill is cut into
    // thousands of triangles), nor the judgement of its fill, over 20 window
    // resizes, each scaling the panel by its height and then by its width.
    // The line keeps its width on the screen, and what shows is what is hit.
    void rescalingBuildsNothing_data()
    {
        QTest::addColumn<bool>("multiply");
        QTest::newRow("x multiplied") << true;
        QTest::newRow("x divided") << false;
    }

    void rescalingBuildsNothing()
    {
        QFETCH(bool, multiply);
        QLoggingCategory::setFilterRules(QStringLiteral("vantor.polygon.debug=false"));
        PolygonRig rig;
        QVERIFY(rig.process(QStringLiteral("width"), QStringLiteral("600")));
        QVERIFY(rig.process(QStringLiteral("height"), QStringLiteral("120")));
        QVERIFY(rig.process(QStringLiteral("polygon"), textOf(comb())));
        QVERIFY(rig.region->isFillable());
        QObject *outline = rig.root->childItems().value(0);
        auto *line = rig.root->findChild<QObject *>(QStringLiteral("outlineLine"));
        auto *shape = rig.root->findChild<QObject *>(QStringLiteral("outlineShape"));
        QVERIFY(line && shape);
        QObject *path = nullptr;
        for (QObject *child : shape->findChildren<QObject *>())
            path = child->metaObject()->indexOfProperty("strokeWidth") >= 0 ? child : path;
        QVERIFY(path);
        const qreal lineWidth = outline->property("lineWidth").toReal();
        const qint64 judged = rig.region->crossingWork();
        QSignalSpy sent(rig.root, SIGNAL(polygonChanged()));
        QSignalSpy drawnPaths(line, SIGNAL(pathChanged()));

        for (int resize = 0; resize < 20; ++resize) {
            const float factor = resize % 2 ? 1.0f / 1.25f : 1.25f;
            rig.region->scale(factor, multiply);
            rig.region->scale(1.0f, multiply);
            QCoreApplication::processEvents();
        }
        rig.region->scale(1.5f, multiply);
        QCoreApplication::processEvents();

        QCOMPARE(sent.count(), 0);
        QCOMPARE(drawnPaths.count(), 0);
        QCOMPARE(rig.region->crossingWork(), judged);
        QVERIFY(samePoints(rig.shown(), rig.region->getVertices()));
        // The line, drawn scaled with the shape, is as wide on the screen.
        const QPointF scale = rig.region->drawnScale();
        const qreal shownWidth = path->property("strokeWidth").toReal() * std::sqrt(scale.x() * scale.y());
        QVERIFY2(std::abs(shownWidth - lineWidth) < 1e-4,
                 qPrintable(QStringLiteral("%1 against %2").arg(shownWidth).arg(lineWidth)));
        QLoggingCategory::setFilterRules(QString());
    }

    void vertexJson()
    {
        PolygonRig rig;
        QVERIFY(rig.process(QStringLiteral("polygon"), QStringLiteral("10,20 30,40")));
        const QString json = rig.region->getVertexJson();
        QVERIFY(json.contains(QLatin1Char('\n'))); // the indented layout
        const QJsonArray array = QJsonDocument::fromJson(json.toUtf8()).array();
        QCOMPARE(array.size(), 2);
        QCOMPARE(array.at(0).toObject(), (QJsonObject{{"x", 10}, {"y", 20}}));
        QCOMPARE(array.at(1).toObject(), (QJsonObject{{"x", 30}, {"y", 40}}));
        QCOMPARE(rig.root->property("polygon").toString(), json);

        // Members that are missing read as 0; text that is no array leaves no vertex.
        rig.region->saveVertices(R"([{"x": 4}, {"y": 5}, 7])");
        QCOMPARE(rig.region->getVertices(), (Points{{4, 0}, {0, 5}, {0, 0}}));
        rig.region->saveVertices("not json");
        QVERIFY(rig.region->getVertices().isEmpty());
        QVERIFY(!rig.region->inbounds(0, 0));
        rig.region->saveVertices(R"({"x": 1, "y": 2})");
        QVERIFY(rig.region->getVertices().isEmpty());
    }

    void keys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("x") << "x"
                           << "12.5"
                           << "x" << QVariant(12.5);
        QTest::newRow("z") << "z"
                           << "3"
                           << "z" << QVariant(3.0);
        QTest::newRow("fieldcolor") << "fieldcolor"
                                    << "#80FF0000"
                                    << "fieldColor" << QVariant(QColor(255, 0, 0, 128));
        QTest::newRow("bordercolor") << "bordercolor"
                                     << "blue"
                                     << "borderColor" << QVariant(QColor(Qt::blue));
        QTest::newRow("borderwidth") << "borderwidth"
                                     << "2.5"
                                     << "borderWidth" << QVariant(2.5);
    }

    void keys()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        PolygonRig rig;
        QVERIFY(rig.process(key, value));
        QVariant actual = rig.root->property(property.toLatin1().constData());
        QVERIFY(actual.convert(expected.metaType()));
        QCOMPARE(actual, expected);
    }

    void pathAndUnknownKeys()
    {
        PolygonRig rig;
        QVERIFY(rig.process(QStringLiteral("path"), QStringLiteral("..\\Scene\\Panel")));
        QCOMPARE(rig.region->getPath(), QStringLiteral("..\\Scene\\Panel"));
        QVERIFY(!rig.process(QStringLiteral("Polygon"), QStringLiteral("0,0 1,1 1,0")));
        QVERIFY(!rig.process(QStringLiteral("id"), QStringLiteral("5")));
        QVERIFY(!rig.process(QStringLiteral("xfract"), QStringLiteral("0.5")));
        QCOMPARE(rig.region->getID(), 0u);

        // Without a QML item no key is taken.
        WRegion bare;
        QString key = QStringLiteral("polygon");
        QVERIFY(!bare.process(key, QStringLiteral("0,0 1,1 1,0")));
        QVERIFY(bare.getVertices().isEmpty());
    }
};

VANTOR_TEST_MAIN(TestWPolygon)
#include "tst_WPolygon.moc"
