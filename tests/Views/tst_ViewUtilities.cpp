/*
 * Checks three view helpers with Qt's data-driven tests, each slot taking one row at a time from
 * its `_data` table through QFETCH. The gauge's four measures must be constant, read-only
 * properties that a write through the meta-object leaves unchanged. Grid snapping must move each
 * coordinate towards zero onto the grid, and nudge must turn arrow keys into a coarse or fine
 * offset.
 */
#include "TestEnvironment.h"
#include "Views/MeterGaugeLocalization.h"
#include "Views/VGrid.h"

#include <QApplication>
#include <QMetaProperty>
#include <QtTest>

class TestViewUtilities : public QObject
{
    Q_OBJECT

private slots:
    void gaugeValuesAreConstant_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<float>("value");
        QTest::newRow("barWidth") << QByteArray("barWidth") << 16.0f;
        QTest::newRow("barHeightDif") << QByteArray("barHeightDif") << 14.0f;
        QTest::newRow("alignerWidth") << QByteArray("alignerWidth") << 42.0f;
        QTest::newRow("digitOffset") << QByteArray("digitOffset") << -8.0f;
    }

    void gaugeValuesAreConstant()
    {
        QFETCH(QByteArray, name);
        QFETCH(float, value);
        MeterGaugeLocalization gauge;
        const QMetaObject *meta = gauge.metaObject();
        // indexOfProperty gives -1 for an unknown name, and property(-1) is an invalid
        // QMetaProperty, so a misspelt row fails at the isValid check.
        const QMetaProperty property = meta->property(meta->indexOfProperty(name.constData()));
        QVERIFY(property.isValid());
        QVERIFY(property.isConstant());
        QVERIFY(!property.isWritable());
        QCOMPARE(gauge.property(name.constData()).toFloat(), value);
        // setProperty returns false for a declared property that is not writable; the second
        // compare shows the value stayed as it was.
        QVERIFY(!gauge.setProperty(name.constData(), 99.0f));
        QCOMPARE(gauge.property(name.constData()).toFloat(), value);
    }

    void gridPointSnapsTowardsZero_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("snapped");
        // The rows fit a step of five times the scale. At scale 1, 12.5 goes to 10 and -7.0 to -5.
        // At scale 2, 25 goes to 20 and 31 to 30.
        QTest::newRow("mixed signs") << 1.0f << QPointF(12.5, -7.0) << QPointF(10.0, -5.0);
        QTest::newRow("on the grid") << 1.0f << QPointF(15.0, 0.0) << QPointF(15.0, 0.0);
        QTest::newRow("below one step") << 1.0f << QPointF(4.9, -4.9) << QPointF(0.0, 0.0);
        QTest::newRow("scaled grid") << 2.0f << QPointF(25.0, 31.0) << QPointF(20.0, 30.0);
        QTest::newRow("zero grid leaves the point") << 0.0f << QPointF(3.5, 2.5) << QPointF(3.5, 2.5);
    }

    void gridPointSnapsTowardsZero()
    {
        QFETCH(float, scale);
        QFETCH(QPointF, point);
        QFETCH(QPointF, snapped);
        const VGrid grid(scale);
        // gridPoint is called on a const grid and changes its argument in place, so the compare
        // checks `point` itself.
        grid.gridPoint(point);
        QCOMPARE(point, snapped);
    }

    void nudgeMovesByKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("coarse");
        QTest::addColumn<QPointF>("offset");
        // Coarse steps are 5 units and fine steps 1; a key that is no arrow gives a zero offset.
        QTest::newRow("left coarse") << int(Qt::Key_Left) << true << QPointF(-5.0, 0.0);
        QTest::newRow("left fine") << int(Qt::Key_Left) << false << QPointF(-1.0, 0.0);
        QTest::newRow("up") << int(Qt::Key_Up) << true << QPointF(0.0, -5.0);
        QTest::newRow("right") << int(Qt::Key_Right) << false << QPointF(1.0, 0.0);
        QTest::newRow("down") << int(Qt::Key_Down) << true << QPointF(0.0, 5.0);
        QTest::newRow("other key") << int(Qt::Key_A) << true << QPointF(0.0, 0.0);
    }

    void nudgeMovesByKey()
    {
        QFETCH(int, key);
        QFETCH(bool, coarse);
        QFETCH(QPointF, offset);
        QCOMPARE(VGrid().nudge(key, coarse), offset);
    }
};

VANTOR_TEST_MAIN(TestViewUtilities)
#include "tst_ViewUtilities.moc"
