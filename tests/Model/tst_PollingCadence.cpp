// How often the polling walk asks a device for a control's value, whatever
// else the shown page holds and however slowly another device answers. Pages
// made by the benchmark's generator are opened by the model and polled
// against the simulator program, which stamps every query with the time it
// came in (its own process, so that the stamps do not wait for the
// application's event loop). Spans are counted in the polling ticks that
// came between two queries, stamped on the same clock; a cadence is counted
// on the walk's own ticks (the tick on which each query was queued): a loaded
// machine that delays the ticks or the wire does not change either, a walk
// that loses ticks does.

#include "AllowedWarnings.h"
#include "BenchPanelGenerator.h"
#include "Controls/CCanvas.h"
#include "Controls/CComposite.h"
#include "DemoOnSimulator.h"
#include "ExpectedDialogs.h"
#include "Hardware/HNode.h"
#include "Interface/IDispatchWorker.h"
#include "InterfaceStandIn.h"
#include "Model/MModel.h"
#include "Model/MPollingCadence.h"
#include "Patience.h"
#include "Protocol/PProtocol.h"
#include "TestEnvironment.h"
#include "Transforms/TTransform.h"
#include "Xml/XPanelCounter.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <numeric>

namespace {

// The simulator program on the generator's processor addresses, without
// subscriptions (so every turn of a control asks), reporting each query.
class SimulatorProgram
{
public:
    struct Query
    {
        qint64 us; // the system's monotonic clock
        QString block;
        QString address;
    };

    // `devices` processors from the generator's device `first` on; `extra`
    // options (a fault) apply to all of them.
    bool start(int devices, int first = 0, const QStringList &extra = {})
    {
        m_process.start(QStringLiteral(VANTOR_BINARY_DIR "/tools/devicesim/vantor-devicesim"),
                        QStringList{QStringLiteral("--address"), BenchPanelGenerator::deviceAddress(first),
                                    QStringLiteral("--devices"), QString::number(devices),
                                    QStringLiteral("--tcp-port"), QStringLiteral("0"),
                                    QStringLiteral("--udp-port"), QStringLiteral("0"),
                                    QStringLiteral("--no-subscriptions"), QStringLiteral("--quiet"),
                                    QStringLiteral("--watch"), QStringLiteral("GA\"")} +
                            extra);
        if (!m_process.waitForStarted(patience()))
            return false;
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
        if (!QTest::qWaitFor([this] { return m_ready; }, patience()))
            return false;
        return m_ports.size() == devices;
    }

    ~SimulatorProgram()
    {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(patience()))
            m_process.kill();
    }

    // The processors' ports, in address order.
    QList<quint16> ports() const { return m_ports; }
    QProcess &process() { return m_process; }
    const QList<Query> &queries() const { return m_queries; }
    // How many blocks were asked for at least n times.
    int blocksAskedAtLeast(int n) const { return m_reached.value(n); }
    int timesAsked(const QString &block) const { return m_timesAsked.value(block); }
    QStringList blocks() const { return m_timesAsked.keys(); }
    // The times one block was asked for, in milliseconds.
    QList<double> timesOf(const QString &block) const
    {
        QList<double> times;
        for (const Query &query : m_queries) {
            if (query.block == block)
                times << query.us / 1000.0;
        }
        return times;
    }

private:
    void read()
    {
        m_buffer += m_process.readAllStandardOutput();
        static const QRegularExpression watch(QStringLiteral("^watch (\\d+) (\\S+) GA\"([^\"]+)\""));
        static const QRegularExpression tcp(QStringLiteral("^tcp \\S+:(\\d+)$"));
        int end = -1;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
            if (const QRegularExpressionMatch match = watch.match(line); match.hasMatch()) {
                m_queries.append({match.captured(1).toLongLong(), match.captured(3), match.captured(2)});
                ++m_reached[++m_timesAsked[match.captured(3)]];
            } else if (const QRegularExpressionMatch match = tcp.match(line); match.hasMatch())
                m_ports.append(quint16(match.captured(1).toUInt()));
            else if (line == QLatin1String("ready"))
                m_ready = true;
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
    QList<quint16> m_ports;
    bool m_ready = false;
    QList<Query> m_queries;
    QHash<QString, int> m_timesAsked; // by block
    QHash<int, int> m_reached;        // blocks asked at least n times, by n
};

// Runs the event loop until the condition holds (looked at whenever the
// simulator reports) or patience runs out. A real event loop, as in the
// application: the walk's 5 ms steps and the transport's ticks come when
// they are due, not after the pauses of QTest::qWait.
bool waitFor(const QList<SimulatorProgram *> &sims, const std::function<bool()> &condition,
             int baseMs = 10000)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (SimulatorProgram *sim : sims) {
        QObject::connect(&sim->process(), &QProcess::readyReadStandardOutput, &loop, [&] {
            if (condition())
                loop.quit();
        });
    }
    deadline.start(patience(baseMs));
    loop.exec();
    return condition();
}

bool waitFor(SimulatorProgram &sim, const std::function<bool()> &condition)
{
    return waitFor(QList<SimulatorProgram *>{&sim}, condition);
}

// The blocks "<prefix>1" to "<prefix><count>" asked fewer than n times, for a
// failure message.
QString askedTooSeldom(const SimulatorProgram &sim, const QString &prefix, int count, int n)
{
    QStringList short_;
    for (int k = 1; k <= count; ++k) {
        const QString block = prefix + QString::number(k);
        if (sim.timesAsked(block) < n)
            short_ << QStringLiteral("%1 (%2 times)").arg(block).arg(sim.timesAsked(block));
    }
    return short_.join(QStringLiteral(", "));
}

double mean(const QList<double> &values)
{
    return values.isEmpty() ? 0
                            : std::accumulate(values.cbegin(), values.cend(), 0.0) / double(values.size());
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

// The polling ticks of a model, stamped on the simulators' clock (the
// system's monotonic clock, in milliseconds).
class TickRecorder
{
public:
    explicit TickRecorder(QTimer *timer)
    {
        m_connection = QObject::connect(timer, &QTimer::timeout, [this] { m_ticks.append(nowMs()); });
    }
    ~TickRecorder() { QObject::disconnect(m_connection); }

    static double nowMs()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    }
    // The ticks after `from` up to `to`.
    int ticksBetween(double from, double to) const
    {
        return int(std::count_if(m_ticks.cbegin(), m_ticks.cend(),
                                 [from, to](double tick) { return tick > from && tick <= to; }));
    }
    // The ticks between consecutive times, one count per interval.
    QList<double> ticksApart(const QList<double> &times) const
    {
        QList<double> counts;
        for (qsizetype i = 1; i < times.size(); ++i)
            counts << ticksBetween(times.at(i - 1), times.at(i));
        return counts;
    }
    int count() const { return int(m_ticks.size()); }
    // The median time between two ticks, in milliseconds.
    double period() const
    {
        QList<double> gaps;
        for (qsizetype i = 1; i < m_ticks.size(); ++i)
            gaps << m_ticks.at(i) - m_ticks.at(i - 1);
        return median(gaps);
    }

private:
    QList<double> m_ticks;
    QMetaObject::Connection m_connection;
};

// The polling walk's own choices: the tick on which each polled control
// handed its query to the transport, and the tick on which it fell due again.
// Each control's countdown is looked at as every tick arrives, before the walk
// of that tick: a control that was due then and is no longer due at the next
// tick asked between the two; one that was not due and now is fell due. The
// walk decides both on the ticks it was given: a loaded machine that delays or
// merges the ticks, or whose transport takes the queries late, makes controls
// wait longer for their device's turn, but it moves neither the countdown
// from a query to the next turn nor the order of the turns. A walk that loses
// ticks moves the countdown, one that lets a control jump the queue moves the
// order.
class WalkTurnRecorder : public QObject
{
public:
    WalkTurnRecorder(MModel &model, QTimer *timer) : m_timer(timer)
    {
        collect(model.getCurrentPanel());
        m_due = dueNow();
        // Due before the first tick: ahead of every control that falls due later.
        m_dueSince = QList<int>(m_controls.size(), -1);
        m_writtenAtDue = written();
        m_lastAsked = QList<int>(m_controls.size(), -1);
        m_writtenAtTick = m_writtenAtDue;
        m_idleAtTick = QList<bool>(m_controls.size(), false);
        timer->installEventFilter(this);
    }
    ~WalkTurnRecorder() override
    {
        if (m_timer)
            m_timer->removeEventFilter(this);
    }

    int controlCount() const { return int(m_controls.size()); }
    int ticks() const { return m_ticks; }
    // How many countdowns, from a query to the control's next turn, were seen.
    int countdowns() const { return int(m_countdownList.size()); }
    // The countdowns that did not last `ticks` ticks, for a failure message.
    QStringList countdownsOtherThan(int ticks) const
    {
        QStringList wrong;
        for (const Countdown &countdown : m_countdownList) {
            if (countdown.dueTick - countdown.askTick != ticks)
                wrong << QStringLiteral("%1 asked on tick %2, due again on tick %3")
                             .arg(countdown.block)
                             .arg(countdown.askTick)
                             .arg(countdown.dueTick);
        }
        return wrong;
    }
    // Turns taken out of the order in which the controls fell due: a control
    // that asked its device on an earlier tick than one of the same device
    // that had been due before it. (Each device takes its own turns.)
    QStringList turnsOutOfOrder() const
    {
        QStringList jumped;
        for (const Turn &early : m_turns) {
            for (const Turn &late : m_turns) {
                if (early.device == late.device && early.dueTick < late.dueTick &&
                    late.askTick < early.askTick)
                    jumped << QStringLiteral(
                                  "%1 (due on tick %2) asked on tick %3 before %4 (due on tick %5, "
                                  "asked on tick %6)")
                                  .arg(late.block)
                                  .arg(late.dueTick)
                                  .arg(late.askTick)
                                  .arg(early.block)
                                  .arg(early.dueTick)
                                  .arg(early.askTick);
            }
        }
        return jumped;
    }
    // The most queries the devices were handed while one control stayed due,
    // as seen on the ticks: a control the walk leaves out waits for ever
    // however fast the device answers.
    quint64 mostQueriesWhileDue() const { return m_mostWhileDue; }
    // Devices the walk left idle for a whole tick while a control of theirs
    // was due: at one tick the transport held nothing the walk had handed it
    // and the control was due, and at the next it was still due and the
    // device had been handed nothing. Whatever the machine's pace, a walk
    // that serves each device as soon as it is ready hands it a query before
    // the next tick; one that holds a device up behind another, or leaves a
    // due control out, does not.
    const QStringList &devicesLeftIdle() const { return m_leftIdle; }
    // The ticks between consecutive queries of each control whose block name
    // starts with the prefix, one count per pair.
    QList<double> ticksApart(const QString &prefix = QString()) const
    {
        QList<double> apart;
        for (auto it = m_askedOnTick.cbegin(); it != m_askedOnTick.cend(); ++it) {
            if (!it.key().startsWith(prefix))
                continue;
            for (qsizetype i = 1; i < it.value().size(); ++i)
                apart << it.value().at(i) - it.value().at(i - 1);
        }
        return apart;
    }
    // The blocks whose queries came furthest apart, for a failure message.
    QString latest(const QString &prefix = QString(), int count = 5) const
    {
        QList<std::pair<int, QString>> gaps;
        for (auto it = m_askedOnTick.cbegin(); it != m_askedOnTick.cend(); ++it) {
            if (!it.key().startsWith(prefix))
                continue;
            QStringList ticks;
            int widest = 0;
            for (qsizetype i = 0; i < it.value().size(); ++i) {
                ticks << QString::number(it.value().at(i));
                if (i > 0)
                    widest = std::max(widest, it.value().at(i) - it.value().at(i - 1));
            }
            gaps.append({widest, it.key() + QStringLiteral(" on ticks ") + ticks.join(QLatin1Char(','))});
        }
        std::sort(gaps.begin(), gaps.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        QStringList shown;
        for (qsizetype i = 0; i < gaps.size() && i < count; ++i)
            shown << gaps.at(i).second;
        return shown.join(QStringLiteral("; "));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_timer && event->type() == QEvent::Timer &&
            static_cast<QTimerEvent *>(event)->timerId() == m_timer->timerId())
            onTickComing();
        return false;
    }

private:
    // Before the walk of the next tick: who asked since the last one.
    void onTickComing()
    {
        const QList<bool> due = dueNow();
        const QList<quint64> writtenNow = written();
        for (qsizetype i = 0; i < m_controls.size(); ++i) {
            if (!m_controls.at(i))
                continue;
            const QString block = m_controls.at(i)->getNode()->getLabel();
            if (m_due.at(i) && !due.at(i)) {
                // Asked on the last tick (or while that tick's turns were served).
                const int askTick = m_ticks - 1;
                m_askedOnTick[block].append(m_ticks);
                m_turns.append({block, m_controls.at(i)->getPollingDevice(), m_dueSince.at(i), askTick});
                m_lastAsked[i] = askTick;
            } else if (!m_due.at(i) && due.at(i)) {
                m_dueSince[i] = m_ticks;
                m_writtenAtDue[i] = writtenNow.at(i);
                if (m_lastAsked.at(i) >= 0) {
                    m_countdownList.append({block, m_lastAsked.at(i), m_ticks});
                }
            } else if (due.at(i)) {
                m_mostWhileDue = std::max(m_mostWhileDue, writtenNow.at(i) - m_writtenAtDue.at(i));
                if (m_idleAtTick.at(i) && isIdle(i, due) && writtenNow.at(i) == m_writtenAtTick.at(i))
                    m_leftIdle << QStringLiteral(
                                      "%1 due on ticks %2 and %3, its device idle and handed nothing")
                                      .arg(block)
                                      .arg(m_ticks - 1)
                                      .arg(m_ticks);
            }
            m_idleAtTick[i] = isIdle(i, due);
        }
        m_writtenAtTick = writtenNow;
        m_due = due;
        ++m_ticks;
    }

    // Whether control i is due while its device is online and its transport
    // holds nothing the walk handed it. (A device not yet connected is not
    // asked: its controls wait for it.)
    bool isIdle(qsizetype i, const QList<bool> &due) const
    {
        PProtocol *device = m_controls.at(i) ? m_controls.at(i)->getPollingDevice() : nullptr;
        return due.at(i) && device && device->getInterfaceStatus() && !device->hasQueuedMessages();
    }

    // The queries each control's device has been handed so far.
    QList<quint64> written() const
    {
        QList<quint64> counts;
        for (const QPointer<CControl> &control : m_controls) {
            PProtocol *device = control ? control->getPollingDevice() : nullptr;
            counts << (device ? device->getMessagesWritten() : 0);
        }
        return counts;
    }

    QList<bool> dueNow() const
    {
        QList<bool> due;
        for (const QPointer<CControl> &control : m_controls)
            due << (control && control->getTransform() && control->getTransform()->mayPollOnNextCheck());
        return due;
    }

    void collect(CControl *control)
    {
        if (auto *composite = qobject_cast<CComposite *>(control)) {
            for (int i = 0; i < composite->getCount(); ++i)
                collect(composite->getControl(i));
        } else if (control && control->getTransform() && control->getNode()) {
            m_controls.append(control);
        }
    }

    struct Turn
    {
        QString block;
        const PProtocol *device;
        int dueTick; // -1: due before the first tick
        int askTick;
    };
    struct Countdown
    {
        QString block;
        int askTick;
        int dueTick;
    };

    QPointer<QTimer> m_timer;
    QList<QPointer<CControl>> m_controls;
    QList<bool> m_due;
    QList<int> m_dueSince;          // by control
    QList<quint64> m_writtenAtDue;  // by control
    QList<int> m_lastAsked;         // by control; -1: not seen asking yet
    QList<quint64> m_writtenAtTick; // by control, at the last tick
    QList<bool> m_idleAtTick;       // by control: due, its device's queue empty at the last tick
    QStringList m_leftIdle;
    int m_ticks = 0;
    quint64 m_mostWhileDue = 0;
    QList<Turn> m_turns;
    QList<Countdown> m_countdownList;
    QHash<QString, QList<int>> m_askedOnTick; // by block
};

} // namespace

class TestPollingCadence : public QObject
{
    Q_OBJECT

private:
    CCanvas m_canvas;
    QTemporaryDir m_work;

    // The model with the generated page open and online, as the main window
    // brings it up.
    std::unique_ptr<MModel> openOnline(InterfaceStandIn &standIn, const QByteArray &page,
                                       const SimulatorProgram &sim)
    {
        return openOnline(standIn, page, sim.ports());
    }

    // The same on processors of several simulator programs, in device order.
    std::unique_ptr<MModel> openOnline(InterfaceStandIn &standIn, const QByteArray &page,
                                       const QList<quint16> &ports)
    {
        BenchPanelGenerator generator(int(page.size()), int(ports.size()));
        generator.setPage(page);
        generator.setPorts(ports);
        const QString archive = m_work.filePath(QStringLiteral("Page.cpz"));
        if (!generator.write(archive, m_work.filePath(QStringLiteral("sources")))) {
            qWarning() << generator.error();
            return nullptr;
        }
        auto model = std::make_unique<MModel>();
        model->setCanvas(&m_canvas);
        model->setInterfaceObject(&standIn);
        model->initModel();
        model->openPanel(archive);
        model->setOnline(true);
        model->loadInterfaces();
        model->loadControlState();
        return model;
    }

    void closeModel(std::unique_ptr<MModel> &model)
    {
        model->setOnline(false);
        model.reset();
        m_canvas.setModel(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // How close consecutive queries to one device came on the wire, shown
    // only. The walk hands a device one query a walk step at most, which
    // tst_CComposite judges on the walk's own clock; here the stamps are the
    // simulator's, a process of its own that a loaded machine may let read
    // two queries at once, so they tell the machine's pace, not the walk's.
    // A query the transport sent again (the same control's again, sooner than
    // the walk comes round to it) is left out: the next one goes out on the
    // transport's reply limit, not on the walk's step.
    static void showQuerySpacing(const SimulatorProgram &sim)
    {
        struct Last
        {
            double ms;
            QString block;
            bool sentAgain;
        };
        // A control's own next turn comes no sooner.
        const double turnMs = 4.0 * MPollingCadence::IntervalMs;
        QHash<QString, Last> last; // by device address
        double closest = 1e9;
        int sentAgain = 0;
        for (const SimulatorProgram::Query &query : sim.queries()) {
            const double ms = query.us / 1000.0;
            bool again = false;
            if (const auto it = last.constFind(query.address); it != last.cend()) {
                again = it->block == query.block && ms - it->ms < turnMs;
                if (!it->sentAgain)
                    closest = std::min(closest, ms - it->ms);
            }
            sentAgain += again ? 1 : 0;
            last.insert(query.address, {ms, query.block, again});
        }
        qDebug() << "closest queries" << closest << "ms apart," << sim.queries().size() << "queries,"
                 << sentAgain << "sent again";
    }

    // The walk's own choices, whatever pace the machine gave: each control
    // fell due `everyTicks` ticks after it asked (at least `leastCountdowns`
    // such countdowns seen), then waited for each other control of its
    // device once at most (`perDevice` controls a device), in the order they
    // fell due, and no device was left idle for a tick while one of its
    // controls was due.
    static void verifyTurnsTaken(const WalkTurnRecorder &walk, int perDevice, int leastCountdowns,
                                 int everyTicks = 4)
    {
        QVERIFY2(walk.countdowns() >= leastCountdowns,
                 qPrintable(QStringLiteral("%1 countdowns seen").arg(walk.countdowns())));
        const QStringList wrong = walk.countdownsOtherThan(everyTicks);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 of %2 countdowns did not last %3 ticks: %4")
                                                 .arg(wrong.size())
                                                 .arg(walk.countdowns())
                                                 .arg(everyTicks)
                                                 .arg(wrong.mid(0, 5).join(QStringLiteral("; ")))));
        QVERIFY2(walk.mostQueriesWhileDue() < quint64(perDevice),
                 qPrintable(QStringLiteral("a control stayed due while its device was handed %1 queries")
                                .arg(walk.mostQueriesWhileDue())));
        const QStringList jumped = walk.turnsOutOfOrder();
        QVERIFY2(jumped.isEmpty(), qPrintable(QStringLiteral("%1 turns out of order: %2")
                                                  .arg(jumped.size())
                                                  .arg(jumped.mid(0, 5).join(QStringLiteral("; ")))));
        const QStringList idle = walk.devicesLeftIdle();
        QVERIFY2(idle.isEmpty(), qPrintable(QStringLiteral("%1 times a device was left idle: %2")
                                                .arg(idle.size())
                                                .arg(idle.mid(0, 5).join(QStringLiteral("; ")))));
    }

private slots:
    void initTestCase()
    {
        // Each control of a model without a window says it has no window to
        // be shown in: thousands of lines that would crowd out the test's
        // own (Qt Test stops printing after its maximum).
        QLoggingCategory::setFilterRules(QStringLiteral("vantor.widgets.debug=false"));
        QVERIFY(m_work.isValid());
        DemoOnSimulator::allowAbsentDevices();
    }

    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    // One fader (the page's first bound control) among labels: asked on
    // every fourth polling tick of the walk, however many labels it passes.
    void controlBesideLabels_data()
    {
        QTest::addColumn<int>("labels");
        QTest::newRow("alone") << 0;
        QTest::newRow("beside 500 labels") << 500;
        QTest::newRow("beside 2000 labels") << 2000;
        QTest::newRow("beside 5000 labels") << 5000;
    }

    void controlBesideLabels()
    {
        QFETCH(int, labels);
        SimulatorProgram sim;
        QVERIFY(sim.start(1));
        const QByteArray page = QByteArray(labels / 2, 'L') + 'F' + QByteArray(labels - labels / 2, 'L');
        InterfaceStandIn standIn;
        auto model = openOnline(standIn, page, sim);
        QVERIFY(model);
        QCOMPARE(model->getCurrentPanel()->getActiveCount(), 1);
        const WalkTurnRecorder walk(*model, model->getPollingTimer());
        QCOMPARE(walk.controlCount(), 1);

        // Three rounds of the fader's turn.
        const QString fader = QStringLiteral("Gain 1-1");
        QVERIFY(waitFor(sim, [&] { return sim.timesOf(fader).size() >= 4; }));
        // The pace the machine gave, shown only: a loaded machine delays the ticks.
        const QList<double> times = sim.timesOf(fader).mid(0, 4);
        const double cadence = (times.last() - times.first()) / (times.size() - 1);
        qDebug() << "asked every" << cadence << "ms beside" << labels << "labels, on ticks"
                 << walk.latest(fader);
        // Judged on the walk's ticks: each turn four ticks after the last
        // (a walk that spreads the labels over several ticks lengthens it).
        verifyTurnsTaken(walk, 1, 4 - 2);
        showQuerySpacing(sim);
        closeModel(model);
    }

    // A page of polled controls spread over four processors: one transport
    // without subscriptions sends a query per dispatch tick (10 ms) at most,
    // and a control whose device still holds a query waits its turn. Each
    // fader falls due four ticks after it asked and then waits for the other
    // faders of its device once at most, in the order they fell due: on an
    // idle machine its queries lie within 2.5 s (ten ticks). How long the
    // devices take for a round is their pace, which a loaded machine slows:
    // it is shown, not judged; the walk's choices are judged on its own ticks
    // and in counted queries, and no device is left idle while one of its
    // faders is due.
    void pageOfPolledControls()
    {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers make every step on the GUI thread several times
        // slower: 300 queries alone take longer than a round may.
        const int faders = 200;
#else
        const int faders = 300;
#endif
        const int devices = 4;
        const int perDevice = faders / devices; // the generator deals the faders out in turn
        const int everyTicks = 4;               // the faders' poll interval
        SimulatorProgram sim;
        QVERIFY(sim.start(devices));
        InterfaceStandIn standIn;
        auto model = openOnline(standIn, QByteArray(faders, 'F'), sim);
        QVERIFY(model);
        QCOMPARE(model->getCurrentPanel()->getActiveCount(), faders);
        const TickRecorder ticks(model->getPollingTimer());
        const WalkTurnRecorder walk(*model, model->getPollingTimer());
        QCOMPARE(walk.controlCount(), faders);

        // Two rounds of every fader's turn. One still due after its device
        // took three rounds of queries is left out.
        const quint64 leftOut = 3 * perDevice;
        waitFor(
            {&sim},
            [&] {
                return sim.blocksAskedAtLeast(3) == faders || walk.mostQueriesWhileDue() > leftOut ||
                       !walk.devicesLeftIdle().isEmpty();
            },
            60000);
        QVERIFY2(
            sim.blocksAskedAtLeast(3) == faders,
            qPrintable(QStringLiteral("after %1 ticks, %2 of %3 faders asked 3 times; a fader stayed due "
                                      "while its device was handed %4 queries; %5")
                           .arg(walk.ticks())
                           .arg(sim.blocksAskedAtLeast(3))
                           .arg(faders)
                           .arg(walk.mostQueriesWhileDue())
                           .arg(walk.devicesLeftIdle().mid(0, 5).join(QStringLiteral("; ")))));
        double longest = 0;
        int longestTicks = 0;
        for (const QString &block : sim.blocks()) {
            const QList<double> times = sim.timesOf(block);
            for (qsizetype i = 1; i < times.size(); ++i) {
                longest = std::max(longest, times.at(i) - times.at(i - 1));
                longestTicks = std::max(longestTicks, ticks.ticksBetween(times.at(i - 1), times.at(i)));
            }
        }
        qDebug() << "longest between two queries of one fader:" << longest << "ms," << longestTicks
                 << "ticks;" << walk.countdowns() << "countdowns seen; at most" << walk.mostQueriesWhileDue()
                 << "queries handed while one waited";
        // Counted from each fader's second query on.
        verifyTurnsTaken(walk, perDevice, faders * (3 - 2), everyTicks);
        showQuerySpacing(sim);
        closeModel(model);
    }

    // Fifty faders on one processor that answers at once: a round of their
    // queries takes longer than a tick (the transport sends one query per
    // dispatch tick), yet the ticks that come while queries wait are not
    // lost: each fader's countdown runs on every tick, so it falls due four
    // ticks after it asked, and the faders take their turns in the order in
    // which they fell due, so that none waits for another twice. How long a
    // due fader waits for its turn is the device's pace, which a loaded
    // machine slows: it is not judged here.
    void longRoundKeepsEveryTick()
    {
        const int faders = 50;
        const int everyTicks = 4; // the faders' poll interval
        SimulatorProgram sim;
        QVERIFY(sim.start(1));
        InterfaceStandIn standIn;
        auto model = openOnline(standIn, QByteArray(faders, 'F'), sim);
        QVERIFY(model);
        const WalkTurnRecorder walk(*model, model->getPollingTimer());
        QCOMPARE(walk.controlCount(), faders);
        // In its turn a fader waits for every other one once at most: one
        // still due after its device took three rounds of queries is left out.
        const quint64 leftOut = 3 * faders;
        waitFor(
            {&sim},
            [&] {
                return sim.blocksAskedAtLeast(6) == faders || walk.mostQueriesWhileDue() > leftOut ||
                       !walk.devicesLeftIdle().isEmpty();
            },
            60000);
        QVERIFY2(
            sim.blocksAskedAtLeast(6) == faders,
            qPrintable(QStringLiteral("after %1 ticks, faders asked fewer than 6 times: %2; a fader stayed "
                                      "due while its device was handed %3 queries; %4")
                           .arg(walk.ticks())
                           .arg(askedTooSeldom(sim, QStringLiteral("Gain 1-"), faders, 6))
                           .arg(walk.mostQueriesWhileDue())
                           .arg(walk.devicesLeftIdle().mid(0, 5).join(QStringLiteral("; ")))));
        const QList<double> apart = walk.ticksApart();
        QVERIFY(!apart.isEmpty());
        qDebug().noquote() << QStringLiteral(
                                  "%1 faders on one processor asked every %2 ticks (median), %3 on "
                                  "average, %4 at most; %5 countdowns seen; at most %6 queries handed while "
                                  "one waited")
                                  .arg(faders)
                                  .arg(median(apart))
                                  .arg(mean(apart))
                                  .arg(*std::max_element(apart.cbegin(), apart.cend()))
                                  .arg(walk.countdowns())
                                  .arg(walk.mostQueriesWhileDue());
        // Counted from each fader's second query on.
        verifyTurnsTaken(walk, faders, faders * (6 - 2), everyTicks);
        showQuerySpacing(sim);
        closeModel(model);
    }

    // Two processors, the second answering 150 ms late (within its reply
    // limit, so nothing is sent again): the slow one holds up only its own
    // faders. Every fader falls due four ticks after it asked and waits for
    // the other faders of its own device once at most, and neither device
    // is left idle for a tick while one of its faders is due: the first
    // one's faders keep their cadence (a turn every fourth tick on an idle
    // machine) and the slow one is asked as fast as it answers. No transport
    // queue fills up (a warning would fail the test).
    void slowDeviceHoldsUpOnlyItsOwnControls()
    {
        const int perDevice = 12; // the generator deals the faders out in turn
        const int answerMs = 150;
        const QByteArray page(2 * perDevice, 'F');
        const QString healthy = QStringLiteral("Gain 1-");
        const QString late = QStringLiteral("Gain 2-");
        InterfaceStandIn standIn;

        SimulatorProgram first, slow;
        QVERIFY(first.start(1, 0));
        QVERIFY(slow.start(1, 1, {QStringLiteral("--fault"), QStringLiteral("slow:%1").arg(answerMs)}));
        auto model = openOnline(standIn, page, first.ports() + slow.ports());
        QVERIFY(model);
        const TickRecorder ticks(model->getPollingTimer());
        const WalkTurnRecorder walk(*model, model->getPollingTimer());
        QCOMPARE(walk.controlCount(), 2 * perDevice);
        // One still due after its device took three rounds of queries is left out.
        const quint64 leftOut = 3 * perDevice;
        const auto done = [&] {
            return first.blocksAskedAtLeast(6) == perDevice && slow.blocksAskedAtLeast(4) == perDevice;
        };
        waitFor(
            {&first, &slow},
            [&] {
                return done() || walk.mostQueriesWhileDue() > leftOut || !walk.devicesLeftIdle().isEmpty();
            },
            120000);
        QVERIFY2(done(), qPrintable(QStringLiteral("after %1 ticks, asked too seldom: %2; %3; a fader stayed "
                                                   "due while its device was handed %4 queries; %5")
                                        .arg(walk.ticks())
                                        .arg(askedTooSeldom(first, healthy, perDevice, 6),
                                             askedTooSeldom(slow, late, perDevice, 4))
                                        .arg(walk.mostQueriesWhileDue())
                                        .arg(walk.devicesLeftIdle().mid(0, 5).join(QStringLiteral("; ")))));
        for (const QString &block : first.blocks())
            QVERIFY(block.startsWith(healthy));
        for (const QString &block : slow.blocks())
            QVERIFY(block.startsWith(late));

        // The pace the machine gave, shown only.
        const QList<double> beside = walk.ticksApart(healthy);
        QVERIFY(!beside.isEmpty());
        double start = -1;
        for (const SimulatorProgram::Query &query : slow.queries())
            start = start < 0 ? query.us / 1000.0 : std::min(start, query.us / 1000.0);
        int longest = 0;
        for (const QString &block : slow.blocks()) {
            const QList<double> asked = slow.timesOf(block);
            longest = std::max(longest, ticks.ticksBetween(start, asked.first()));
            for (const double apart : ticks.ticksApart(asked))
                longest = std::max(longest, int(apart));
        }
        qDebug().noquote() << QStringLiteral(
                                  "the healthy processor's faders were asked every %1 ticks (median), %2 on "
                                  "average; each fader of the slow one within %3 ticks; furthest apart: %4")
                                  .arg(median(beside))
                                  .arg(mean(beside))
                                  .arg(longest)
                                  .arg(walk.latest(healthy));

        // Counted from each fader's second query on.
        verifyTurnsTaken(walk, perDevice, perDevice * (6 - 2) + perDevice * (4 - 2));
        showQuerySpacing(first);
        showQuerySpacing(slow);
        closeModel(model);
    }

    // A page over the limit on controls of a panel file is refused, with the limit
    // in the message; nothing of it opens.
    void pageOverTheLimitIsRefused()
    {
        AllowedWarnings allowed(QStringLiteral("^Fatal error on line "));
        allowed.allow(QStringLiteral("^Could not read "));
        allowed.allow(QStringLiteral("^The control panel \".*\" could not be opened: "));
        // 33,000 labels, written tersely so that the file stays under its size limit.
        QByteArray text = "<VKD><Scenes><Scene name=\"Main\"><Panels><Panel name=\"Labels\"><Controls>\n";
        for (int i = 1; i <= 33000; ++i)
            text += "<Control name=\"L" + QByteArray::number(i) + "\" type=\"Label\"><id>" +
                    QByteArray::number(i) + "</id></Control>\n";
        text += "</Controls></Panel></Panels></Scene></Scenes></VKD>\n";
        const QString path = m_work.filePath(QStringLiteral("Labels.cpf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();

        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("could not be opened"));
        InterfaceStandIn standIn;
        auto model = std::make_unique<MModel>();
        model->setCanvas(&m_canvas);
        model->setInterfaceObject(&standIn);
        model->initModel();
        model->openPanel(path);
        const QString limit = QStringLiteral("more than %1 controls").arg(XPanelCounter::MaxControls);
        QVERIFY2(model->getOpenError().contains(limit), qPrintable(model->getOpenError()));
        QVERIFY2(boxes.texts().value(0).contains(limit), qPrintable(boxes.texts().value(0)));
        QCOMPARE(model->getRootControl()->getCount(), 0);
        closeModel(model);
    }
};

VANTOR_TEST_MAIN(TestPollingCadence)
#include "tst_PollingCadence.moc"
