// Meter ticks on a renderer that stretches the scene over the window's
// pixels (the graphics renderers; here one that draws nothing), at the
// fractional device pixel ratio 1.5: the window's pixel size is its size
// times 1.5 rounded, so at an odd side one unit covers a little more or less
// than 1.5 pixels. The snapped origin reports that grid, as the pictures use
// it, and every tick of a gauge starts and ends on whole rows of it, also
// after the window was resized.

#include "TestEnvironment.h"

#include "Widgets/WPixelSnapOrigin.h"
#include "Widgets/WWidgetTypes.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr qreal Ratio = 1.5;
// How far from a whole row an edge of a tick may lie.
constexpr qreal MostEdgeOffset = 0.02;

// A gauge placed off the whole units, as a panel's scale places it.
const QByteArray GaugeFile = R"(
import QtQuick
Item {
    MeterGauge {
        objectName: "gauge"
        x: 10.3
        y: 7.7
        width: 41.9
        height: 233.4
        minimumValue: -60
        maximumValue: 0
    }
}
)";

// The pixels one unit covers: the window's pixel size is rounded.
QSizeF gridOf(const QSize &window)
{
    const QSize pixels = window * Ratio;
    return QSizeF(qreal(pixels.width()) / window.width(), qreal(pixels.height()) / window.height());
}

qreal offWholePixel(qreal position)
{
    return std::abs(position - std::round(position));
}

QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
        if (item->objectName() == name)
            found.append(item);
        const auto children = item->childItems();
        for (QQuickItem *child : children)
            collect(child);
    };
    collect(root);
    return found;
}

} // namespace

class TestWPixelSnapOrigin : public QObject
{
    Q_OBJECT

private:
    // What is wrong with the origin and the ticks for the window's size.
    static QStringList faultsAt(QQuickWindow &window, QQuickItem *gauge)
    {
        QStringList faults;
        const QSizeF grid = gridOf(window.size());
        const auto origins = gauge->findChildren<WPixelSnapOrigin *>();
        if (origins.size() != 1)
            return {QStringLiteral("%1 origins").arg(origins.size())};
        // Read as QML reads them.
        const WPixelSnapOrigin *origin = origins.first();
        const QPointF scene = origin->parentItem()->mapToScene(QPointF(0, 0));
        const QSizeF unit(origin->property("pixelsPerUnitX").toReal(),
                          origin->property("pixelsPerUnitY").toReal());
        const QPointF device(origin->property("deviceX").toReal(), origin->property("deviceY").toReal());
        if (!qFuzzyCompare(unit.width(), grid.width()) || !qFuzzyCompare(unit.height(), grid.height()) ||
            std::abs(device.x() - scene.x() * grid.width()) > 1e-6 ||
            std::abs(device.y() - scene.y() * grid.height()) > 1e-6)
            faults << QStringLiteral("origin %1,%2 at %3x%4 pixels per unit, the grid is %5x%6")
                          .arg(device.x())
                          .arg(device.y())
                          .arg(unit.width())
                          .arg(unit.height())
                          .arg(grid.width())
                          .arg(grid.height());
        const QList<QQuickItem *> ticks = itemsNamed(gauge, QStringLiteral("tick"));
        if (ticks.size() != 11) // -60 to 0 in steps of 6
            faults << QStringLiteral("%1 ticks").arg(ticks.size());
        QSet<qint64> thicknesses;
        for (const QQuickItem *tick : ticks) {
            const QRectF rect = tick->mapRectToScene(QRectF(QPointF(0, 0), tick->size()));
            const qreal top = rect.top() * grid.height();
            const qreal bottom = rect.bottom() * grid.height();
            thicknesses.insert(std::llround(bottom - top));
            if (offWholePixel(top) > MostEdgeOffset || offWholePixel(bottom) > MostEdgeOffset)
                faults << QStringLiteral("tick from row %1 to %2").arg(top, 0, 'f', 3).arg(bottom, 0, 'f', 3);
        }
        if (thicknesses.size() != 1 || thicknesses.contains(0))
            faults << QStringLiteral("ticks of %1 thicknesses").arg(thicknesses.size());
        return faults;
    }

private slots:
    void initTestCase()
    {
        WWidgetTypes::registerTypes();
        QVERIFY(QSGRendererInterface::isApiRhiBased(QQuickWindow::graphicsApi()));
    }

    void ticksStayOnTheWindowsRows_data()
    {
        QTest::addColumn<QSize>("shownAt");
        QTest::addColumn<QSize>("resizedTo");
        QTest::newRow("odd, then even") << QSize(383, 255) << QSize(384, 256);
        QTest::newRow("even, then odd") << QSize(384, 256) << QSize(383, 255);
        QTest::newRow("odd, then odd") << QSize(383, 255) << QSize(401, 263);
    }

    void ticksStayOnTheWindowsRows()
    {
        QFETCH(QSize, shownAt);
        QFETCH(QSize, resizedTo);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // Beside the gauge's own file, which it finds there.
        component.setData(GaugeFile, QUrl(QStringLiteral("qrc:/qml/objects/GaugeUnderTest.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(root.get());
        QQuickItem *gauge = root->findChild<QQuickItem *>(QStringLiteral("gauge"));
        QVERIFY(item && gauge);

        QQuickWindow window;
        window.resize(shownAt);
        item->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.effectiveDevicePixelRatio(), Ratio);
        QCOMPARE(window.size(), shownAt);
        QStringList faults = faultsAt(window, gauge);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));

        window.resize(resizedTo);
        // The scene follows once the window has taken the new size.
        QTRY_COMPARE(window.contentItem()->size(), QSizeF(resizedTo));
        faults = faultsAt(window, gauge);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
        item->setParentItem(nullptr);
    }
};

// The ratio and the renderer are chosen before the application starts (the
// null renderer of the graphics backends).
int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", QByteArray::number(Ratio));
    qputenv("QT_QUICK_BACKEND", "rhi");
    qputenv("QSG_RHI_BACKEND", "null");
    TestEnvironment testEnvironment;
    QApplication app(argc, argv);
    TestWPixelSnapOrigin testObject;
    QTEST_SET_MAIN_SOURCE_PATH
    return TestEnvironment::run(&testObject, argc, argv);
}

#include "tst_WPixelSnapOrigin.moc"
