// How often the polling walk asks a device for a control's value, whatever
// else the shown page holds. Pages made by the benchmark's generator are
// opened by the model and polled against the simulator program, which stamps
// every query with the time it came in (its own process, so that the stamps
// do not wait for the application's event loop).

#include "AllowedWarnings.h"
#include "BenchPanelGenerator.h"
#include "Controls/CCanvas.h"
#include "Controls/CComposite.h"
#include "DemoOnSimulator.h"
#include "ExpectedDialogs.h"
#include "InterfaceStandIn.h"
#include "Model/MModel.h"
#include "Patience.h"
#include "TestEnvironment.h"
#include "Xml/XControlHandler.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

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

    bool start(int devices)
    {
        m_process.start(QStringLiteral(VANTOR_BINARY_DIR "/tools/devicesim/vantor-devicesim"),
                        {QStringLiteral("--address"), BenchPanelGenerator::deviceAddress(0),
                         QStringLiteral("--devices"), QString::number(devices), QStringLiteral("--tcp-port"),
                         QStringLiteral("0"), QStringLiteral("--udp-port"), QStringLiteral("0"),
                         QStringLiteral("--no-subscriptions"), QStringLiteral("--quiet"),
                         QStringLiteral("--watch"), QStringLiteral("GA\"")});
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
bool waitFor(SimulatorProgram &sim, const std::function<bool()> &condition)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&sim.process(), &QProcess::readyReadStandardOutput, &loop, [&] {
        if (condition())
            loop.quit();
    });
    deadline.start(patience());
    loop.exec();
    return condition();
}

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
        BenchPanelGenerator generator(int(page.size()), int(sim.ports().size()));
        generator.setPage(page);
        generator.setPorts(sim.ports());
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

    // Consecutive queries to one device lie at least a walk step apart on
    // the wire. (Each transport sends on its own dispatch tick, so queries to
    // two devices may meet closer on the wire than the walk handed them on.)
    static void verifyQueriesSpacedOut(const SimulatorProgram &sim)
    {
        QHash<QString, qint64> lastAt;
        double closest = 1e9;
        qsizetype count = 0;
        for (const SimulatorProgram::Query &query : sim.queries()) {
            if (lastAt.contains(query.address))
                closest = std::min(closest, (query.us - lastAt.value(query.address)) / 1000.0);
            lastAt.insert(query.address, query.us);
            ++count;
        }
        const qsizetype times = count;
        qDebug() << "closest queries" << closest << "ms apart," << times << "queries";
        QVERIFY2(closest >= CComposite::WalkStepMs,
                 qPrintable(QStringLiteral("two queries %1 ms apart").arg(closest)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        DemoOnSimulator::allowAbsentDevices();
    }

    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    // One fader (the page's first bound control) among labels: asked on
    // every fourth polling tick, however many labels the walk passes.
    void controlBesideLabels_data()
    {
        QTest::addColumn<int>("labels");
        QTest::newRow("alone") << 0;
        QTest::newRow("beside 500 labels") << 500;
        QTest::newRow("beside 2000 labels") << 2000;
        QTest::newRow("beside 10000 labels") << 10000;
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

        // Three rounds of the fader's turn.
        const QString fader = QStringLiteral("Gain 1-1");
        QVERIFY(waitFor(sim, [&] { return sim.timesOf(fader).size() >= 4; }));
        const QList<double> times = sim.timesOf(fader).mid(0, 4);
        const double expected = 4.0 * model->getPollingTimer()->interval();
        const double cadence = (times.last() - times.first()) / (times.size() - 1);
        qDebug() << "asked every" << cadence << "ms beside" << labels << "labels";
        QVERIFY2(qAbs(cadence - expected) <= 0.1 * expected,
                 qPrintable(QStringLiteral("asked every %1 ms, not every %2 ms").arg(cadence).arg(expected)));
        verifyQueriesSpacedOut(sim);
        closeModel(model);
    }

    // A page of polled controls: each is asked at least every 2.5 s, the
    // queries a step apart. They are spread over four processors: one
    // transport without subscriptions sends a query per dispatch tick
    // (10 ms) at most, and the walk waits for it.
    void pageOfPolledControls()
    {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers make every step on the GUI thread several times
        // slower: 300 queries alone take longer than a round may.
        const int faders = 200;
#else
        const int faders = 300;
#endif
        SimulatorProgram sim;
        QVERIFY(sim.start(4));
        InterfaceStandIn standIn;
        auto model = openOnline(standIn, QByteArray(faders, 'F'), sim);
        QVERIFY(model);
        QCOMPARE(model->getCurrentPanel()->getActiveCount(), faders);

        // Two rounds of every fader's turn.
        const bool done = waitFor(sim, [&sim] { return sim.blocksAskedAtLeast(3) == faders; });
        QVERIFY(done);
        QSet<QString> blocks;
        for (const SimulatorProgram::Query &query : sim.queries())
            blocks.insert(query.block);
        double longest = 0;
        for (const QString &block : qAsConst(blocks)) {
            const QList<double> times = sim.timesOf(block);
            for (qsizetype i = 1; i < times.size(); ++i)
                longest = std::max(longest, times.at(i) - times.at(i - 1));
        }
        qDebug() << "longest between two queries of one fader:" << longest << "ms";
        QVERIFY2(longest <= 2500, qPrintable(QStringLiteral("a fader waited %1 ms").arg(longest)));
        verifyQueriesSpacedOut(sim);
        closeModel(model);
    }

    // A page over the limit on controls per panel is refused, with the limit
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
        const QString limit =
            QStringLiteral("more than %1 controls").arg(XControlHandler::MaxControlsPerPanel);
        QVERIFY2(model->getOpenError().contains(limit), qPrintable(model->getOpenError()));
        QVERIFY2(boxes.texts().value(0).contains(limit), qPrintable(boxes.texts().value(0)));
        QCOMPARE(model->getRootControl()->getCount(), 0);
        closeModel(model);
    }
};

VANTOR_TEST_MAIN(TestPollingCadence)
#include "tst_PollingCadence.moc"
