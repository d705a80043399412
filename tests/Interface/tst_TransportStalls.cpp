#include "Interface/ITcpClient.h"
#include "Interface/ITcpClientThread.h"
#include "Interface/IUDPClient.h"
#include "Interface/IUDPClientThread.h"

#include "DeviceSimulator.h"
#include "EventMarkers.h"
#include "NeverAcceptingListener.h"
#include "Patience.h"
#include "RecordingProtocol.h"
#include "TestEnvironment.h"
#include "ThreadCpuTimer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int Devices = 20;
// The longest the GUI thread may wait in one turn of its loop: a single
// blocking connect or close of old (100 ms, 500 ms) in one device goes far
// beyond it. A busy machine adds waits too, though not for a processor
// (those are left out): a lock held by a thread that waits for one, some
// tens of milliseconds now and then. A blocking call waits in every round,
// such a machine seldom twice in a row: a round over the bound is measured
// again, and only a wait in every round fails.
constexpr qint64 StallLimitMs = 50;
constexpr int StallRounds = 3;
// The most processor time the thread may spend in one turn: opening 40
// devices in a row is 15 to 75 ms of work in the sanitizer build on a busy
// machine; work that grew badly with the devices takes many times that.
const qint64 WorkLimitMs = patience(250);
// The reconnect period of the transports to switched-off devices: the real
// path (1.5 s in the application), with rounds of retries coming sooner.
constexpr int RetryMs = 300;

// Watches the GUI thread with a 5 ms timer. For each tick it notes how late
// it came, how much of that the thread spent waiting (neither running nor
// ready to run, from the scheduler's statistics and the thread's CPU time),
// which is what a blocking call costs, and how much processor time it used.
// A busy machine (the thread ready but without a processor) shows in the
// lateness but in neither of the others; the sanitizers' slower work only
// in the processor time.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_Timer.setTimerType(Qt::PreciseTimer);
        m_Timer.setInterval(int(IntervalMs));
        connect(&m_Timer, &QTimer::timeout, this, &StallWatch::tick);
        m_Clock.start();
        m_nLastQueued = queuedNs();
        m_nLastCpu = cpuNs();
        m_Timer.start();
    }

    qint64 worstWaitMs() const { return m_nWorstWait; }
    int ticks() const { return m_nTicks; }
    qint64 worstWorkMs() const { return m_nWorstWork; }

    QString report() const
    {
        return QStringLiteral(
                   "worst wait %1 ms, worst work %2 ms, worst lateness %3 ms (%4 ms with the waits "
                   "for a processor)")
            .arg(m_nWorstWait)
            .arg(m_nWorstWork)
            .arg(m_nWorstLateness)
            .arg(m_nWorstRaw);
    }

private:
    static constexpr qint64 IntervalMs = 5;

    static qint64 queuedNs() { return ThreadCpuTimer::queuedNs(); }
    static qint64 cpuNs() { return ThreadCpuTimer::cpuNs(); }

    void tick()
    {
        const qint64 now = m_Clock.elapsed();
        const qint64 queued = queuedNs();
        const qint64 cpu = cpuNs();
        if (m_nLast >= 0) {
            const qint64 raw = now - m_nLast - IntervalMs;
            const qint64 lateness = raw - (queued - m_nLastQueued) / 1000000;
            m_nWorstRaw = qMax(m_nWorstRaw, raw);
            m_nWorstLateness = qMax(m_nWorstLateness, lateness);
            const qint64 work = (cpu - m_nLastCpu) / 1000000;
            m_nWorstWait = qMax(m_nWorstWait, lateness - work);
            m_nWorstWork = qMax(m_nWorstWork, work);
        }
        m_nLast = now;
        ++m_nTicks;
        m_nLastQueued = queued;
        m_nLastCpu = cpu;
    }

    QTimer m_Timer;
    QElapsedTimer m_Clock;
    qint64 m_nLast = -1;
    int m_nTicks = 0;
    qint64 m_nLastQueued = 0;
    qint64 m_nLastCpu = 0;
    qint64 m_nWorstRaw = 0;
    qint64 m_nWorstLateness = 0;
    qint64 m_nWorstWait = 0;
    qint64 m_nWorstWork = 0;
};

// The watch has measured a few ticks from now on: the GUI thread went round
// its loop at least that often.
void waitForTicks(const StallWatch &watch, int ticks = 3)
{
    const int until = watch.ticks() + ticks;
    QTRY_VERIFY_WITH_TIMEOUT(watch.ticks() >= until, patience());
}

// Sockets of closed connections that still send what they hold, in the
// background, under the application object.
qsizetype lingeringSockets()
{
    return QCoreApplication::instance()
        ->findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly)
        .size();
}

// Runs a round (which watches the GUI thread and leaves the watch's verdict)
// until one keeps the thread from waiting, StallRounds at most: a blocking
// connect or close of old fails every round (see StallLimitMs). Work that
// grew badly with the devices fails the first round it shows in.
void verifyNoStall(const std::function<void(std::unique_ptr<StallWatch> &)> &round)
{
    QStringList reports;
    for (int i = 0; i < StallRounds; ++i) {
        std::unique_ptr<StallWatch> watch;
        round(watch);
        if (QTest::currentTestFailed() || !watch)
            return;
        qInfo().noquote() << watch->report();
        reports << watch->report();
        QVERIFY2(watch->worstWorkMs() < WorkLimitMs, qPrintable(watch->report()));
        if (watch->worstWaitMs() < StallLimitMs)
            return;
    }
    QFAIL(qPrintable(QStringLiteral("the GUI thread waited %1 ms or more in every round: %2")
                         .arg(StallLimitMs)
                         .arg(reports.join(QStringLiteral("; ")))));
}

// One TCP transport with the protocol it serves.
struct TcpDevice
{
    RecordingProtocol protocol;
    ITcpClient client;

    explicit TcpDevice(quint16 port)
    {
        client.setProtocol(&protocol);
        client.setAddress(QHostAddress(QHostAddress::LocalHost));
        client.setPort(port);
    }

    void write(const QByteArray &bytes, WaitType type, const char *key = "", int timeout = 200)
    {
        client.writeData(bytes.constData(), uint(bytes.size()), type, key, timeout);
    }
};

using TcpDevices = std::vector<std::unique_ptr<TcpDevice>>;
} // namespace

class TestTransportStalls : public QObject
{
    Q_OBJECT

private:
    // Devices that are switched off and devices that never answer are
    // opened, retried, queried and closed.
    static void switchedOffAndSilentRound(std::unique_ptr<StallWatch> &watch)
    {
        // One listener with a full backlog drops the SYNs of every transport
        // alike, each attempt hanging on its own; filling a backlog takes a
        // wait of its own, so the switched-off devices share it.
        NeverAcceptingListener switchedOff;
        QVERIFY(switchedOff.start(NeverAcceptingListener::FullBacklog));
        std::vector<std::unique_ptr<DeviceSimulator>> silent;
        TcpDevices toSwitchedOff;
        TcpDevices toSilent;
        for (int i = 0; i < Devices; ++i) {
            toSwitchedOff.push_back(std::make_unique<TcpDevice>(switchedOff.port()));
            toSwitchedOff.back()->client.setRetryInterval(RetryMs);
            silent.push_back(std::make_unique<DeviceSimulator>());
            QVERIFY(silent.back()->start());
            silent.back()->setFault(SimFault::Silent);
            toSilent.push_back(std::make_unique<TcpDevice>(silent.back()->tcpPort()));
        }

        // Each transport starts its worker thread when it is made; that is
        // not what is measured.
        for (int i = 0; i < Devices; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(toSwitchedOff.at(i)->client.getWorker()->eventDispatcher(), patience());
            QTRY_VERIFY_WITH_TIMEOUT(toSilent.at(i)->client.getWorker()->eventDispatcher(), patience());
        }
        watch = std::make_unique<StallWatch>();
        waitForTicks(*watch);
        const qsizetype lingeringBefore = lingeringSockets();
        // Each switched-off device logs its first failed connect, and no more.
        for (int i = 0; i < Devices; ++i)
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Socket error \\d+ "));
        for (int i = 0; i < Devices; ++i) {
            QVERIFY(!toSwitchedOff.at(i)->client.open());
            toSilent.at(i)->client.open();
        }
        for (auto &device : toSilent)
            device->write("GA\"Mixer 1\">3\r", WaitForResponse, "GA\"Mixer 1\">3=");

        // Each open gives up after the connect timeout and reconnecting
        // begins; two rounds of retries follow.
        for (auto &device : toSwitchedOff) {
            QTRY_COMPARE_WITH_TIMEOUT(device->client.getConnectionState(), int(ITcpClient::Reconnecting),
                                      patience());
            QVERIFY(device->client.isRetryTimerActive());
        }
        // Each marker comes after a round of the running retry timers.
        for (int round = 0; round < 2; ++round)
            QVERIFY(waitPastTimersDueWithin(RetryMs));
        for (int i = 0; i < Devices; ++i) {
            QVERIFY(!toSwitchedOff.at(i)->client.getStatus());
            QVERIFY(toSwitchedOff.at(i)->client.isRetryTimerActive());
            QVERIFY(toSilent.at(i)->client.isOnline());
            // Sent, then sent twice more after its time-outs.
            QTRY_COMPARE_WITH_TIMEOUT(silent.at(i)->log().count("GA\"Mixer 1\">3"), 3, patience());
        }

        for (int i = 0; i < Devices; ++i) {
            QVERIFY(toSwitchedOff.at(i)->client.close());
            QVERIFY(toSilent.at(i)->client.close());
        }
        // The watch sees the closes through to their end in the background.
        QTRY_COMPARE_WITH_TIMEOUT(lingeringSockets(), lingeringBefore, patience());
        waitForTicks(*watch);
    }

    // Connections whose devices read nothing are closed with more than their
    // buffers hold.
    static void closingBusyRound(std::unique_ptr<StallWatch> &watch)
    {
        std::vector<std::unique_ptr<NeverAcceptingListener>> deaf;
        TcpDevices devices;
        for (int i = 0; i < Devices; ++i) {
            deaf.push_back(std::make_unique<NeverAcceptingListener>());
            QVERIFY(deaf.back()->start(NeverAcceptingListener::Room));
            devices.push_back(std::make_unique<TcpDevice>(deaf.back()->port()));
            QVERIFY(devices.back()->client.open());
        }
        // More than the system buffers of a connection hold.
        const QByteArray bulk(6 * 1024 * 1024, 'x');
        for (auto &device : devices)
            device->write(bulk, SendImmediate);

        watch = std::make_unique<StallWatch>();
        waitForTicks(*watch);
        const qsizetype lingeringBefore = lingeringSockets();
        QSignalSpy offline(&devices.front()->client, &IInterface::interfaceStateChanged);
        for (auto &device : devices)
            QVERIFY(device->client.close());
        QCOMPARE(offline.count(), 1);
        QCOMPARE(offline.at(0).at(0).toBool(), false);
        // Every connection lingers until its grace ends (nobody reads what
        // it holds); the watch sees that through.
        QCOMPARE(lingeringSockets(), lingeringBefore + Devices);
        QTRY_COMPARE_WITH_TIMEOUT(lingeringSockets(), lingeringBefore, patience());
        waitForTicks(*watch);
    }

private slots:
    // Every step of a transport is traced at debug level; the test log
    // writing thousands of those lines is not what is measured here. (The
    // "default" rule covers transport code that still logs uncategorised.)
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("vantor.interface.debug=false")); }

    // Devices that are switched off and devices that never answer are
    // opened, retried, queried and closed; the GUI thread keeps its pace.
    void unreachableAndSilentDevicesNeverHoldTheGuiThread()
    {
        verifyNoStall([](std::unique_ptr<StallWatch> &watch) { switchedOffAndSilentRound(watch); });
    }

    // Closing lets each connection send what it still holds, in the
    // background: closing many connections to devices that do not read
    // holds nothing up.
    void closingBusyConnectionsNeverHoldsTheGuiThread()
    {
        verifyNoStall([](std::unique_ptr<StallWatch> &watch) { closingBusyRound(watch); });
    }

    // A connected device that is not talked to costs no dispatch steps; a
    // message wakes the worker and it goes back to sleep when it is done.
    void idleDispatchSleeps()
    {
        DeviceSimulator sim;
        QVERIFY(sim.start());
        sim.processor().setValue("GA\"Mixer 1\">3", "-10.5");
        sim.array().setValue("STATUS 1 1", "7");
        // Unanswered, so that no late answer waits in a queue.
        sim.setFault(SimFault::Silent);
        TcpDevices tcp;
        std::vector<std::unique_ptr<RecordingProtocol>> udpProtocols;
        std::vector<std::unique_ptr<IUDPClient>> udp;
        for (int i = 0; i < Devices; ++i) {
            tcp.push_back(std::make_unique<TcpDevice>(sim.tcpPort()));
            QVERIFY(tcp.back()->client.open());
            udpProtocols.push_back(std::make_unique<RecordingProtocol>());
            udp.push_back(std::make_unique<IUDPClient>());
            udp.back()->setProtocol(udpProtocols.back().get());
            udp.back()->setAddress(QHostAddress(QHostAddress::LocalHost));
            udp.back()->setPort(sim.udpPort());
            QVERIFY(udp.back()->open());
            // Written at once, it starts the worker with nothing queued.
            QCOMPARE(udp.back()->writeData("REBOOT\r", 7, SendImmediate, "REBOOT", 200), 7);
        }

        QList<int> tcpSteps;
        QList<int> udpSteps;
        for (int i = 0; i < Devices; ++i) {
            tcpSteps << tcp.at(i)->client.getWorker()->getDispatchStepCount();
            udpSteps << udp.at(i)->getWorker()->getDispatchStepCount();
        }
        // The workers' timers run in this thread (they belong to the worker
        // objects, which live here); the longest is the reply time-out the
        // writes give. Once every one of them has had its turn, a worker that
        // is still asleep was never woken.
        QCOMPARE(tcp.front()->client.getWorker()->thread(), QThread::currentThread());
        QCOMPARE(udp.front()->getWorker()->thread(), QThread::currentThread());
        QVERIFY(waitPastTimersDueWithin(qMax(200, ITcpClientThread::DispatchIntervalMs)));
        for (int i = 0; i < Devices; ++i) {
            QVERIFY(tcp.at(i)->client.isOnline());
            QVERIFY(udp.at(i)->getWorker()->isMessageProcessingActive());
            QCOMPARE(tcp.at(i)->client.getWorker()->getDispatchStepCount(), tcpSteps.at(i));
            QCOMPARE(udp.at(i)->getWorker()->getDispatchStepCount(), udpSteps.at(i));
            QVERIFY(!tcp.at(i)->client.getWorker()->isTicking());
            QVERIFY(!udp.at(i)->getWorker()->isTicking());
        }

        // A query wakes each worker; answered, it sleeps again.
        QCOMPARE(sim.log().count("REBOOT"), Devices);
        sim.clearFaults();
        for (int i = 0; i < Devices; ++i) {
            tcp.at(i)->write("GA\"Mixer 1\">3\r", WaitForResponse, "GA\"Mixer 1\">3=");
            udp.at(i)->writeData("STATUS 1 1\r", 11, WaitForResponse, "STATUS 1 1", 200);
        }
        for (int i = 0; i < Devices; ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(tcp.at(i)->protocol.replies(),
                                      QList<QByteArray>{"GA\"Mixer 1\">3=-10.5"}, patience());
            QTRY_COMPARE_WITH_TIMEOUT(udpProtocols.at(i)->replies(), QList<QByteArray>{"STATUS 1 1 7"},
                                      patience());
            QTRY_VERIFY_WITH_TIMEOUT(!tcp.at(i)->client.getWorker()->isTicking(), patience());
            QTRY_VERIFY_WITH_TIMEOUT(!udp.at(i)->getWorker()->isTicking(), patience());
        }
        QCOMPARE(sim.log().count("GA\"Mixer 1\">3"), Devices);
        QCOMPARE(sim.log().count("STATUS 1 1"), Devices);
    }
};

VANTOR_TEST_MAIN(TestTransportStalls)
#include "tst_TransportStalls.moc"
