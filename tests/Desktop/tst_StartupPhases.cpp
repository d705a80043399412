// The start-up phases a benchmark runner reads: with the logging category
// "vantor.phases" on, the main window reports design read, panel read, online
// and first frame in that order, stamped on the monotonic clock with the
// processor time used so far; with it off (the default) nothing is reported.

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include "Desktop/Client/MainWindow.h"
#include "Utilities/UPhaseLog.h"
#include "Views/VQmlFrame.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtTest>

#include <atomic>

namespace {
QMutex phaseMutex;
QStringList phaseLines;
QtMessageHandler previousHandler = nullptr;

void collectPhases(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "vantor.phases") {
        QMutexLocker lock(&phaseMutex);
        phaseLines.append(message);
        return;
    }
    previousHandler(type, context, message);
}

QStringList takePhaseLines()
{
    QMutexLocker lock(&phaseMutex);
    return phaseLines;
}

// Counts the frames a window swaps (from the render thread). Made before
// the frame it waits for, it sees that frame after the first-frame mark,
// which was connected earlier.
class FrameCounter
{
public:
    explicit FrameCounter(QQuickWindow *window)
    {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [this] { ++m_frames; }, Qt::DirectConnection);
    }
    int frames() const { return m_frames; }

private:
    std::atomic_int m_frames{0};
};
} // namespace

class TestStartupPhases : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DemoOnSimulator::setUpTestCase();
        QVERIFY(m_sim.start());
        QVERIFY(DemoOnSimulator::installFor(m_sim.tcpPort()));
        previousHandler = qInstallMessageHandler(collectPhases);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(previousHandler);
        QLoggingCategory::setFilterRules(QString());
        DemoOnSimulator::tearDownTestCase();
    }

    void init()
    {
        QMutexLocker lock(&phaseMutex);
        phaseLines.clear();
    }

    void phasesInOrderOnTheMonotonicClock()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("vantor.phases.info=true"));
        const qint64 before = UPhaseLog::monotonicMicroseconds();
        MainWindow window;
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(takePhaseLines().join(' ').contains(QStringLiteral("first-frame")),
                                 patience(60000));
        const qint64 after = UPhaseLog::monotonicMicroseconds();

        const QStringList lines = takePhaseLines();
        QStringList names;
        qint64 previous = before;
        qint64 previousCpu = 0;
        const QRegularExpression format(QStringLiteral("^([a-z-]+) (\\d+) (\\d+)$"));
        for (const QString &line : lines) {
            const QRegularExpressionMatch match = format.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            names.append(match.captured(1));
            const qint64 stamp = match.captured(2).toLongLong();
            QVERIFY2(stamp >= previous && stamp <= after, qPrintable(lines.join(QStringLiteral(", "))));
            previous = stamp;
            // The processor time used so far grows from phase to phase.
            const qint64 cpu = match.captured(3).toLongLong();
            QVERIFY2(cpu > previousCpu, qPrintable(lines.join(QStringLiteral(", "))));
            previousCpu = cpu;
        }
        QCOMPARE(names, QStringList({"design-read", "panel-read", "online", "first-frame"}));

        // Later frames add nothing.
        FrameCounter later(window.getView());
        window.update();
        window.getView()->update();
        QTRY_VERIFY_WITH_TIMEOUT(later.frames() >= 1, patience());
        QCOMPARE(takePhaseLines().size(), 4);
    }

    void silentByDefault()
    {
        QLoggingCategory::setFilterRules(QString());
        MainWindow window;
        // Every phase but the first frame is passed inside the constructor.
        FrameCounter frames(window.getView());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        QTRY_VERIFY_WITH_TIMEOUT(frames.frames() >= 1, patience());
        QCOMPARE(takePhaseLines(), QStringList());
    }

private:
    DeviceSimulator m_sim;
};

VANTOR_TEST_MAIN(TestStartupPhases)
#include "tst_StartupPhases.moc"
