// A page of many level meters beside faders, all on one processor and one
// card (so every level request is the same "GL 1"), run in the main window
// against the processor simulator: the meters never bury the faders. No
// transport queue fills up, a fader move reaches the wire soon, and every
// fader is still polled in turn. Bounds are counted in what came on the wire
// and in polling ticks, so that a loaded machine does not move them.

#include "BenchPanelGenerator.h"
#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "ItemSearch.h"
#include "MessageLog.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include "Controls/CControl.h"
#include "Desktop/Client/MainWindow.h"
#include "Interface/IComposite.h"
#include "Interface/IDispatchWorker.h"
#include "Interface/ITcpClient.h"
#include "Model/MModel.h"
#include "Transforms/TTransform.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WButton.h"
#include "Widgets/WSlider.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

const QByteArray LevelQuery = "GL 1";
const QString FaderQuery = QStringLiteral("GA\"Gain 1-");

// Where the faders' turns stand in the log from `from` on: each fader query,
// but one sent again at once (its answer came late, as a loaded machine
// takes the slow processor's answers) is the same turn.
QList<qsizetype> faderTurns(const QList<SimLogEntry> &entries, qsizetype from)
{
    QList<qsizetype> turns;
    QByteArray lastAsked;
    for (qsizetype i = from; i < entries.size(); ++i) {
        const QByteArray &command = entries.at(i).command;
        if (command.startsWith(FaderQuery.toUtf8()) && command != lastAsked) {
            turns.append(i);
            lastAsked = command;
        }
    }
    return turns;
}

template <typename Widget> Widget *widgetOf(VQmlFrame *view, const QString &block)
{
    QList<Widget *> widgets;
    collect(view ? view->rootObject() : nullptr, widgets);
    for (Widget *widget : widgets) {
        if (widget->metaObject() == &Widget::staticMetaObject && widget->getParentControl() &&
            widget->getParentControl()->getLabel() == block)
            return widget;
    }
    return nullptr;
}

WSlider *faderOf(VQmlFrame *view, const QString &block)
{
    return widgetOf<WSlider>(view, block);
}

// Writes a page of these controls (letters of BenchPanelGenerator::setPage)
// on the simulated processor and makes it the start-up panel.
bool installPage(DeviceSimulator &sim, const QByteArray &page, const QString &rate, const QString &work)
{
    BenchPanelGenerator generator(int(page.size()), 1);
    generator.setPage(page);
    generator.setPorts({sim.tcpPort()});
    generator.setMeterRate(rate);
    // The generator's archives end in ".cpz"; the one opened at start-up is
    // "download.cpn".
    const QString packed = work + QStringLiteral("/Page.cpz");
    if (!generator.write(packed, work)) {
        qWarning() << generator.error();
        return false;
    }
    return QDir().mkpath(DemoOnSimulator::designsFolder()) &&
           QFile::rename(packed, DemoOnSimulator::panelPath());
}

// Where the first command that starts with `prefix` stands in the log from
// `from` on; -1 while none came.
int indexOf(const SimCommandLog &log, const QByteArray &prefix, int from)
{
    const QList<SimLogEntry> entries = log.entries();
    for (qsizetype i = from; i < entries.size(); ++i) {
        if (entries.at(i).command.startsWith(prefix))
            return int(i);
    }
    return -1;
}

// The device text of the value a transform holds.
QString valueText(TTransform *transform)
{
    QString text;
    if (transform)
        transform->getData(text);
    return text;
}

// The polling ticks of the model, counted as they come.
struct TickCount
{
    int ticks = 0;
    // The tick count at each command the simulator logged, in log order.
    QList<int> atEntry;
};

} // namespace

class TestMeterLoad : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work;

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        DemoOnSimulator::setUpTestCase();
    }

    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    void cleanup() { DemoOnSimulator::removeDesigns(); }

    void metersLeaveRoomForTheFaders_data()
    {
        QTest::addColumn<int>("meters");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("faders");
        QTest::addColumn<int>("answerMs");
        QTest::addColumn<int>("setWithinMs");
        QTest::addColumn<int>("pollWithinMs");
        // Each fader in its turn, about one turn of every other fader
        // between two of its queries; beside a healthy processor's meters,
        // every fader at least every 2.5 s. Beside a late processor the time
        // a round takes follows the machine's pace (a loaded one takes the
        // walk's turn late, and the meters' requests go first), so there the
        // turns are what is counted.
        QTest::newRow("32 meters at 5x/s") << 32 << "5x/s" << 4 << 0 << 500 << 2500;
        QTest::newRow("15 meters at 1x/s, answers 150 ms late") << 15 << "1x/s" << 20 << 150 << 2000 << 0;
    }

    void metersLeaveRoomForTheFaders()
    {
        QFETCH(int, meters);
        QFETCH(QString, rate);
        QFETCH(int, faders);
        QFETCH(int, answerMs);
        QFETCH(int, setWithinMs);
        QFETCH(int, pollWithinMs);

        DeviceSimulator sim;
        sim.processor().setSubscriptionsSupported(false);
        if (answerMs > 0)
            sim.setFault(SimFault::Slow, answerMs);
        QVERIFY(sim.start(0, 0, QHostAddress(BenchPanelGenerator::deviceAddress(0))));
        QVERIFY(installPage(sim, QByteArray(faders, 'F') + QByteArray(meters, 'M'), rate,
                            m_work.filePath(QTest::currentDataTag())));

        MessageLog log;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        MModel *model = window.getModel();
        QVERIFY(model);
        TickCount count;
        connect(model->getPollingTimer(), &QTimer::timeout, this, [&count] { ++count.ticks; });
        connect(&sim.log(), &SimCommandLog::commandLogged, this,
                [&count](const QByteArray &) { count.atEntry.append(count.ticks); });
        const int tickMs = model->getPollingTimer()->interval();
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().count(LevelQuery) >= 1, patience());

        // Six seconds of meters, in polling ticks: long enough for requests
        // that come faster than they go out to pile up.
        const int settled = count.ticks + 6000 / tickMs;
        QTRY_VERIFY_WITH_TIMEOUT(count.ticks >= settled, patience(6000 + 10000));

        // A fader move, as the fader's QML file hands it on during a drag.
        WSlider *fader = faderOf(window.getView(), QStringLiteral("Gain 1-1"));
        QVERIFY(fader);
        const int before = sim.log().size();
        QElapsedTimer moved;
        moved.start();
        fader->setDragActive(true);
        fader->setIsSendNeeded(true);
        fader->outputValue(-30);
        fader->setDragActive(false);
        const auto setIndex = [&sim, before]() {
            const QList<SimLogEntry> entries = sim.log().entries();
            for (qsizetype i = before; i < entries.size(); ++i) {
                if (entries.at(i).command.startsWith("SA \"Gain 1-1\""))
                    return int(i);
            }
            return -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(setIndex() >= 0, patience(setWithinMs + 30000));
        // What went out before it since the move; one message takes at least
        // a dispatch tick and the answer time.
        const int ahead = setIndex() - before;
        const int allowedAhead = setWithinMs / (IDispatchWorker::DispatchIntervalMs + answerMs);
        qDebug() << "the set went out after" << moved.elapsed() << "ms," << ahead << "messages ahead of it,"
                 << allowedAhead << "allowed";
        QVERIFY2(ahead <= allowedAhead,
                 qPrintable(QStringLiteral("%1 messages went out before the fader's set "
                                           "(at most %2 fit in %3 ms)")
                                .arg(ahead)
                                .arg(allowedAhead)
                                .arg(setWithinMs)));

        // Every fader asked twice more after the move, in turns.
        const int fromEntry = sim.log().size();
        const auto askedAfter = [&sim, fromEntry]() {
            QHash<QByteArray, int> asked;
            const QList<SimLogEntry> entries = sim.log().entries();
            for (const qsizetype turn : faderTurns(entries, fromEntry))
                ++asked[entries.at(turn).command];
            return asked;
        };
        const bool polled = QTest::qWaitFor(
            [&]() {
                const QHash<QByteArray, int> asked = askedAfter();
                return asked.size() == faders &&
                       std::all_of(asked.cbegin(), asked.cend(), [](int times) { return times >= 2; });
            },
            patience(60000));
        QVERIFY2(polled, qPrintable(QStringLiteral("only %1 of %2 faders were asked twice after the move")
                                        .arg(std::count_if(askedAfter().cbegin(), askedAfter().cend(),
                                                           [](int times) { return times >= 2; }))
                                        .arg(faders)));
        // The longest wait between two queries of one fader, in polling ticks,
        // and the most turns another fader had meanwhile.
        QHash<QByteArray, int> lastTick;
        QHash<QByteArray, QHash<QByteArray, int>> othersSince;
        int longest = 0;
        int mostTurns = 0;
        const QList<SimLogEntry> entries = sim.log().entries();
        for (const qsizetype i : faderTurns(entries, fromEntry)) {
            if (i >= count.atEntry.size())
                break;
            const QByteArray &command = entries.at(i).command;
            if (lastTick.contains(command)) {
                longest = std::max(longest, count.atEntry.at(i) - lastTick.value(command));
                for (const int turns : othersSince.value(command))
                    mostTurns = std::max(mostTurns, turns);
            }
            lastTick.insert(command, count.atEntry.at(i));
            othersSince[command].clear();
            for (auto other = othersSince.begin(); other != othersSince.end(); ++other) {
                if (other.key() != command)
                    ++other.value()[command];
            }
        }
        qDebug() << "each fader asked within" << longest << "ticks; another fader asked up to" << mostTurns
                 << "times between two queries of one";
        // Faders that fall due in the same polling tick wait in the page's
        // order, so one may pass another where a round ends: twice, not more.
        QVERIFY2(
            mostTurns <= 2,
            qPrintable(QStringLiteral("a fader waited while another was asked %1 times").arg(mostTurns)));
        if (pollWithinMs > 0) {
            const int allowedTicks = pollWithinMs / tickMs;
            QVERIFY2(longest <= allowedTicks, qPrintable(QStringLiteral("a fader waited %1 polling ticks, "
                                                                        "%2 allowed")
                                                             .arg(longest)
                                                             .arg(allowedTicks)));
        }
        QCOMPARE(log.count(QStringLiteral("queue full")), 0);
    }

    // A long drag on a processor that answers late, beside 15 meters: the
    // fader's values come far faster than the device takes them, yet the
    // drag's last value and a button pressed after it each go out within a
    // second's worth of messages, and nothing is refused. Counted in messages
    // on the wire, so that a loaded machine does not move the bounds.
    void aDragOnALateProcessorLeavesNoBacklog()
    {
        constexpr int AnswerMs = 150;
        constexpr int WithinMs = 1000;
        // Each step waits until the fader has handed its value on, as fast
        // as a user's drag comes: about ten seconds on a quick machine.
        constexpr int DragSteps = 500;
        DeviceSimulator sim;
        sim.processor().setSubscriptionsSupported(false);
        sim.setFault(SimFault::Slow, AnswerMs);
        QVERIFY(sim.start(0, 0, QHostAddress(BenchPanelGenerator::deviceAddress(0))));
        QVERIFY(installPage(sim, QByteArray(20, 'F') + QByteArray(2, 'B') + QByteArray(15, 'M'),
                            QStringLiteral("1x/s"), m_work.filePath(QStringLiteral("drag"))));

        MessageLog log;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().count(LevelQuery) >= 1, patience());
        WSlider *fader = faderOf(window.getView(), QStringLiteral("Gain 1-1"));
        WButton *button = widgetOf<WButton>(window.getView(), QStringLiteral("Gain 1-21"));
        QVERIFY(fader && fader->getTransform() && button);
        auto *client = qobject_cast<ITcpClient *>(window.getModel()->getTransports()->getInterface(0));
        QVERIFY(client);
        int mostQueued = 0;
        const auto noteQueue = [client, &mostQueued] {
            mostQueued = std::max(mostQueued, client->getQueuedMessageCount());
        };
        connect(&sim.log(), &SimCommandLog::commandLogged, this, noteQueue);

        // The drag: knob steps that never repeat one after the other, and a
        // last one that comes nowhere before it.
        fader->setDragActive(true);
        const auto step = [fader](int value) {
            const QString before = valueText(fader->getTransform());
            fader->setIsSendNeeded(true);
            fader->outputValue(value);
            return QTest::qWaitFor([&] { return valueText(fader->getTransform()) != before; }, patience());
        };
        for (int i = 0; i < DragSteps; ++i) {
            QVERIFY(step(-1 - i % 100));
            noteQueue();
        }
        const int released = sim.log().size();
        QElapsedTimer sinceRelease;
        sinceRelease.start();
        QVERIFY(step(-120));
        fader->setDragActive(false);
        const QByteArray lastValue = "SA \"Gain 1-1\">1=" + valueText(fader->getTransform()).toUtf8();
        noteQueue();

        // Pressed just after the release.
        const int pressed = sim.log().size();
        QElapsedTimer sincePress;
        sincePress.start();
        button->outputPressed();
        button->outputReleased();
        noteQueue();

        qint64 landedMs = -1;
        qint64 buttonMs = -1;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (landedMs < 0 && indexOf(sim.log(), lastValue, released) >= 0)
                    landedMs = sinceRelease.elapsed();
                if (buttonMs < 0 && indexOf(sim.log(), "SA \"Gain 1-21\">", pressed) >= 0)
                    buttonMs = sincePress.elapsed();
                return landedMs >= 0 && buttonMs >= 0;
            }(),
            patience(300000));
        const int valueAhead = indexOf(sim.log(), lastValue, released) - released;
        const int buttonAhead = indexOf(sim.log(), "SA \"Gain 1-21\">", pressed) - pressed;
        const int allowedAhead = WithinMs / (IDispatchWorker::DispatchIntervalMs + AnswerMs);
        qDebug().noquote() << QStringLiteral(
                                  "last value on the wire %1 ms after the release, %2 messages ahead; "
                                  "button %3 ms after the press, %4 messages ahead; at most %5 "
                                  "messages waited; %6 allowed ahead")
                                  .arg(landedMs)
                                  .arg(valueAhead)
                                  .arg(buttonMs)
                                  .arg(buttonAhead)
                                  .arg(mostQueued)
                                  .arg(allowedAhead);
        QVERIFY2(
            valueAhead <= allowedAhead,
            qPrintable(QStringLiteral("%1 messages went out before the drag's last value").arg(valueAhead)));
        QVERIFY2(buttonAhead <= allowedAhead,
                 qPrintable(QStringLiteral("%1 messages went out before the button's set").arg(buttonAhead)));
        QCOMPARE(log.count(QStringLiteral("queue full")), 0);
    }
};

VANTOR_TEST_MAIN(TestMeterLoad)
#include "tst_MeterLoad.moc"
