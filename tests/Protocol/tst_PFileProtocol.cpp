/*
 * Tests how the file-receive protocol replaces a panel file, and how it keeps the old one when a
 * transfer fails. ReceiveRun first writes known old bytes into the panel file and links a TCP
 * server on a free port with the protocol. It then installs a download-dialog callback that starts
 * a PanelSender and runs an event loop until the connection closes, a 20-second guard fires, or a
 * test hook quits the loop. After each run the tests compare the panel file with the new or old
 * bytes, check that the temporary folder holds only the panel, and read the captured message
 * boxes. FolderWhenTold stands in front of the box presenter so the folder can also be checked at
 * the moment a failure box appears.
 */
#include "ExpectedDialogs.h"
#include "Interface/ITcpServer.h"
#include "MessageLog.h"
#include "PanelSender.h"
#include "Patience.h"
#include "Protocol/PFileProtocol.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Written into the panel file before every receive, so a kept panel can be told apart from a
// replaced one byte for byte.
const QByteArray OldPanel = "the panel that was there before";

QByteArray randomBytes(int size)
{
    // The generator gets the same seed on every call, so the bytes repeat from run to run, and
    // randomBytes(30000) is exactly the first 30000 bytes of randomBytes(50000).
    QRandomGenerator generator(4711);
    QByteArray bytes(size, '\0');
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A missing or unreadable path gives an empty array, which differs from OldPanel and from any
    // non-empty data, so a vanished panel fails the comparisons.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Receive mode as the model runs it: server on a free port, file protocol,
// and a download dialog that runs until the sender closes (or `during`
// decides otherwise).
struct ReceiveRun
{
    // The folder and everything in it are removed when the run is destroyed; leftovers() lists
    // whatever else lies in it.
    QTemporaryDir folder;
    QString panelPath;
    ITcpServer server;
    PFileProtocol protocol;
    // Failures are told in a "Receive Mode" box; the checks below count them.
    ExpectedDialogs dialogs;

    ReceiveRun()
    {
        panelPath = folder.filePath("download.cpn");
        // The old panel must exist before the receive, so every failure test can check that these
        // exact bytes survive.
        QFile old(panelPath);
        if (old.open(QIODevice::WriteOnly))
            old.write(OldPanel);
        // Port 0 lets the system choose a free port; tests read serverPort() after open() to tell
        // the sender where to connect.
        server.setPort(0);
        // Server and protocol are linked in both directions, so each can reach the other during a
        // receive.
        server.setProtocol(&protocol);
        protocol.setInterface(&server);
        // Failing scenarios raise one box of this kind; which texts really appeared is checked
        // afterwards through dialogs.texts().
        dialogs.allow(QStringLiteral("Receive Mode Failure"));
    }

    // Runs one receive; `during` runs inside the dialog with the sender and
    // the dialog's loop (quit it to end the dialog as a cancel would).
    bool receive(PanelSender &sender, const std::function<void(PanelSender &, QEventLoop &)> &during = {})
    {
        // Tests have usually opened the server already to learn its port; if opening fails here,
        // the protocol is never called and no dialog runs.
        if (!server.open())
            return false;
        // The callback captures sender and during by reference, which is sound because
        // protocol.receive() does not return until the callback has run its loop to the end.
        protocol.setDownloadDialog([&](PFileProtocol *, IInterface *transport) {
            QEventLoop loop;
            // A closed connection is the normal way a dialog run ends.
            QObject::connect(transport, &IInterface::connectionClose, &loop, &QEventLoop::quit);
            QTimer::singleShot(20000, &loop, &QEventLoop::quit); // never hang a test
            // The sender only starts once the dialog runs, which happens after receive has opened
            // its destination, as unwritableFolderIsReported shows.
            sender.start();
            if (during)
                QTimer::singleShot(0, &loop, [&]() { during(sender, loop); });
            loop.exec();
        });
        // The result and the file swap are decided only after the dialog callback returns.
        const bool result = protocol.receive(panelPath);
        // The server is closed after every run, so it is never left listening once the test's
        // checks begin.
        server.close();
        return result;
    }

    QStringList leftovers() const
    {
        // Directories count as well as files, so a stray temporary file or folder shows up in the
        // list.
        QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        names.removeAll("download.cpn");
        return names;
    }
};

// Notes what lies in the folder at the moment a box goes up, then hands the
// box on to the presenter the test ran with.
class FolderWhenTold : public DDialogPresenter
{
public:
    // The presenter in place is saved before this one installs itself, and the destructor puts it
    // back; tests declare this after their ReceiveRun, so it is destroyed first while m_run is
    // still valid.
    explicit FolderWhenTold(const ReceiveRun &run) : m_run(run), m_previous(DDialogService::presenter())
    {
        DDialogService::setPresenter(this);
    }
    ~FolderWhenTold() override { DDialogService::setPresenter(m_previous); }

    QMessageBox::StandardButton exec(const DMessage &message, QWidget *parent) override
    {
        // The folder is listed first and the box then passed on, so the test's presenter still
        // records the box text.
        leftovers << m_run.leftovers();
        return m_previous->exec(message, parent);
    }
    void notify(const DMessage &message, QWidget *parent) override
    {
        leftovers << m_run.leftovers();
        m_previous->notify(message, parent);
    }
    // Boxes opened this way are passed on without a folder listing, so only exec and notify add to
    // leftovers.
    void open(QMessageBox *box) override { m_previous->open(box); }

    // The leftover files at each box.
    QList<QStringList> leftovers;

private:
    const ReceiveRun &m_run;
    DDialogPresenter *m_previous;
};
} // namespace

class TestPFileProtocol : public QObject
{
    Q_OBJECT

private slots:
    void wholeTransferReplacesThePanel_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("chunk");
        // 100000 bytes arrive in a single write.
        QTest::newRow("one write") << 100000 << 100000;
        // 997 does not divide 100000: 100 full writes make 99700 bytes and a last write of 300
        // finishes the file.
        QTest::newRow("997-byte writes") << 100000 << 997;
        // 30000 bytes make 4285 full 7-byte writes plus a last write of 5 bytes.
        QTest::newRow("7-byte writes") << 30000 << 7;
        // The smallest non-empty transfer: one byte sent once.
        QTest::newRow("a single byte") << 1 << 1;
    }

    void wholeTransferReplacesThePanel()
    {
        QFETCH(int, size);
        QFETCH(int, chunk);
        ReceiveRun run;
        const QByteArray data = randomBytes(size);
        // Opened here only to learn the port before building the sender.
        QVERIFY(run.server.open());
        PanelSender sender(run.server.serverPort(), data, chunk);
        QVERIFY(run.receive(sender));
        QCOMPARE(contents(run.panelPath), data);
        QCOMPARE(run.leftovers(), QStringList());
        // A good transfer raises no box.
        QVERIFY(run.dialogs.texts().isEmpty());
    }

    // Every way a transfer can go wrong keeps the old panel and leaves no
    // temporary file behind, not even while the user reads why; only the
    // user's own cancel goes untold, and is logged as information, not as a
    // fault.
    void failedTransfersKeepTheOldPanel_data()
    {
        QTest::addColumn<QString>("scenario");
        // An empty string means the scenario must end without any box; otherwise exactly this one
        // text is expected.
        QTest::addColumn<QString>("told"); // what the box says, "" for no box
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QStringList>("notes"); // logged as information
        // Shared by every scenario whose connection ends without an orderly close.
        const QString keptAbnormal =
            "Receive mode: the panel file is kept because the transfer did not end normally.";
        QTest::newRow("connection without data")
            << "empty"
            << "Receive Mode Failure: nothing was received. The current panel is kept."
            << QStringList{"Receive mode: the panel file is kept because nothing was received."}
            << QStringList{};
        // The 50000-byte transfer goes past a 20000-byte limit; the two warnings come from cutting
        // it off and then keeping the file.
        QTest::newRow("over the size limit")
            << "overLimit"
            << "Receive Mode Failure: the panel sent is larger than the limit of 20000 bytes. The current "
               "panel is kept."
            << QStringList{"Receive mode: the transfer exceeds 20000 bytes; cutting it off.",
                           "Receive mode: the panel file is kept because the panel sent is larger than the "
                           "limit of 20000 bytes."}
            << QStringList{};
        QTest::newRow("reset after part of the file")
            << "reset"
            << "Receive Mode Failure: the transfer did not end normally. The current panel is kept."
            << QStringList{"Receive mode: the sender reset the connection; the transfer is incomplete.",
                           keptAbnormal}
            << QStringList{};
        QTest::newRow("refused by the file checker")
            << "refused"
            << "Receive Mode Failure: the received file cannot be opened: it holds no panel. The current "
               "panel is kept."
            << QStringList{} << QStringList{};
        // A cancel raises no box and logs its note at information level.
        QTest::newRow("cancelled after some bytes")
            << "cancel"
            << "" << QStringList{}
            << QStringList{"Receive mode: the panel file is kept because the transfer was cancelled."};
        // The sender stops writing but keeps the connection open, and the dialog ends anyway.
        QTest::newRow("sender never finishes")
            << "dialogEnds"
            << "Receive Mode Failure: the sender did not finish the transfer. The current panel is kept."
            << QStringList{"Receive mode: the panel file is kept because the sender did not finish the "
                           "transfer."}
            << QStringList{};
    }

    void failedTransfersKeepTheOldPanel()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, told);
        QFETCH(QStringList, warnings);
        QFETCH(QStringList, notes);
        // Each ignored message must really appear during the test, or QtTest fails it, so these
        // lists also check that the logging happens.
        for (const QString &warning : warnings)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        for (const QString &note : notes)
            QTest::ignoreMessage(QtInfoMsg, qPrintable(note));
        if (!told.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(told));
        ReceiveRun run;
        FolderWhenTold boxes(run);
        QVERIFY(run.server.open());
        const quint16 port = run.server.serverPort();
        // Sent in 1000-byte writes below, so a full transfer is 50 writes.
        QByteArray data = randomBytes(50000);
        PanelSender::End end = PanelSender::End::Close;
        std::function<void(PanelSender &, QEventLoop &)> during;
        if (scenario == "empty") {
            // Empty data means the sender connects and closes without writing anything.
            data.clear();
        } else if (scenario == "overLimit") {
            // The limit is set below the 50000 bytes sent; KeepOpen makes sure the transfer ends
            // because of the limit and not because the sender closed.
            run.server.setMaxTransferBytes(20000);
            end = PanelSender::End::KeepOpen;
        } else if (scenario == "reset") {
            // 30 writes of 1000 bytes, after which the connection is reset instead of closed.
            data = data.left(30000);
            end = PanelSender::End::KeepOpen;
            during = [&run](PanelSender &sender, QEventLoop &) {
                QObject::connect(&sender, &PanelSender::finished, &sender, [&run, &sender]() {
                    // The test waits until the server has counted all 30000 bytes, so the failure
                    // comes from the reset and not from data still in flight.
                    QTRY_COMPARE_WITH_TIMEOUT(run.server.receivedBytes(), qint64(30000), patience());
                    sender.resetConnection();
                });
            };
        } else if (scenario == "refused") {
            // This checker refuses every file, and its reason text shows up inside the box.
            run.protocol.setFileChecker([](const QString &, QString *reason) {
                *reason = QStringLiteral("it holds no panel");
                return false;
            });
        } else if (scenario == "cancel") {
            end = PanelSender::End::KeepOpen;
            during = [&run](PanelSender &sender, QEventLoop &loop) {
                QObject::connect(&sender, &PanelSender::finished, &loop, [&run, &loop]() {
                    // Calling connectionClose directly does what the dialog's Cancel does; bytes
                    // that arrive after it must be refused.
                    run.protocol.connectionClose(); // the user pressed Cancel
                    QVERIFY(!run.protocol.readData("late bytes", QString()));
                    // Quitting ends the dialog right away, without waiting for the sender.
                    loop.quit();
                });
            };
        } else if (scenario == "dialogEnds") {
            end = PanelSender::End::KeepOpen;
            // Quitting as soon as the sender has written everything ends the dialog while the
            // connection is still open, with no orderly close.
            during = [](PanelSender &sender, QEventLoop &loop) {
                QObject::connect(&sender, &PanelSender::finished, &loop, &QEventLoop::quit);
            };
        }
        PanelSender sender(port, data, 1000, end);
        // Every scenario must make receive return false.
        QVERIFY(!run.receive(sender, during));
        QCOMPARE(contents(run.panelPath), OldPanel);
        QCOMPARE(run.leftovers(), QStringList());
        QCOMPARE(run.dialogs.texts(), told.isEmpty() ? QStringList() : QStringList{told});
        // One empty listing per box proves no temporary file was left in the folder even while the
        // box was up; with no box nothing is recorded.
        QCOMPARE(boxes.leftovers, told.isEmpty() ? QList<QStringList>() : QList<QStringList>{QStringList()});
    }

    // A reset after part of the file, or after all of it, is no orderly end:
    // the old panel stays and the user hears why.
    void resetTransferKeepsTheOldPanel_data()
    {
        QTest::addColumn<int>("sentBeforeReset");
        // The reset comes 20000 bytes before the end of the file.
        QTest::newRow("after part of the file") << 30000;
        // Every byte arrives, yet a reset is still not treated as a normal end.
        QTest::newRow("after the whole file") << 50000;
    }

    void resetTransferKeepsTheOldPanel()
    {
        QFETCH(int, sentBeforeReset);
        QTest::ignoreMessage(QtWarningMsg,
                             "Receive mode: the sender reset the connection; the transfer is incomplete.");
        QTest::ignoreMessage(
            QtWarningMsg, "Receive mode: the panel file is kept because the transfer did not end normally.");
        QTest::ignoreMessage(
            QtWarningMsg,
            "Receive Mode Failure: the transfer did not end normally. The current panel is kept.");
        ReceiveRun run;
        QVERIFY(run.server.open());
        // randomBytes repeats its output, so both rows send the first part of the same 50000
        // bytes.
        PanelSender sender(run.server.serverPort(), randomBytes(50000).left(sentBeforeReset), 1000,
                           PanelSender::End::KeepOpen);
        const bool received = run.receive(sender, [&run, sentBeforeReset](PanelSender &sender, QEventLoop &) {
            QObject::connect(&sender, &PanelSender::finished, &sender, [&run, &sender, sentBeforeReset]() {
                // Only once every byte sent has arrived, so the reset is the
                // one thing that differs from a good transfer.
                QTRY_COMPARE_WITH_TIMEOUT(run.server.receivedBytes(), qint64(sentBeforeReset), patience());
                sender.resetConnection();
            });
        });
        QVERIFY(!received);
        // The server itself reports that the transfer failed, apart from the protocol's result.
        QVERIFY(run.server.transferFailed());
        QCOMPARE(contents(run.panelPath), OldPanel);
        QCOMPARE(run.leftovers(), QStringList());
        QCOMPARE(run.dialogs.texts().size(), 1);
        QVERIFY2(run.dialogs.texts().first().contains("did not end normally"),
                 qPrintable(run.dialogs.texts().first()));
    }

    // The checker sees the complete received file before it takes the
    // panel's place, and a refusal keeps the old panel.
    void checkerDecidesBeforeTheSwap_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }

    void checkerDecidesBeforeTheSwap()
    {
        QFETCH(bool, accept);
        ReceiveRun run;
        const QByteArray data = randomBytes(20000);
        QByteArray seen;
        // The checker reads the file at the path it is handed; seen equal to data shows that it
        // sees the whole transfer before the swap.
        run.protocol.setFileChecker([&](const QString &path, QString *reason) {
            seen = contents(path);
            *reason = QStringLiteral("it holds no panel");
            return accept;
        });
        QVERIFY(run.server.open());
        // The box text is only expected when the checker refuses.
        if (!accept)
            QTest::ignoreMessage(QtWarningMsg,
                                 "Receive Mode Failure: the received file cannot be opened: it holds no "
                                 "panel. The current panel is kept.");
        // 20000 bytes in 997-byte writes: 20 full writes and a last one of 60 bytes.
        PanelSender sender(run.server.serverPort(), data, 997);
        QCOMPARE(run.receive(sender), accept);
        QCOMPARE(seen, data);
        QCOMPARE(contents(run.panelPath), accept ? data : OldPanel);
        QCOMPARE(run.leftovers(), QStringList());
        if (accept) {
            QVERIFY(run.dialogs.texts().isEmpty());
        } else {
            QCOMPARE(run.dialogs.texts().size(), 1);
            QVERIFY2(run.dialogs.texts().first().contains(
                         "cannot be opened: it holds no panel. The current panel is kept."),
                     qPrintable(run.dialogs.texts().first()));
        }
    }

    void failedSwapIsReportedAsFailure()
    {
        ReceiveRun run;
        QVERIFY(run.server.open());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Receive Mode Failure: Cannot replace `.*/download\\.cpn` "
                                                "because it cannot be overwritten\\.$"));
        // 5000 bytes in five writes; KeepOpen leaves the end of the connection up to the hook.
        PanelSender sender(run.server.serverPort(), randomBytes(5000), 1000, PanelSender::End::KeepOpen);
        const bool received = run.receive(sender, [&run](PanelSender &sender, QEventLoop &) {
            QObject::connect(&sender, &PanelSender::finished, &sender, [&run, &sender]() {
                // Something takes the panel's place that a file cannot replace.
                QFile::remove(run.panelPath);
                QDir(run.folder.path()).mkpath("download.cpn/inside");
                // An orderly disconnect, so only the failed swap can make the receive fail.
                sender.socket().disconnectFromHost();
            });
        });
        QVERIFY(!received);
        QCOMPARE(run.dialogs.texts().size(), 1);
        QVERIFY2(run.dialogs.texts().first().startsWith("Receive Mode Failure: Cannot replace"),
                 qPrintable(run.dialogs.texts().first()));
        // The folder put in the panel's place is still there after the failure.
        QVERIFY(QFileInfo(run.panelPath).isDir());
        // Nothing else may be left in the folder, not even the received file.
        QCOMPARE(run.leftovers(), QStringList());
    }

    void missingTransportOrDialogIsReported_data()
    {
        QTest::addColumn<bool>("transport");
        QTest::addColumn<bool>("dialog");
        // Each row leaves out one of the two things receive needs before it can start.
        QTest::newRow("no transport") << false << true;
        QTest::newRow("no dialog") << true << false;
    }

    void missingTransportOrDialogIsReported()
    {
        QFETCH(bool, transport);
        QFETCH(bool, dialog);
        QTemporaryDir folder;
        ITcpServer server;
        PFileProtocol protocol;
        ExpectedDialogs dialogs;
        // Here the box must appear, not merely be allowed.
        dialogs.expect(QStringLiteral("Receive Mode Failure"));
        if (transport)
            protocol.setInterface(&server);
        if (dialog)
            protocol.setDownloadDialog([](PFileProtocol *, IInterface *) {});
        // Both rows report with the same text.
        QTest::ignoreMessage(QtWarningMsg, "Receive Mode Failure: Interface or Model is null.");
        QVERIFY(!protocol.receive(folder.filePath("download.cpn")));
        QCOMPARE(dialogs.texts(), QStringList{"Receive Mode Failure: Interface or Model is null."});
        QCOMPARE(dialogs.titles(), QStringList{"Receive Mode"});
        QCOMPARE(dialogs.shown().first().message.icon, QMessageBox::Warning);
        // Nothing is created when receive gives up this early.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 0);
    }

    void unwritableFolderIsReported()
    {
        QTemporaryDir folder;
        ITcpServer server;
        PFileProtocol protocol;
        ExpectedDialogs dialogs;
        dialogs.expect(QStringLiteral("Receive Mode Failure"));
        bool dialogRan = false;
        protocol.setInterface(&server);
        protocol.setDownloadDialog([&dialogRan](PFileProtocol *, IInterface *) { dialogRan = true; });
        // A subfolder that does not exist, so the destination cannot be opened.
        const QString missing = folder.filePath("missing");
        // The path is escaped because temporary paths may hold regex special characters; only the
        // start is matched, since the reason after "because" comes from the system.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Receive Mode Failure: Cannot open file at `" +
                                                QRegularExpression::escape(missing) + "` because "));
        QVERIFY(!protocol.receive(missing + "/download.cpn"));
        // The dialog must not run when the destination cannot be opened.
        QVERIFY(!dialogRan);
        QCOMPARE(dialogs.texts().size(), 1);
        QVERIFY2(dialogs.texts().first().startsWith("Receive Mode Failure: Cannot open file at `" + missing +
                                                    "` because "),
                 qPrintable(dialogs.texts().first()));
    }

    void secondReceiveDuringAReceiveIsRefused()
    {
        QTemporaryDir folder;
        ITcpServer server;
        PFileProtocol protocol;
        protocol.setInterface(&server);
        // Starts as true, so the later check proves the nested call ran and returned false.
        bool nested = true;
        protocol.setDownloadDialog([&](PFileProtocol *running, IInterface *) {
            // A second receive started from inside the running one's dialog.
            nested = running->receive(folder.filePath("other.cpn"));
        });
        QTest::ignoreMessage(QtWarningMsg,
                             "Receive mode: a receive is already running; refusing a second one.");
        // The dialog returns without any transfer, so the outer receive ends as a transfer the
        // sender never finished.
        QTest::ignoreMessage(
            QtWarningMsg,
            "Receive mode: the panel file is kept because the sender did not finish the transfer.");
        const QString told =
            "Receive Mode Failure: the sender did not finish the transfer. The current panel is kept.";
        QTest::ignoreMessage(QtWarningMsg, qPrintable(told));
        ExpectedDialogs dialogs;
        dialogs.expect(told);
        QVERIFY(!protocol.receive(folder.filePath("download.cpn")));
        QVERIFY(!nested);
        // Neither download.cpn nor other.cpn remains.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }

    void readDataOutsideAReceiveWritesNothing()
    {
        PFileProtocol protocol;
        // With no receive running, incoming bytes are refused.
        QVERIFY(!protocol.readData("bytes", QString()));
        QCOMPARE(protocol.getProtocolName(), QString("File"));
    }

    void sendRefusesWithoutTransportOrFile()
    {
        PFileProtocol protocol;
        // Even a file that exists in the source tree cannot be sent without a transport.
        QVERIFY(!protocol.send(QString(VANTOR_TESTS_SOURCE_DIR) + "/CMakeLists.txt"));
        ITcpServer server;
        protocol.setInterface(&server);
        // With a transport set, a file that does not exist is still refused.
        QVERIFY(!protocol.send("/nonexistent/panel.cpz"));
    }
};

VANTOR_TEST_MAIN(TestPFileProtocol)
#include "tst_PFileProtocol.moc"
