// The demo's faders against the device simulator, through the whole
// application: a mouse drag on the knob in the view window, values the
// device pushes or answers, and a level typed into the fader's text field.
// What reached the device is read from the simulator's log.

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "ItemSearch.h"
#include "Patience.h"
#include "QmlMessageGuard.h"
#include "TestEnvironment.h"

#include "Controls/CControl.h"
#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"
#include "Utilities/UScreenMetrics.h"
#include "Utilities/USettings.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WButton.h"
#include "Widgets/WLevelButtons.h"
#include "Widgets/WSlider.h"
#include "Widgets/WTextEdit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray LevelQuery = "GA\"Program\">1";
const QByteArray LevelSet = "SA \"Program\">1=";
const QByteArray MuteSet = "SA \"Program\">2=";

// The visible widget of a kind on the "Program" block.
template <typename Widget> Widget *programWidget(VQmlFrame *view)
{
    QList<Widget *> widgets;
    collect(view ? view->rootObject() : nullptr, widgets);
    for (Widget *widget : widgets) {
        auto *item = qobject_cast<QQuickItem *>(widget->getWidget());
        if (widget->getParentControl() &&
            widget->getParentControl()->getLabel() == QLatin1String("Program") && item && item->isVisible())
            return widget;
    }
    return nullptr;
}

// The exact type: a level-buttons widget is a fader too.
WSlider *programFader(VQmlFrame *view)
{
    QList<WSlider *> widgets;
    collect(view ? view->rootObject() : nullptr, widgets);
    for (WSlider *widget : widgets) {
        if (widget->metaObject() == &WSlider::staticMetaObject && widget->getParentControl() &&
            widget->getParentControl()->getLabel() == QLatin1String("Program"))
            return widget;
    }
    return nullptr;
}

QQuickItem *itemOf(WWidget *widget)
{
    return widget ? qobject_cast<QQuickItem *>(widget->getWidget()) : nullptr;
}

QList<SimLogEntry> levelSets(DeviceSimulator &sim)
{
    QList<SimLogEntry> sets;
    const auto entries = sim.log().entries();
    for (const SimLogEntry &entry : entries) {
        if (entry.command.startsWith(LevelSet))
            sets.append(entry);
    }
    return sets;
}

int countStartingWith(DeviceSimulator &sim, const QByteArray &prefix)
{
    int count = 0;
    const auto commands = sim.log().commands(QStringLiteral("tcp"));
    for (const QByteArray &command : commands)
        count += command.startsWith(prefix) ? 1 : 0;
    return count;
}

QString deviceText(int steps)
{
    return QString::number(steps * 0.5, 'f', 1);
}

// Key presses one character at a time (Qt Test types whole texts only into widgets).
void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

} // namespace

class TestFaderEndToEnd : public QObject
{
    Q_OBJECT

private:
    // Clicks the panel's mute button and waits until its command is on the
    // wire: the transport keeps the order, so whatever the panel queued
    // before the click has reached the device by then.
    void sendMarker(MainWindow &window, DeviceSimulator &sim)
    {
        auto *mute = programWidget<WButton>(window.getView());
        QVERIFY(mute);
        QQuickItem *item = itemOf(mute);
        const int before = countStartingWith(sim, MuteSet);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.getView(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(countStartingWith(sim, MuteSet) > before, patience());
    }

private slots:
    // A polled device's values arrive sooner, by the same walk.
    void initTestCase() { DemoOnSimulator::setUpTestCase(DemoOnSimulator::ShortPollingTickMs); }

    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    void cleanup() { DemoOnSimulator::removeDesigns(); }

    void faderAgainstTheSimulator_data()
    {
        QTest::addColumn<bool>("subscriptions");
        QTest::newRow("device takes subscriptions") << true;
        QTest::newRow("device is polled") << false;
    }

    void faderAgainstTheSimulator()
    {
        QFETCH(bool, subscriptions);
        QmlMessageGuard guard;
        DeviceSimulator sim;
        sim.processor().setSubscriptionsSupported(subscriptions);
        QVERIFY(sim.processor().setValue(LevelQuery, "0.0"));
        QVERIFY(sim.start());
        QVERIFY(DemoOnSimulator::installFor(sim.tcpPort()));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        MModel *model = window.getModel();
        QVERIFY(model);
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().count("SUB") >= 1, patience());
        QVERIFY(model->selectPanel(QStringLiteral("..\\Demo\\Mixer")));

        WSlider *fader = programFader(window.getView());
        auto *field = programWidget<WTextEdit>(window.getView());
        auto *steps = programWidget<WLevelButtons>(window.getView());
        QVERIFY(fader && field && steps);
        QCOMPARE(fader->getLinkedWidget(), field);
        QQuickItem *knobItem = itemOf(fader);
        QQuickItem *fieldItem = itemOf(field);
        QTRY_VERIFY_WITH_TIMEOUT(knobItem->isVisible() && knobItem->height() > 0, patience());
        if (subscriptions)
            QTRY_VERIFY_WITH_TIMEOUT(sim.log().count("SUB \"" + LevelQuery + "\"") >= 1, patience());
        else
            QTRY_VERIFY_WITH_TIMEOUT(sim.log().count(LevelQuery) >= 1, patience());
        QTRY_COMPARE_WITH_TIMEOUT(fieldItem->property("text").toString(), QStringLiteral("0.0"), patience());

        // --- A drag, pointer step by pointer step, with the knob in hand.
        const qreal knobSize = knobItem->property("knobSize").toReal();
        const qreal travel = knobItem->height() - knobSize;
        QVERIFY(travel > 100);
        QPoint at = knobItem
                        ->mapToScene(QPointF(knobItem->width() / 2,
                                             knobItem->property("knobPosition").toReal() + knobSize / 2))
                        .toPoint();
        QTest::mousePress(window.getView(), Qt::LeftButton, Qt::NoModifier, at);
        QElapsedTimer drag;
        drag.start();
        int moves = 0;
        for (; moves < 60; ++moves) {
            at.ry() += moves < 40 ? 2 : -1; // down, then a little back up
            QTest::mouseMove(window.getView(), at);
            // The drag spans several send intervals: every tenth step waits
            // until the value in hand has reached the device.
            if ((moves + 1) % 10 == 0 && moves + 1 < 60) {
                const QByteArray inHand =
                    LevelSet + deviceText(knobItem->property("value").toInt()).toLatin1();
                QTRY_VERIFY_WITH_TIMEOUT(!levelSets(sim).isEmpty() && levelSets(sim).last().command == inHand,
                                         patience());
            }
        }
        const qint64 moveMs = drag.elapsed();
        // Still holding the knob: its last value reaches the device ...
        const int knobBeforePush = knobItem->property("value").toInt();
        QVERIFY(knobBeforePush < 0);
        const QByteArray releaseCommand = LevelSet + deviceText(knobBeforePush).toLatin1();
        QTRY_VERIFY_WITH_TIMEOUT(!levelSets(sim).isEmpty() && levelSets(sim).last().command == releaseCommand,
                                 patience());
        // ... then the device says something else: the level buttons on the same
        // parameter show it, the fader in hand and its text field do not.
        QVERIFY(sim.processor().setValue(LevelQuery, "9.5"));
        QTRY_COMPARE_WITH_TIMEOUT(itemOf(steps)->property("valueText").toString(), QStringLiteral("9.5"),
                                  patience());
        QCOMPARE(knobItem->property("value").toInt(), knobBeforePush);
        QCOMPARE(fieldItem->property("text").toString(), deviceText(knobBeforePush));
        QTest::mouseRelease(window.getView(), Qt::LeftButton, Qt::NoModifier, at);

        sendMarker(window, sim);
        const QList<SimLogEntry> sets = levelSets(sim);
        // The release value came last, and no more than one value per 20 ms of dragging went out.
        QCOMPARE(sets.last().command, releaseCommand);
        const qint64 allowed = (moveMs + WSlider::sendDelayInterval) / WSlider::sendDelayInterval + 1;
        QVERIFY2(sets.size() <= allowed,
                 qPrintable(QStringLiteral("%1 sets in %2 ms").arg(sets.size()).arg(moveMs)));
        QVERIFY2(sets.size() < moves, "the moves were not coalesced");
        // Let go: the device's latest word is shown, and not sent back.
        QTRY_COMPARE_WITH_TIMEOUT(knobItem->property("value").toInt(), 19, patience());
        QTRY_COMPARE_WITH_TIMEOUT(fieldItem->property("text").toString(), QStringLiteral("9.5"), patience());
        sendMarker(window, sim);
        QCOMPARE(levelSets(sim).size(), sets.size());

        // --- A value from the device moves knob and text, and nothing goes back.
        const int setsBeforePush = sets.size();
        QVERIFY(sim.processor().setValue(LevelQuery, "-20.5"));
        QTRY_COMPARE_WITH_TIMEOUT(knobItem->property("value").toInt(), -41, patience());
        QCOMPARE(fieldItem->property("text").toString(), QStringLiteral("-20.5"));
        QTRY_COMPARE_WITH_TIMEOUT(itemOf(steps)->property("valueText").toString(), QStringLiteral("-20.5"),
                                  patience());
        sendMarker(window, sim);
        QCOMPARE(levelSets(sim).size(), setsBeforePush);

        // --- A level typed into the field goes out once; the device's answer shows.
        const QPointF fieldCentre =
            fieldItem->mapToScene(QPointF(fieldItem->width() / 2, fieldItem->height() / 2));
        QTest::mouseClick(window.getView(), Qt::LeftButton, Qt::NoModifier, fieldCentre.toPoint());
        QTest::keyClick(window.getView(), Qt::Key_A, Qt::ControlModifier);
        typeText(window.getView(), QStringLiteral("-6"));
        QTest::keyClick(window.getView(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(levelSets(sim).size(), setsBeforePush + 1, patience());
        QCOMPARE(levelSets(sim).last().command, LevelSet + "-6.0");
        QCOMPARE(knobItem->property("value").toInt(), -12);
        sendMarker(window, sim);
        QCOMPARE(levelSets(sim).size(), setsBeforePush + 1);

        QVERIFY(sim.processor().setValue(LevelQuery, "3.5"));
        QTRY_COMPARE_WITH_TIMEOUT(fieldItem->property("text").toString(), QStringLiteral("3.5"), patience());
        QCOMPARE(knobItem->property("value").toInt(), 7);
        sendMarker(window, sim);
        QCOMPARE(levelSets(sim).size(), setsBeforePush + 1);

        // The level controls' QML ran without a complaint.
        for (const QString &problem : guard.problems()) {
            for (const char *file : {"QmlFader.qml", "QmlLevelButtons.qml", "QmlTextEdit.qml"})
                QVERIFY2(!problem.contains(QLatin1String(file)), qPrintable(problem));
        }
    }
};

VANTOR_TEST_MAIN(TestFaderEndToEnd)
#include "tst_FaderEndToEnd.moc"
