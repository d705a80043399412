// The demo's "Program" level (a fader, its text field and a pair of level
// buttons on one device parameter) against a processor that answers (and
// reports, where it takes subscriptions) at once or 150 ms late, through the
// whole application: the panel keeps polling the parameter, or the device
// keeps reporting it, while the user drags and steps it. What reached the
// device is read from the simulator's log; the simulator runs in a thread of
// its own, since the application times it out.

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "ItemSearch.h"
#include "Patience.h"
#include "QmlMessageGuard.h"
#include "ServerThread.h"
#include "SimCommandHandler.h"
#include "TestEnvironment.h"

#include "Controls/CControl.h"
#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WButton.h"
#include "Widgets/WLevelButtons.h"
#include "Widgets/WSlider.h"

#include <QQmlProperty>
#include <QQuickItem>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

const QByteArray LevelQuery = "GA\"Program\">1";
const QByteArray LevelSet = "SA \"Program\">1=";
const QByteArray MuteSet = "SA \"Program\">2=";
constexpr float Step = 0.5f;

struct Simulator
{
    DeviceSimulator sim;
};
using SimulatorThread = ServerThread<Simulator>;

// The widget of exactly this type on the "Program" block (level buttons are
// a fader too).
template <typename Widget> Widget *programWidget(VQmlFrame *view)
{
    QList<Widget *> widgets;
    collect(view ? view->rootObject() : nullptr, widgets);
    for (Widget *widget : widgets) {
        if (widget->metaObject() == &Widget::staticMetaObject && widget->getParentControl() &&
            widget->getParentControl()->getLabel() == QLatin1String("Program"))
            return widget;
    }
    return nullptr;
}

QQuickItem *itemOf(WWidget *widget)
{
    return widget ? qobject_cast<QQuickItem *>(widget->getWidget()) : nullptr;
}

QByteArray deviceText(int steps)
{
    return QByteArray::number(steps * Step, 'f', 1);
}

// The commands the device received from the given index on.
QList<QByteArray> commandsFrom(SimulatorThread &simulator, int first)
{
    return simulator.call(
        [first](Simulator &s) { return s.sim.log().commands(QStringLiteral("tcp")).mid(first); });
}

int logSize(SimulatorThread &simulator)
{
    return simulator.call([](Simulator &s) { return s.sim.log().size(); });
}

QList<QByteArray> levelValuesFrom(SimulatorThread &simulator, int first)
{
    QList<QByteArray> values;
    for (const QByteArray &command : commandsFrom(simulator, first)) {
        if (command.startsWith(LevelSet))
            values.append(command.mid(LevelSet.size()));
    }
    return values;
}

// The device has answered `polls` queries of the level that it received
// from the given index on: a later message went out behind each (the
// transport sends the next message once the reply is in).
bool levelPolledFrom(SimulatorThread &simulator, int first, int polls)
{
    int answered = 0;
    bool asked = false;
    for (const QByteArray &command : commandsFrom(simulator, first)) {
        // The same query right behind itself may be a resend: it proves no answer.
        if (command == LevelQuery) {
            asked = true;
            continue;
        }
        answered += asked ? 1 : 0;
        asked = false;
        if (answered >= polls)
            return true;
    }
    return false;
}

QString joined(const QList<QByteArray> &values)
{
    return QString::fromLatin1(values.join(", "));
}

QString joined(const QVariantList &values)
{
    QStringList texts;
    for (const QVariant &value : values)
        texts.append(value.toString());
    return texts.join(QStringLiteral(", "));
}

// A device that refuses every value of the level, as one out of its range,
// or takes none of them and never answers.
class LostLevel : public SimCommandHandler
{
public:
    explicit LostLevel(bool refused) : m_refused(refused) {}

    bool handle(int, const QByteArray &command, QList<QByteArray> &replies) override
    {
        if (!command.startsWith(LevelSet))
            return false;
        if (m_refused)
            replies.append(QByteArray(1, SimProcessor::Nak));
        return true;
    }

private:
    bool m_refused;
};

// Every value a property of a QML item takes, as the item notifies it.
class PropertyWatch : public QObject
{
    Q_OBJECT

public:
    PropertyWatch(QQuickItem *item, const char *name) : m_property(item, QString::fromLatin1(name))
    {
        m_property.connectNotifySignal(this, SLOT(sample()));
    }
    QVariantList values;

public slots:
    void sample() { values.append(m_property.read()); }

private:
    QQmlProperty m_property;
};

} // namespace

class TestNewestLevelEndToEnd : public QObject
{
    Q_OBJECT

private:
    struct Panel
    {
        WSlider *fader = nullptr;
        WLevelButtons *steps = nullptr;
        QQuickItem *knob = nullptr;
    };

    // The device holds -10.0 and takes subscriptions or not; the demo points
    // at it.
    static void startDevice(SimulatorThread &simulator, int answerMs, bool subscriptions)
    {
        const quint16 port = simulator.call([answerMs, subscriptions](Simulator &s) {
            s.sim.processor().setSubscriptionsSupported(subscriptions);
            s.sim.processor().setValue(LevelQuery, "-10.0");
            if (answerMs > 0)
                s.sim.setFault(SimFault::Slow, answerMs);
            return s.sim.start() ? s.sim.tcpPort() : quint16(0);
        });
        QVERIFY(port != 0);
        QVERIFY(DemoOnSimulator::installFor(port));
    }

    // The application shows the Mixer page and has the device's first answer.
    void showMixer(SimulatorThread &simulator, MainWindow &window, Panel &panel)
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        QTRY_VERIFY_WITH_TIMEOUT(simulator.call([](Simulator &s) { return s.sim.log().count("SUB"); }) >= 1,
                                 patience());
        QVERIFY(window.getModel()->selectPanel(QStringLiteral("..\\Demo\\Mixer")));
        panel.fader = programWidget<WSlider>(window.getView());
        panel.steps = programWidget<WLevelButtons>(window.getView());
        panel.knob = itemOf(panel.fader);
        QVERIFY(panel.fader && panel.steps && panel.knob);
        QQuickItem *steps = itemOf(panel.steps);
        QTRY_VERIFY_WITH_TIMEOUT(panel.knob->isVisible() && panel.knob->height() > 0 && steps->isVisible(),
                                 patience());
        // Both have the device's answer: every control on the level has asked.
        QTRY_COMPARE_WITH_TIMEOUT(steps->property("valueText").toString(), QStringLiteral("-10.0"),
                                  patience());
        QTRY_COMPARE_WITH_TIMEOUT(panel.knob->property("value").toInt(), -20, patience());
        // The knob glides to its value: a drag starts where it is drawn.
        QTRY_VERIFY_WITH_TIMEOUT(isKnobDrawnAtItsValue(panel.knob), patience());
    }

    static bool isKnobDrawnAtItsValue(QQuickItem *knob)
    {
        QVariant position;
        if (!QMetaObject::invokeMethod(knob, "positionFor", Q_RETURN_ARG(QVariant, position),
                                       Q_ARG(QVariant, knob->property("value"))))
            return false;
        return qAbs(position.toReal() - knob->property("knobPosition").toReal()) < 0.5;
    }

    // Starts the device and shows the application on it; null when either
    // failed.
    std::unique_ptr<MainWindow> openMixer(SimulatorThread &simulator, int answerMs, Panel &panel,
                                          bool subscriptions = false)
    {
        startDevice(simulator, answerMs, subscriptions);
        if (QTest::currentTestFailed())
            return nullptr;
        auto window = std::make_unique<MainWindow>();
        showMixer(simulator, *window, panel);
        if (QTest::currentTestFailed())
            return nullptr;
        return window;
    }

    // Grabs the knob where it is drawn and moves it by the given pixels
    // (positive: down), two pixels a move, the moves paceMs apart (10 ms as a
    // hand makes them). Returns where the pointer holds the knob.
    static QPoint grabAndMove(MainWindow &window, QQuickItem *knob, int pixels, int paceMs = 10)
    {
        const qreal knobSize = knob->property("knobSize").toReal();
        QPoint at = knob->mapToScene(QPointF(knob->width() / 2,
                                             knob->property("knobPosition").toReal() + knobSize / 2))
                        .toPoint();
        QTest::mousePress(window.getView(), Qt::LeftButton, Qt::NoModifier, at);
        const int direction = pixels < 0 ? -2 : 2;
        for (int moved = 0; moved < qAbs(pixels); moved += 2) {
            at.ry() += direction;
            QTest::mouseMove(window.getView(), at);
            if (paceMs > 0)
                QTest::qWait(paceMs);
        }
        return at;
    }

    static void letGo(MainWindow &window, QPoint at)
    {
        QTest::mouseRelease(window.getView(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // Drags the knob by the given pixels and lets go. Returns the step count
    // in hand at the release.
    static int drag(MainWindow &window, QQuickItem *knob, int pixels)
    {
        letGo(window, grabAndMove(window, knob, pixels));
        return knob->property("value").toInt();
    }

    // The drag's last value reached the device.
    static bool deviceTook(SimulatorThread &simulator, int dragged)
    {
        return QTest::qWaitFor(
            [&] {
                const QList<QByteArray> values = levelValuesFrom(simulator, 0);
                return !values.isEmpty() && values.last() == deviceText(dragged);
            },
            patience());
    }

    // The drag's last value reached the device, which was then asked about
    // the level the given number of times and answered.
    static bool deviceTookAndAnswered(SimulatorThread &simulator, int dragged, int polls)
    {
        if (!deviceTook(simulator, dragged))
            return false;
        const int lastSet = logSize(simulator);
        return QTest::qWaitFor([&] { return levelPolledFrom(simulator, lastSet, polls); }, patience());
    }

    static int heldAnswers(SimulatorThread &simulator)
    {
        return simulator.call([](Simulator &s) { return s.sim.tcp().heldAnswerCount(); });
    }

    static void clickPlus(MainWindow &window, QQuickItem *steps)
    {
        const QPointF plus = steps->mapToScene(QPointF(steps->width() / 2, steps->height() / 6));
        QTest::mouseClick(window.getView(), Qt::LeftButton, Qt::NoModifier, plus.toPoint());
    }

    // Clicks the block's mute button and waits until its command is on the
    // wire: the transport keeps the order, so whatever the panel queued
    // before the click has reached the device by then.
    static bool sendMarker(MainWindow &window, SimulatorThread &simulator)
    {
        QList<WButton *> buttons;
        collect(window.getView()->rootObject(), buttons);
        const auto mute = std::find_if(buttons.cbegin(), buttons.cend(), [](WButton *button) {
            QQuickItem *item = itemOf(button);
            return button->getParentControl() &&
                   button->getParentControl()->getLabel() == QLatin1String("Program") && item &&
                   item->isVisible();
        });
        if (mute == buttons.cend())
            return false;
        QQuickItem *item = itemOf(*mute);
        const int first = logSize(simulator);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.getView(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return QTest::qWaitFor(
            [&] {
                const QList<QByteArray> commands = commandsFrom(simulator, first);
                return std::any_of(commands.cbegin(), commands.cend(),
                                   [](const QByteArray &command) { return command.startsWith(MuteSet); });
            },
            patience());
    }

private slots:
    void initTestCase() { DemoOnSimulator::setUpTestCase(DemoOnSimulator::ShortPollingTickMs); }
    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }
    void cleanup() { DemoOnSimulator::removeDesigns(); }

    void plusAfterADragStepsFromTheDraggedValue_data()
    {
        QTest::addColumn<bool>("subscriptions");
        QTest::addColumn<int>("answerMs");
        QTest::addColumn<int>("gapMs");
        for (bool subscriptions : {false, true}) {
            for (int answerMs : {0, 150}) {
                for (int gapMs : {50, 150, 1000}) {
                    QTest::addRow("%s, answers after %d ms, pressed %d ms after the drag",
                                  subscriptions ? "subscriptions" : "polling", answerMs, gapMs)
                        << subscriptions << answerMs << gapMs;
                }
            }
        }
    }

    // The user drags the fader down and presses the level buttons' "+" on the
    // same parameter a moment later: the device gets the dragged value and
    // then one step up from it, whatever the polls answered meanwhile.
    void plusAfterADragStepsFromTheDraggedValue()
    {
        QFETCH(bool, subscriptions);
        QFETCH(int, answerMs);
        QFETCH(int, gapMs);
        SimulatorThread simulator;
        Panel panel;
        const std::unique_ptr<MainWindow> shown = openMixer(simulator, answerMs, panel, subscriptions);
        if (!shown)
            return;
        MainWindow &window = *shown;

        const int first = logSize(simulator);
        const int dragged = drag(window, panel.knob, 80);
        QVERIFY(dragged < -24);
        // The user's pause between letting go and pressing: an input.
        QTest::qWait(gapMs);
        clickPlus(window, itemOf(panel.steps));
        const QByteArray stepped = deviceText(dragged + 1);
        QVERIFY(sendMarker(window, simulator));

        // The drag's values went down from -10.0 to the dragged value; the
        // press went one step up from there, and nothing after it.
        const QList<QByteArray> values = levelValuesFrom(simulator, first);
        QVERIFY2(
            !values.isEmpty() && values.last() == stepped,
            qPrintable(
                QStringLiteral("expected %1 last: %2").arg(QString::fromLatin1(stepped), joined(values))));
        for (const QByteArray &value : values) {
            const float level = value.toFloat();
            QVERIFY2(level <= -10.0f && level >= dragged * Step, qPrintable(joined(values)));
        }
        QCOMPARE(itemOf(panel.steps)->property("valueText").toString(), QString::fromLatin1(stepped));
    }

    void knobKeepsTheDraggedValueAndFollowsTheDevice_data()
    {
        QTest::addColumn<int>("answerMs");
        QTest::newRow("answers at once") << 0;
        QTest::newRow("answers after 150 ms") << 150;
    }

    // After a drag the knob shows nothing older than the drag's last value
    // while the device is polled on, and the next drag starts where the knob
    // is drawn; what the device then changes by itself is shown by the first
    // answer to a query asked after the change.
    void knobKeepsTheDraggedValueAndFollowsTheDevice()
    {
        QFETCH(int, answerMs);
        SimulatorThread simulator;
        Panel panel;
        const std::unique_ptr<MainWindow> shown = openMixer(simulator, answerMs, panel);
        if (!shown)
            return;
        MainWindow &window = *shown;

        // The panel polls the level before and during the drag, so a late
        // device may answer a query older than the drag's values (one held
        // on its way for certain: replyToAQueryOlderThanTheDragIsNotShown).
        const int beforeDrag = logSize(simulator);
        QVERIFY(QTest::qWaitFor([&] { return levelPolledFrom(simulator, beforeDrag, 1); }, patience()));
        const int dragged = drag(window, panel.knob, 40);
        QVERIFY(dragged < -24);
        QCOMPARE(panel.knob->property("value").toInt(), dragged);
        PropertyWatch watch(panel.knob, "value");
        QVERIFY(deviceTookAndAnswered(simulator, dragged, 3));
        for (const QVariant &value : std::as_const(watch.values))
            QCOMPARE(value.toInt(), dragged);
        QCOMPARE(panel.knob->property("value").toInt(), dragged);
        QCOMPARE(itemOf(panel.steps)->property("valueText").toString(),
                 QString::fromLatin1(deviceText(dragged)));

        // A short drag down from the drawn knob sends values just below it.
        const int first = logSize(simulator);
        // The steps of twice the drag's 8 pixels: near the drawn knob, not a jump.
        const int reach = qCeil(16 * panel.knob->property("scale").toReal()) + 1;
        const int again = drag(window, panel.knob, 8);
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QList<QByteArray> values = levelValuesFrom(simulator, first);
                return !values.isEmpty() && values.last() == deviceText(again);
            },
            patience()));
        const QList<QByteArray> values = levelValuesFrom(simulator, first);
        for (const QByteArray &value : values) {
            const float level = value.toFloat();
            QVERIFY2(
                level < dragged * Step && level >= (dragged - reach) * Step,
                qPrintable(
                    QStringLiteral("from %1 by %2 steps: %3").arg(dragged).arg(reach).arg(joined(values))));
        }

        QVERIFY(simulator.call([](Simulator &s) { return s.sim.processor().setValue(LevelQuery, "-33.5"); }));
        const int changed = logSize(simulator);
        QVERIFY(QTest::qWaitFor([&] { return levelPolledFrom(simulator, changed, 1); }, patience()));
        QCOMPARE(panel.knob->property("value").toInt(), -67);
        QCOMPARE(itemOf(panel.steps)->property("valueText").toString(), QStringLiteral("-33.5"));
    }

    void replyToAQueryOlderThanTheDragIsNotShown_data()
    {
        QTest::addColumn<bool>("answeredWhileHeld");
        QTest::newRow("answered while the knob is held") << true;
        QTest::newRow("answered after the release") << false;
    }

    // A query of the level leaves, the user drags, and only then does the
    // device answer it, with the value it had before the drag: that answer
    // is older than the drag's values and moves neither the knob nor the
    // level buttons' text, during the drag, at the release or after it.
    void replyToAQueryOlderThanTheDragIsNotShown()
    {
        QFETCH(bool, answeredWhileHeld);
        SimulatorThread simulator;
        Panel panel;
        const std::unique_ptr<MainWindow> shown = openMixer(simulator, 0, panel);
        if (!shown)
            return;
        MainWindow &window = *shown;
        QQuickItem *steps = itemOf(panel.steps);

        // The device keeps its answer to the next query of the level; the
        // transport sends nothing else until that query is answered.
        const int first = logSize(simulator);
        simulator.call([](Simulator &s) { s.sim.tcp().holdAnswersTo(LevelQuery); });
        QVERIFY(QTest::qWaitFor([&] { return heldAnswers(simulator) > 0; }, patience()));

        // Moved at once, so that the transport still awaits the answer (it
        // gives a query up after three attempts of 200 ms).
        const QPoint at = grabAndMove(window, panel.knob, 16, 0);
        const int dragged = panel.knob->property("value").toInt();
        QVERIFY2(dragged < -20, qPrintable(QString::number(dragged)));
        // The drag's last value is handed to the transport, behind the query.
        QVERIFY(QTest::qWaitFor([&] { return panel.fader->getPendingValue() == WSlider::noPendingValue; },
                                patience()));

        const QString draggedText = QString::fromLatin1(deviceText(dragged));
        PropertyWatch knobWatch(panel.knob, "value");
        PropertyWatch textWatch(steps, "valueText");
        const auto answer = [&] { simulator.call([](Simulator &s) { s.sim.tcp().releaseHeldAnswers(); }); };
        if (answeredWhileHeld) {
            answer();
            // The answer is in once the transport sends the drag's values.
            QVERIFY(
                QTest::qWaitFor([&] { return !levelValuesFrom(simulator, first).isEmpty(); }, patience()));
            letGo(window, at);
        } else {
            letGo(window, at);
            answer();
        }
        QCOMPARE(panel.knob->property("value").toInt(), dragged);
        const QString textAtRelease = steps->property("valueText").toString();

        QVERIFY(deviceTookAndAnswered(simulator, dragged, 2));
        for (const QVariant &value : std::as_const(knobWatch.values))
            QCOMPARE(value.toInt(), dragged);
        QCOMPARE(panel.knob->property("value").toInt(), dragged);
        QCOMPARE(textAtRelease, draggedText);
        for (const QVariant &text : std::as_const(textWatch.values))
            QCOMPARE(text.toString(), draggedText);
        QCOMPARE(steps->property("valueText").toString(), draggedText);
    }

    void noControlShowsAValueOlderThanTheDrag_data()
    {
        QTest::addColumn<bool>("subscriptions");
        QTest::addColumn<int>("answerMs");
        for (bool subscriptions : {false, true}) {
            for (int answerMs : {0, 150}) {
                QTest::addRow("%s, answers after %d ms", subscriptions ? "subscriptions" : "polling",
                              answerMs)
                    << subscriptions << answerMs;
            }
        }
    }

    // Once the drag's last value has gone out, the knob and the level text
    // show it, and nothing older, until another client changes the level on
    // the device: that change is then shown (a report of it, or a poll's
    // answer, comes after every answer and report of the drag's values).
    void noControlShowsAValueOlderThanTheDrag()
    {
        QFETCH(bool, subscriptions);
        QFETCH(int, answerMs);
        SimulatorThread simulator;
        Panel panel;
        const std::unique_ptr<MainWindow> shown = openMixer(simulator, answerMs, panel, subscriptions);
        if (!shown)
            return;
        MainWindow &window = *shown;
        QQuickItem *steps = itemOf(panel.steps);

        const int dragged = drag(window, panel.knob, 80);
        QVERIFY(dragged < -24);
        QVERIFY(QTest::qWaitFor([&] { return panel.fader->getPendingValue() == WSlider::noPendingValue; },
                                patience()));
        const QString draggedText = QString::fromLatin1(deviceText(dragged));
        QCOMPARE(panel.knob->property("value").toInt(), dragged);
        QCOMPARE(steps->property("valueText").toString(), draggedText);
        PropertyWatch knobWatch(panel.knob, "value");
        PropertyWatch textWatch(steps, "valueText");

        QVERIFY(deviceTook(simulator, dragged));
        QVERIFY(simulator.call([](Simulator &s) { return s.sim.processor().setValue(LevelQuery, "-33.5"); }));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return panel.knob->property("value").toInt() == -67 &&
                       steps->property("valueText").toString() == QLatin1String("-33.5");
            },
            patience()));

        for (const QVariant &value : std::as_const(knobWatch.values)) {
            QVERIFY2(
                value.toInt() == dragged || value.toInt() == -67,
                qPrintable(QStringLiteral("dragged to %1: %2").arg(dragged).arg(joined(knobWatch.values))));
        }
        for (const QVariant &text : std::as_const(textWatch.values)) {
            QVERIFY2(
                text.toString() == draggedText || text.toString() == QLatin1String("-33.5"),
                qPrintable(QStringLiteral("dragged to %1: %2").arg(draggedText, joined(textWatch.values))));
        }
    }

    void lostLevelShowsTheDevicesValue_data()
    {
        QTest::addColumn<bool>("subscriptions");
        QTest::addColumn<bool>("refused");
        for (bool subscriptions : {false, true}) {
            for (bool refused : {true, false}) {
                QTest::addRow("%s, %s", subscriptions ? "subscriptions" : "polling",
                              refused ? "refused" : "never answered")
                    << subscriptions << refused;
            }
        }
    }

    // The device refuses the level's values, or never answers them: after the
    // drag every control on the level comes back to the device's value, and
    // "+" steps from there.
    void lostLevelShowsTheDevicesValue()
    {
        QFETCH(bool, subscriptions);
        QFETCH(bool, refused);
        SimulatorThread simulator;
        Panel panel;
        const std::unique_ptr<MainWindow> shown = openMixer(simulator, 0, panel, subscriptions);
        if (!shown)
            return;
        MainWindow &window = *shown;
        QQuickItem *steps = itemOf(panel.steps);
        simulator.call(
            [refused](Simulator &s) { s.sim.processor().addHandler(std::make_unique<LostLevel>(refused)); });

        const int first = logSize(simulator);
        const int dragged = drag(window, panel.knob, 40);
        QVERIFY(dragged < -24);
        QVERIFY(QTest::qWaitFor([&] { return !levelValuesFrom(simulator, first).isEmpty(); }, patience()));
        // Its values lost, the link may even be reset on the way (after 13
        // failed attempts in a row): the device's value comes back all the same.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return panel.knob->property("value").toInt() == -20 &&
                       steps->property("valueText").toString() == QLatin1String("-10.0");
            },
            patience()));

        const int beforePlus = logSize(simulator);
        clickPlus(window, steps);
        QVERIFY(
            QTest::qWaitFor([&] { return !levelValuesFrom(simulator, beforePlus).isEmpty(); }, patience()));
        QCOMPARE(levelValuesFrom(simulator, beforePlus).first(), QByteArray("-9.5"));
    }
};

VANTOR_TEST_MAIN(TestNewestLevelEndToEnd)
#include "tst_NewestLevelEndToEnd.moc"
