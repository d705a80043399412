// The application itself, started four times on one start-up panel: the
// first two starts are killed while they open it, the third does not open it
// and says which file and why, and the fourth opens it again. The file stays
// as it was throughout.

#include "DemoArchiveBuilder.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include "Model/MStartupRecord.h"
#include "Utilities/USettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>

#include <signal.h>

namespace {

const char *const Application = VANTOR_BINARY_DIR "/VantorRemote";

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The starts the record holds as unfinished for the panel, as the running
// application wrote them (read afresh from the store each time).
int unfinishedStarts(const QString &panel)
{
    USettings::open(USettings::Store::Startup)->sync();
    return MStartupRecord::unfinishedStarts(panel);
}

// Polls until the state holds or patience ends; the events between polls
// bring the application's output in.
bool waitFor(const std::function<bool()> &state, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!state()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

} // namespace

class TestStartupBackstop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QString::fromLatin1(Application)), Application);
        // No designs folder is stored beside the application: the panel is
        // looked for in the home folder, which is the test's own.
        QTemporaryDir work;
        m_panel = QDir::homePath() + QStringLiteral("/download.cpn");
        QVERIFY(DemoArchiveBuilder().write(m_panel, work.path()));
        m_bytes = fileBytes(m_panel);
        QVERIFY(!m_bytes.isEmpty());
    }

    void cleanup()
    {
        if (m_app && m_app->state() != QProcess::NotRunning) {
            m_app->kill();
            m_app->waitForFinished(patience());
        }
        m_app.reset();
    }

    void twoStartsKilledWhileOpeningSkipTheThird()
    {
        // Two starts in a row killed after they began to open the panel and
        // before they showed it. A start that got as far as its first frame
        // before the kill landed counts for nothing: try again.
        int killedWhileOpening = 0;
        for (int attempt = 0; attempt < 10 && killedWhileOpening < 2; ++attempt) {
            const int before = unfinishedStarts(m_panel);
            start();
            QVERIFY2(waitFor([&] { return unfinishedStarts(m_panel) == before + 1; }, patience(60000)),
                     qPrintable(output()));
            ::kill(pid_t(m_app->processId()), SIGSTOP);
            const bool stillOpening = unfinishedStarts(m_panel) == before + 1;
            m_app->kill();
            QVERIFY(m_app->waitForFinished(patience()));
            killedWhileOpening = stillOpening ? killedWhileOpening + 1 : 0;
        }
        QCOMPARE(killedWhileOpening, 2);
        QCOMPARE(unfinishedStarts(m_panel), 2);

        // The third start skips the panel, says which file and why, and
        // leaves the file alone; the record starts again.
        start();
        const QString notice =
            QStringLiteral("The control panel \"%1\" could not be opened: the last 2 starts of Vantor Remote "
                           "ended while opening it")
                .arg(QDir::toNativeSeparators(m_panel));
        QVERIFY2(waitFor([&] { return output().contains(notice); }, patience(60000)), qPrintable(output()));
        QVERIFY2(waitFor([&] { return output().contains(QStringLiteral("first-frame")); }, patience(60000)),
                 qPrintable(output()));
        QCOMPARE(unfinishedStarts(m_panel), 0);
        QCOMPARE(fileBytes(m_panel), m_bytes);
        stop();

        // The fourth start opens it again, and shows it.
        start();
        QVERIFY2(waitFor([&] { return output().contains(QStringLiteral("first-frame")); }, patience(60000)),
                 qPrintable(output()));
        QVERIFY2(waitFor([&] { return unfinishedStarts(m_panel) == 0; }, patience()), qPrintable(output()));
        QVERIFY2(!output().contains(QStringLiteral("could not be opened")), qPrintable(output()));
        QVERIFY2(output().contains(QStringLiteral("panel-read")), qPrintable(output()));
        QCOMPARE(fileBytes(m_panel), m_bytes);
        stop();
    }

    // With a settings folder that cannot be written (a file stands in its
    // place, which no process writes into, whoever it runs as), the start
    // records nothing, says so once in its log, and opens the panel.
    void unrecordableStartsAreToldOnce()
    {
        const QString store = USettings::open(USettings::Store::Startup)->fileName();
        const QString folder = QFileInfo(store).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        start();
        QVERIFY2(waitFor([&] { return output().contains(QStringLiteral("first-frame")); }, patience(60000)),
                 qPrintable(output()));
        stop();
        QVERIFY(QFile::remove(folder));
        const QString told = QStringLiteral("Vantor Remote cannot write its settings (%1), so its start-ups "
                                            "cannot be recorded")
                                 .arg(QDir::toNativeSeparators(store));
        QCOMPARE(output().count(told), 1);
        QVERIFY2(!output().contains(QStringLiteral("could not be opened")), qPrintable(output()));
        QCOMPARE(fileBytes(m_panel), m_bytes);
    }

private:
    void start()
    {
        m_app = std::make_unique<QProcess>();
        m_output.clear();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vantor.phases.info=true"));
        m_app->setProcessEnvironment(environment);
        m_app->setProcessChannelMode(QProcess::MergedChannels);
        m_app->start(QString::fromLatin1(Application), {});
        QVERIFY(m_app->waitForStarted(patience()));
    }

    void stop()
    {
        m_app->kill();
        QVERIFY(m_app->waitForFinished(patience()));
    }

    // What the running application wrote so far.
    QString output()
    {
        if (m_app)
            m_output += QString::fromLocal8Bit(m_app->readAll());
        return m_output;
    }

    std::unique_ptr<QProcess> m_app;
    QString m_output;
    QString m_panel;
    QByteArray m_bytes;
};

VANTOR_TEST_MAIN(TestStartupBackstop)
#include "tst_StartupBackstop.moc"
