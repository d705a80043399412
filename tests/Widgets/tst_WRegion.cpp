// A region from its real QML file in a window: presses inside its outline
// jump to the linked panel once, presses outside it do nothing and stop at
// the region.

#include "EventMarkers.h"
#include "QmlMessageGuard.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "Model/MModel.h"
#include "Widgets/WRegion.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// A region at (100, 50), 100 by 80, whose outline is a right-pointing
// arrow, over a mouse area that counts the presses reaching it, with a
// neighbour 5 pixels to its right (60 by 50, made first, so the region lies
// above it) that counts its presses too.
struct RegionRig
{
    RegionRig() : scene(true)
    {
        control.setModel(&model);
        QQmlComponent component(scene.engine());
        component.setData("import QtQuick\n"
                          "MouseArea { property int presses: 0; width: 400; height: 300; z: -1\n"
                          "            onPressed: presses++ }",
                          QUrl());
        beneath.reset(qobject_cast<QQuickItem *>(component.create()));
        beneath->setParentItem(scene.container());
        QQmlComponent neighbourComponent(scene.engine());
        neighbourComponent.setData(
            "import QtQuick\n"
            "MouseArea { property int presses: 0; x: 205; y: 50; width: 60; height: 50\n"
            "            onPressed: presses++ }",
            QUrl());
        neighbour.reset(qobject_cast<QQuickItem *>(neighbourComponent.create()));
        neighbour->setParentItem(scene.container());

        region = qobject_cast<WRegion *>(scene.create(QStringLiteral("region")));
        root = region ? qobject_cast<QQuickItem *>(region->getWidget()) : nullptr;
        if (!region)
            return;
        region->setParent(&control);
        region->setType(QStringLiteral("region"));
        const QList<QPair<QString, QString>> keys = {
            {"x", "100"},
            {"y", "50"},
            {"width", "100"},
            {"height", "80"},
            {"path", "..\\Demo\\Mixer"},
            // In outline coordinates: 3 pixels left of and above the item.
            {"polygon", "3,23 63,23 63,3 103,43 63,83 63,63 3,63"},
        };
        for (const auto &key : keys) {
            QString name = key.first;
            region->process(name, key.second);
        }
        region->setVisible(true);
        scene.window()->show();
    }

    // A point of the item in window coordinates.
    QPoint at(qreal x, qreal y) const { return root->mapToScene(QPointF(x, y)).toPoint(); }

    int beneathPresses() const { return beneath->property("presses").toInt(); }
    int neighbourPresses() const { return neighbour->property("presses").toInt(); }

    MModel model;
    WidgetScene scene;
    CControl control;
    std::unique_ptr<QQuickItem> beneath;
    std::unique_ptr<QQuickItem> neighbour;
    WRegion *region = nullptr;
    QQuickItem *root = nullptr;
};

} // namespace

class TestWRegion : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void pressesInsideJumpOnce()
    {
        QmlMessageGuard guard;
        RegionRig rig;
        QVERIFY(rig.region);
        QVERIFY(QTest::qWaitForWindowExposed(rig.scene.window(), patience()));
        QSignalSpy jumps(&rig.model, &MModel::reloadCanvas);

        // Two presses on the shaft within the jump interval: one jump.
        QVERIFY(rig.region->outputPressed(30, 43));
        QVERIFY(rig.region->outputPressed(31, 44));
        QVERIFY(rig.region->isJumpPending());
        QTRY_COMPARE_WITH_TIMEOUT(jumps.count(), 1, patience());
        // The jump timer has fired and is not running again: no second jump.
        QVERIFY(!rig.region->isJumpPending());
        QVERIFY(waitPastTimersDueWithin(WRegion::JumpInterval));
        QCOMPARE(jumps.count(), 1);

        // A press outside the outline: nothing.
        QVERIFY(!rig.region->outputPressed(30, 10));
        QVERIFY(!rig.region->isJumpPending());

        // Real presses through the window: the shaft's middle, level with the arrow's tip.
        QTest::mouseClick(rig.scene.window(), Qt::LeftButton, Qt::NoModifier, rig.at(30, 40));
        QTRY_COMPARE_WITH_TIMEOUT(jumps.count(), 2, patience());
        QCOMPARE(rig.beneathPresses(), 0);
        QVERIFY2(guard.problems().isEmpty(), qPrintable(guard.problems().join(QLatin1Char('\n'))));
    }

    void pressesOutsideTheOutlineReachNothing_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::newRow("above the shaft") << QPointF(20, 5);
        QTest::newRow("below the shaft") << QPointF(20, 75);
        QTest::newRow("beside the tip") << QPointF(95, 5);
        QTest::newRow("just beyond the item") << QPointF(-6, 40);
        // Inside if the hit test's origin were not the drawing's.
        QTest::newRow("just above the shaft's corner") << QPointF(1, 19);
    }

    void pressesOutsideTheOutlineReachNothing()
    {
        QFETCH(QPointF, point);
        RegionRig rig;
        QVERIFY(QTest::qWaitForWindowExposed(rig.scene.window(), patience()));
        QSignalSpy jumps(&rig.model, &MModel::reloadCanvas);

        QTest::mouseClick(rig.scene.window(), Qt::LeftButton, Qt::NoModifier, rig.at(point.x(), point.y()));
        // A press that counts starts the jump timer inside the press.
        QVERIFY(!rig.region->isJumpPending());
        QVERIFY(waitPastTimersDueWithin(WRegion::JumpInterval));
        QCOMPARE(jumps.count(), 0);
        QCOMPARE(rig.beneathPresses(), 0);

        // Well away from the region, presses reach the control beneath.
        QTest::mouseClick(rig.scene.window(), Qt::LeftButton, Qt::NoModifier, rig.at(250, 40));
        QCOMPARE(rig.beneathPresses(), 1);
        QCOMPARE(jumps.count(), 0);
    }

    // The region's reach beyond its item yields to a neighbour's own
    // rectangle; where nothing else is, it still stops the press.
    void reachYieldsToANeighbour()
    {
        RegionRig rig;
        QVERIFY(QTest::qWaitForWindowExposed(rig.scene.window(), patience()));

        // 3 pixels right of the region, short of the neighbour.
        QTest::mouseClick(rig.scene.window(), Qt::LeftButton, Qt::NoModifier, rig.at(103, 40));
        QCOMPARE(rig.neighbourPresses(), 0);
        QCOMPARE(rig.beneathPresses(), 0);

        // 1 and 4 pixels inside the neighbour, within the region's reach.
        QTest::mouseClick(rig.scene.window(), Qt::LeftButton, Qt::NoModifier, rig.at(106, 40));
        QTest::mouseClick(rig.scene.window(), Qt::LeftButton, Qt::NoModifier, rig.at(109, 20));
        QCOMPARE(rig.neighbourPresses(), 2);
        QCOMPARE(rig.beneathPresses(), 0);
    }

    void jumpWithoutModelDoesNothing()
    {
        WidgetScene scene;
        auto *region = qobject_cast<WRegion *>(scene.create(QStringLiteral("region")));
        QVERIFY(region);
        QString key = QStringLiteral("polygon");
        region->process(key, QStringLiteral("0,0 10,0 10,10 0,10"));
        QVERIFY(region->outputPressed(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(!region->isJumpPending(), patience());
    }
};

VANTOR_TEST_MAIN(TestWRegion)
#include "tst_WRegion.moc"
