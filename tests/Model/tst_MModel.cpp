/*
 * Tests MModel from start-up file selection through opening panels, navigating scenes and pages,
 * going online, polling, the connection indicator, and reporting files that cannot be opened. Most
 * tests build a model with makeModel around an InterfaceStandIn, read back what the model pushed
 * into it (scene title, header title, page count and index, indicator path), and end with
 * destroyModel. Fixture archives and panel files are written into temporary folders, with live
 * tests pointing them at a DeviceSimulator's TCP port. Data-driven tests pair a _data function
 * that defines the rows with a test that fetches them, and cleanup runs after each one so settings
 * and deferred deletions do not carry over.
 */
#include "AllowedWarnings.h"
#include "Controls/CCanvas.h"
#include "Controls/CComposite.h"
#include "Controls/CControl.h"
#include "ExpectedDialogs.h"
#include "Hardware/HChassis.h"
#include "Hardware/HRoot.h"
#include "Interface/IComposite.h"
#include "Interface/ITcpServer.h"
#include "Interface/IUDPClient.h"
#include "Model/MMainView.h"
#include "Model/MModel.h"
#include "Model/MProject.h"
#include "Patience.h"
#include "Protocol/PProtocol.h"
#include "RewritingTranslator.h"
#include "Utilities/UArchive.h"
#include "Utilities/USettings.h"
#include "Xml/XmlParser.h"

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "InterfaceStandIn.h"
#include "ModelFixtures.h"
#include "PanelSender.h"
#include "RecordingInterface.h"
#include "TestEnvironment.h"
#include "ThreadCpuTimer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace ModelFixtures;

namespace {

// A Qt resource path (leading colon), so it opens without writing any file; startupPath expects it
// verbatim as the fallback when no design file is found.
const QString DemoArchive = QStringLiteral(":/data/Vantor/Demo.cpz");

} // namespace

// Private inheritance from ModelRig makes the fixture helpers (makeModel, destroyModel, goOnline,
// flushDeletions and the like) callable unqualified alongside the ModelFixtures namespace.
class TestMModel : public QObject, private ModelRig
{
    Q_OBJECT

private slots:
    // The models here go online against devices nothing serves, the demo's
    // amplifier among them.
    void initTestCase() { DemoOnSimulator::allowAbsentDevices(); }
    // Runs once after every test and data row, as the counterpart of allowAbsentDevices in
    // initTestCase.
    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    // Runs after each test function and each data row.
    void cleanup()
    {
        // Dropping the designs-path key puts the settings back into the "no key" state, which
        // startupPath and the start-up report tests otherwise set up themselves.
        USettings::remove(USettings::Store::Designs, QString::fromLatin1(USettings::KeyDesignsPath));
        // setReceivePort is called as a static, so its value outlives any single model; resetting
        // it to 10056 starts every test from the same port.
        MModel::setReceivePort(10056);
        // Deferred deletions left by the model are carried out here, before the next test creates
        // its own objects.
        flushDeletions();
    }

    void startupPath_data()
    {
        // The setting as written in the row: a leading slash means relative to the home folder,
        // and "/Designs" is rewritten below to point inside the scratch folder.
        QTest::addColumn<QString>("stored");
        // Files to create, relative to the folder the model should search (see base below).
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected"); // relative to home, or a resource path

        const QString demo = DemoArchive;
        // With no files anywhere, the model falls back to the demo archive.
        QTest::newRow("nothing: demo") << "/Designs" << QStringList() << demo;
        QTest::newRow("plain panel") << "/Designs" << QStringList{"Designs/download.cpf"}
                                     << "Designs/download.cpf";
        // When both download.cpf and download.cpn exist, the .cpn archive is chosen.
        QTest::newRow("archive wins over panel")
            << "/Designs" << QStringList{"Designs/download.cpf", "Designs/download.cpn"}
            << "Designs/download.cpn";
        // A value without the leading separator still resolves to the same Designs folder.
        QTest::newRow("no separator stored")
            << "Designs" << QStringList{"Designs/download.cpn"} << "Designs/download.cpn";
        // Without a key, the home folder itself is searched.
        QTest::newRow("no key: home folder") << QString() << QStringList{"download.cpn"} << "download.cpn";
        // A value that climbs out of home is refused with a warning, and the home folder is
        // searched instead; base below follows that.
        QTest::newRow("outside home refused")
            << "/../../../tmp" << QStringList{"download.cpn"} << "download.cpn";
        // Neither file lies in Designs: one sits in the folder above it and one in the sibling
        // Other folder; neither is picked, so the demo is used.
        QTest::newRow("other folder's file ignored")
            << "/Designs" << QStringList{"download.cpn", "Other/download.cpn"} << demo;
    }

    void startupPath()
    {
        AllowedWarnings allowed;
        // The refused row logs this warning; the pattern is a regular expression, hence the
        // escaped dot and the end anchor.
        allowed.allow(QStringLiteral("lies outside the home folder; using the home folder\\.$"));
        QFETCH(QString, stored);
        QFETCH(QStringList, files);
        QFETCH(QString, expected);

        // The scratch folder must lie inside home because the setting is read relative to home;
        // the XXXXXX is replaced to make the name unique, and the folder is removed when it goes
        // out of scope.
        QTemporaryDir scratch(QDir::homePath() + QStringLiteral("/case-XXXXXX"));
        // For example "case-ab12cd" when scratch is that folder directly under home.
        const QString relativeBase = QDir::home().relativeFilePath(scratch.path());
        // Worked example with relativeBase "case-ab12cd": "/Designs" becomes
        // "/case-ab12cd/Designs" and "Designs" becomes "case-ab12cd/Designs"; a "/.." value is
        // kept as is so it still escapes home, and an empty one stays empty.
        QString value = stored;
        if (!stored.isEmpty() && !stored.startsWith(QLatin1String("/..")))
            value = (stored.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString()) + relativeBase +
                    QLatin1Char('/') + (stored.startsWith(QLatin1Char('/')) ? stored.mid(1) : stored);
        else if (stored.isEmpty())
            value.clear();
        // Files of a case without a key (or refused) lie in the home folder itself.
        const QString base =
            (value.isEmpty() || stored.startsWith(QLatin1String("/.."))) ? QDir::homePath() : scratch.path();
        // Files placed in the home folder itself are not removed with scratch, so every created
        // path is recorded for removal at the end.
        QStringList created;
        for (const QString &file : files) {
            const QString path = base + QLatin1Char('/') + file;
            QVERIFY(writeFile(path, "x"));
            created << path;
        }
        // The no-key row removes the setting rather than storing an empty value.
        if (value.isEmpty())
            USettings::remove(USettings::Store::Designs, QString::fromLatin1(USettings::KeyDesignsPath));
        else
            USettings::setValue(USettings::Store::Designs, QString::fromLatin1(USettings::KeyDesignsPath),
                                value);

        // A bare MModel is enough here, since only getStartupPath is checked.
        MModel model;
        // Resource paths are compared as given; other paths are joined to base and cleaned, so the
        // comparison is of one normalised absolute path.
        const QString expectedPath = expected.startsWith(QLatin1Char(':'))
                                         ? expected
                                         : QDir::cleanPath(base + QLatin1Char('/') + expected);
        QCOMPARE(model.getStartupPath(), expectedPath);
        // Without this, files written directly into home would remain for later rows and later
        // runs.
        for (const QString &path : created)
            QFile::remove(path);
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withExtension");
        QTest::addColumn<QString>("expected");
        // getFileName drops the directory part and, when withExtension is false, only the last
        // extension.
        QTest::newRow("with extension") << "/a/b/panel.cpf" << true << "panel.cpf";
        QTest::newRow("without extension") << "/a/b/panel.cpf" << false << "panel";
        QTest::newRow("no dot") << "/a/b/panel" << false << "panel";
        QTest::newRow("no slash") << "panel.cpz" << true << "panel.cpz";
        // "/x/a.b.cpf" keeps the inner dot: only ".cpf" is removed, giving "a.b".
        QTest::newRow("last dot only") << "/x/a.b.cpf" << false << "a.b";
    }

    void fileName()
    {
        QFETCH(QString, path);
        QFETCH(bool, withExtension);
        QFETCH(QString, expected);
        QCOMPARE(MModel::getFileName(path, withExtension), expected);
    }

    // The demo archive, then a small archive, then a plain panel file: each
    // fills both trees, and the plain file does not borrow the archive's design.
    void openPanels()
    {
        // Collects what the model pushes to the view, so each step can be checked against it.
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);

        // The root control takes the archive's file name as its title, and the design project
        // (.vkp) inside it supplies the hardware tree.
        model->openPanel(DemoArchive);
        QCOMPARE(model->getRootControl()->getTitle(), QStringLiteral("Demo.cpz"));
        QVERIFY(model->getModelPath().endsWith(QLatin1String(".vkp")));
        QVERIFY(model->getHardwareRoot()->findNode(QStringLiteral("Chassis")));
        QCOMPARE(standIn.sceneTitle, QStringLiteral("Demo"));
        QCOMPARE(standIn.headerTitle, QStringLiteral("Vantor Demo Room"));
        QVERIFY(model->getCurrentPanel());
        QCOMPARE(model->getCurrentPanel()->getTitle(), QStringLiteral("Home"));

        QTemporaryDir folder;
        const QString archive = folder.filePath(QStringLiteral("small.cpz"));
        // A small archive polled on port 10055 whose header title is "Small Room".
        QVERIFY(writePolledArchive(archive, 10055, QStringLiteral("Small Room")));
        // Each archive is closed before the next is opened, so every check below sees only the
        // newly opened panel.
        model->closePanel();
        model->openPanel(archive);
        QCOMPARE(model->getRootControl()->getTitle(), QStringLiteral("small.cpz"));
        QCOMPARE(model->getRootControl()->getCount(), 2);
        QCOMPARE(standIn.sceneTitle, QStringLiteral("Main"));
        // The small archive's Main scene has three pages.
        QCOMPARE(standIn.pageCount, 3);
        QCOMPARE(standIn.headerTitle, QStringLiteral("Small Room"));
        QVERIFY(model->getModelPath().endsWith(QLatin1String(".vkp")));
        HNode *chassis = model->getHardwareRoot()->findNode(QStringLiteral("Chassis"));
        QVERIFY(chassis);
        // The chassis label comes from this archive's design project, not from the demo's.
        QCOMPARE(chassis->getLabel(), QStringLiteral("Polled Processor"));

        const QString plain = folder.filePath(QStringLiteral("plain.cpf"));
        QVERIFY(
            writeFile(plain, polledFile(QStringLiteral("polled.cpf"), 10055, QStringLiteral("Plain Room"))));
        model->closePanel();
        model->openPanel(plain);
        QCOMPARE(model->getRootControl()->getTitle(), QStringLiteral("plain.cpf"));
        // A plain .cpf carries no design project, so the model path is empty rather than left over
        // from the previous archive.
        QVERIFY2(model->getModelPath().isEmpty(), qPrintable(model->getModelPath()));
        QCOMPARE(model->getRootControl()->getCount(), 2);

        destroyModel(model);
    }

    void scenesAndPages()
    {
        AllowedWarnings allowed;
        // The failed link below logs this warning.
        allowed.allow(QStringLiteral("^Warning: Error - No link has been defined for this region\\."));
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        QTemporaryDir folder;
        const QString archive = folder.filePath(QStringLiteral("pages.cpz"));
        QVERIFY(writePolledArchive(archive, 10055, QStringLiteral("Pages")));
        model->openPanel(archive);
        // Created after opening, so focus resets caused by opening itself are not counted.
        QSignalSpy focus(model.get(), &MModel::resetQMLFocus);

        QCOMPARE(model->getCurrentPanel()->getTitle(), QStringLiteral("One"));
        // From the first page, leftarrow wraps round to the last one, "Three" at index 2;
        // rightarrow then wraps back to index 0.
        QVERIFY(model->doEvent(QStringLiteral("leftarrow")));
        QCOMPARE(model->getCurrentPanel()->getTitle(), QStringLiteral("Three"));
        QCOMPARE(standIn.pageIndex, 2);
        QVERIFY(model->doEvent(QStringLiteral("rightarrow")));
        QCOMPARE(model->getCurrentPanel()->getTitle(), QStringLiteral("One"));
        QCOMPARE(standIn.pageIndex, 0);
        QVERIFY(model->doEvent(QStringLiteral("rightarrow")));
        QCOMPARE(model->getCurrentPanel()->getTitle(), QStringLiteral("Two"));
        // An arrow with no page movement returns false and leaves the current panel as it was.
        QVERIFY(!model->doEvent(QStringLiteral("uparrow")));
        QCOMPARE(model->getCurrentPanel()->getTitle(), QStringLiteral("Two"));

        // The scene already shown: nothing changes.
        QVERIFY(model->selectScene(QStringLiteral("Main")));
        // Selecting the scene already shown returns true but emits no resetQMLFocus.
        QCOMPARE(focus.count(), 0);

        // Switching scenes shows the new scene's first panel, here its only one, and emits one
        // focus reset.
        QVERIFY(model->selectScene(QStringLiteral("Other")));
        QCOMPARE(standIn.sceneTitle, QStringLiteral("Other"));
        QCOMPARE(model->getCurrentPanel()->getTitle(), QStringLiteral("Solo"));
        QCOMPARE(standIn.pageCount, 1);
        QCOMPARE(focus.count(), 1);

        QVERIFY(model->selectScene(0));
        QCOMPARE(standIn.sceneTitle, QStringLiteral("Main"));
        // Selection by an out-of-range index or an unknown name fails without changing the scene.
        QVERIFY(!model->selectScene(7));
        QVERIFY(!model->selectScene(QStringLiteral("Nowhere")));

        // A link to a panel of another scene, and one that leads nowhere.
        QSignalSpy reload(model.get(), &MModel::reloadCanvas);
        // The backslash path climbs from the page to the scene level with "..", then names the
        // scene and the panel in it.
        QVERIFY(model->selectPanel(QStringLiteral("..\\Other\\Solo")));
        QCOMPARE(model->getCurrentPanel()->getTitle(), QStringLiteral("Solo"));
        {
            // Captures the message box instead of showing it; expect names the text it should
            // contain.
            ExpectedDialogs boxes;
            boxes.expect(QStringLiteral("No link has been defined"));
            QVERIFY(!model->selectPanel(QStringLiteral("..\\Other\\Missing")));
            QCOMPARE(boxes.titles(), QStringList{"Warning"});
            // The text ends with the requested link appended directly after "properties panel.".
            QVERIFY(boxes.texts().first().endsWith(QLatin1String("properties panel...\\Other\\Missing")));
        }
        // Two reloads in all over the successful and the failing selectPanel.
        QCOMPARE(reload.count(), 2);

        destroyModel(model);
    }

    // Against the simulated processor: the probe, the 250 ms polling, and the
    // indicator when the device goes away.
    void onlineAndPolling()
    {
        // Simulates the processor that the archive below is pointed at, through its TCP port.
        DeviceSimulator simulator;
        // Without subscriptions every poll turn queries the device.
        simulator.processor().setSubscriptionsSupported(false);
        QVERIFY(simulator.start());
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        QTemporaryDir folder;
        const QString archive = folder.filePath(QStringLiteral("live.cpz"));
        QVERIFY(writePolledArchive(archive, simulator.tcpPort(), QStringLiteral("Live")));
        model->openPanel(archive);
        // Created after opening, so it counts only indicator changes from going online onward.
        QSignalSpy indicator(model.get(), &MModel::changedStatusIndicator);

        goOnline(*model);
        QVERIFY(model->getOnline());
        QVERIFY(model->getPollingTimer()->isActive());
        // The polling tick is 250 ms.
        QCOMPARE(model->getPollingTimer()->interval(), 250);
        // At least one SUB reaches the simulator even with subscriptions switched off.
        QTRY_VERIFY_WITH_TIMEOUT(simulator.log().count("SUB") >= 1, patience());
        QTRY_VERIFY_WITH_TIMEOUT(standIn.connectInd.endsWith(QLatin1String("/indicator_grn.png")),
                                 patience());
        // The full path: the Light skin's green indicator, relative to the skins folder.
        QCOMPARE(standIn.connectInd, QStringLiteral("../../images/skins/Light/indicator_grn.png"));
        // The static getter reports the same path the view received.
        QCOMPARE(MModel::getLastConnectionIndicatorPath(), standIn.connectInd);
        QVERIFY(indicator.count() >= 1);

        // The shown panel is polled again and again on the 250 ms tick.
        const int before = simulator.log().size();
        QTRY_VERIFY_WITH_TIMEOUT(simulator.log().size() >= before + 4, patience());
        const QList<SimLogEntry> entries = simulator.log().entries();
        QList<qint64> queryTimes;
        // Every command except SUB is treated as a poll query.
        for (const SimLogEntry &entry : entries) {
            if (entry.command != "SUB")
                queryTimes << entry.elapsedMs;
        }
        QVERIFY(queryTimes.size() >= 3);
        // From the third-from-last to the last query is two tick intervals; at 250 ms each, that
        // is about 500 ms, so 300 ms leaves slack while still telling it apart from a loop that
        // sends without pause.
        const qint64 span = queryTimes.last() - queryTimes.at(queryTimes.size() - 3);
        QVERIFY2(span >= 300, qPrintable(QString::number(span))); // two ticks apart, not a busy loop

        simulator.stop();
        // Losing the device can take several reconnect attempts, hence the longer wait for red.
        QTRY_VERIFY_WITH_TIMEOUT(standIn.connectInd.endsWith(QLatin1String("/indicator_red.png")),
                                 patience(15000));

        model->setOnline(false);
        // Going offline stops the polling timer.
        QVERIFY(!model->getPollingTimer()->isActive());
        destroyModel(model);
    }

    void indicator_data()
    {
        QTest::addColumn<int>("online");        // how many of the two connected transports are up
        QTest::addColumn<bool>("withDatagram"); // a datagram transport (never up) besides them
        QTest::addColumn<QString>("file");
        // A null transport (an amplifier without a proxy) besides them.
        QTest::addColumn<bool>("withNull");
        // The colour depends only on the two connected transports: none up gives red, one of two
        // yellow, both green.
        QTest::newRow("none up") << 0 << false << "indicator_red.png" << false;
        QTest::newRow("one of two") << 1 << false << "indicator_ylw.png" << false;
        QTest::newRow("all up") << 2 << false << "indicator_grn.png" << false;
        // The datagram and null rows repeat the two-transport results, showing that neither kind
        // changes the colour.
        QTest::newRow("all up, datagram silent") << 2 << true << "indicator_grn.png" << false;
        QTest::newRow("one of two, datagram silent") << 1 << true << "indicator_ylw.png" << false;
        QTest::newRow("all up, null transport") << 2 << false << "indicator_grn.png" << true;
        QTest::newRow("one of two, null transport") << 1 << false << "indicator_ylw.png" << true;
    }

    // The indicator follows the connected transports; a datagram transport
    // has no connection and a null transport nothing to connect to: neither
    // colours it.
    void indicator()
    {
        QFETCH(int, online);
        QFETCH(bool, withDatagram);
        QFETCH(QString, file);
        QFETCH(bool, withNull);

        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        RecordingInterface first;
        RecordingInterface second;
        IUDPClient datagram;
        IInterface nullTransport;
        // The null transport is added first, when requested, but never connected to the model's
        // slot.
        if (withNull)
            model->getTransports()->addInterface(&nullTransport);
        model->getTransports()->addInterface(&first);
        model->getTransports()->addInterface(&second);
        if (withDatagram)
            model->getTransports()->addInterface(&datagram);
        // The datagram is connected even in rows where it is not added; it only emits when
        // withDatagram is set.
        for (IInterface *transport : {static_cast<IInterface *>(&first), static_cast<IInterface *>(&second),
                                      static_cast<IInterface *>(&datagram)})
            QObject::connect(transport, &IInterface::interfaceStateChanged, model.get(),
                             &MModel::interfaceStatusChanged);
        QSignalSpy changed(model.get(), &MModel::changedStatusIndicator);

        // Each setStatus call is expected to report a state change that reaches the model's slot.
        first.setStatus(online >= 1);
        second.setStatus(online >= 2);
        // The datagram has no connection to make, so its state change is emitted directly.
        if (withDatagram)
            emit datagram.interfaceStateChanged(false);
        QCOMPARE(standIn.connectInd,
                 QStringLiteral("../../images/skins/") + model->getSkin() + QLatin1Char('/') + file);
        // One indicator change per state report that reached the slot: two from the connected
        // transports, plus one from the datagram when it is present.
        QCOMPARE(changed.count(), withDatagram ? 3 : 2);
        // Takes the transports, which live on this function's stack, out of the model's list
        // before destroyModel.
        model->getTransports()->clearInterfaces(false);
        destroyModel(model);
    }

    // A panel change reaches the window that shows the model, through what
    // the window implements; any other main view is left alone.
    void panelChangeReachesTheWindow()
    {
        // Implements MMainView and counts how often updateViews is called.
        struct WindowStandIn : QObject, MMainView
        {
            int updates = 0;
            void updateViews() override { ++updates; }
        };
        WindowStandIn window;
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        model->setMainView(&window);
        model->openPanel(DemoArchive);
        // Opening a panel with this window set as the main view updates it at least once.
        const int updates = window.updates;
        QVERIFY(updates >= 1);
        // A plain QObject, not an MMainView; the model accepts it as the main view.
        QObject plain;
        model->setMainView(&plain);
        model->openPanel(DemoArchive);
        // After the switch the window's count is unchanged, and the plain QObject has no
        // updateViews to call.
        QCOMPARE(window.updates, updates);
        destroyModel(model);
    }

    // A protocol the model took online pauses the polling while it sends.
    void pollingPausesWhileSending()
    {
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        PProtocol *protocol = nullptr;
        model->openPanel(DemoArchive);
        // Going online gives the demo's chassis their protocols.
        model->setOnline(true);
        QList<HNode *> nodes;
        model->getHardwareRoot()->getNodeList(QStringLiteral("Chassis"), &nodes);
        for (HNode *node : std::as_const(nodes)) {
            // The last chassis found with a protocol is the one used.
            if (HChassis *chassis = node->asChassis(); chassis && chassis->getProtocol())
                protocol = chassis->getProtocol();
        }
        QVERIFY(protocol);
        model->setPolling(true);
        // Waits until the tick is close, with under 150 ms of its 250 left, so that a restart
        // shows up clearly below.
        QTRY_VERIFY_WITH_TIMEOUT(model->getPollingTimer()->remainingTime() < 150, patience(2000));
        // After this call the timer is still active with more than 200 ms to go, so the pending
        // tick was pushed back rather than stopped, and polling reports itself disabled.
        protocol->disablePolling();
        QVERIFY(model->getPollingTimer()->isActive());
        QVERIFY(model->getPollingTimer()->remainingTime() > 200);
        QVERIFY(!model->getIsPollingEnabled());
        model->setPolling(false);
        destroyModel(model);
    }

    // A start-up file that cannot be opened leaves an empty panel, tells the
    // user which file and why without waiting for them, and the application
    // stays usable.
    void startupFileThatCannotBeOpenedIsReported_data()
    {
        // Which bad start-up file to write.
        QTest::addColumn<QString>("kind");
        // A part of the expected message, checked in both the notice and getOpenError.
        QTest::addColumn<QString>("reason");
        QTest::newRow("damaged archive") << "damaged"
                                         << "the archive cannot be unpacked";
        QTest::newRow("archive without a panel file") << "nopanel"
                                                      << "the archive holds no panel file (.cpf)";
        QTest::newRow("parse error") << "broken"
                                     << "its panel file cannot be read (line 2";
        QTest::newRow("too large") << "large"
                                   << "more than the 8 MB";
        QTest::newRow("one large entity used many times") << "entity"
                                                          << "entity declaration";
        // The design reader refuses these; the panel is refused with the
        // reason, as a received one would be.
        QTest::newRow("design project of version nan")
            << "nan"
            << "its design project's version \"nan\" is not a version number";
        QTest::newRow("design project older than 4.2")
            << "4.1"
            << "its design project was saved in version 4.1, before Vantor Designer 4.2";
    }

    void startupFileThatCannotBeOpenedIsReported()
    {
        // The diagnostics of the bad input each row feeds in.
        AllowedWarnings allowed;
        // Each pattern covers a diagnostic that one of the bad inputs produces.
        allowed.allow(QStringLiteral("^Archive: "));
        allowed.allow(QStringLiteral("^Could not read "));
        allowed.allow(QStringLiteral("^Fatal error on line "));
        allowed.allow(QStringLiteral("^The control panel \".*\" could not be opened: "));
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // The folder the start-up search reads when the setting is "/Designs"; the file is written
        // as download.cpn so the model picks it at start-up.
        const QString folder = designsFolder(QStringLiteral("/Designs"));
        const QString path = folder + QStringLiteral("/download.cpn");
        QVERIFY(QDir().mkpath(folder));
        QByteArray bytes;
        if (kind == QLatin1String("damaged")) {
            // Eight fixed bytes followed by 100 filler bytes, which the archive reader cannot
            // unpack.
            bytes = QByteArray("\x10\x00\x00\x00\x7f\xff\xff\xff", 8) + QByteArray(100, 'x');
        } else if (kind == QLatin1String("nopanel")) {
            QTemporaryDir sources;
            const QString archive = sources.filePath(QStringLiteral("nopanel.cpz"));
            // An archive holding only a design project and no .cpf.
            QVERIFY(writeArchive(archive, {{"project/Polled.vkp", readFixture("polled.vkp")}}));
            bytes = fileBytes(archive);
        } else if (kind == QLatin1String("broken")) {
            bytes = "<VKD>\n<Scenes><Scene name=\"Main\"></Panels></VKD>";
        } else if (kind == QLatin1String("large")) {
            // The filler alone is as long as XmlParser::MaxPanelFileBytes, so together with the
            // surrounding tags the file goes over the limit.
            bytes = "<VKD><Project><v>" + QByteArray(int(XmlParser::MaxPanelFileBytes), 'x') +
                    "</v></Project></VKD>";
        } else if (kind == QLatin1String("nan") || kind == QLatin1String("4.1")) {
            QTemporaryDir sources;
            const QString archive = sources.filePath(QStringLiteral("design.cpz"));
            QByteArray design = readFixture("polled.vkp");
            // The fixture's version="4.2" becomes "nan" or "4.1" according to the row.
            design.replace("version=\"4.2\"", "version=\"" + kind.toLatin1() + "\"");
            QVERIFY(writeArchive(archive,
                                 {{"Polled.cpf", polledFile(QStringLiteral("polled.cpf"), 10055, "Room")},
                                  {"project/Polled.vkp", design}}));
            bytes = fileBytes(archive);
        } else {
            // The entity row: a file that would grow large if its entities were expanded.
            bytes = entityBomb();
        }
        if (!bytes.isEmpty())
            QVERIFY(writeFile(path, bytes));

        // Told without waiting for the user: a notice, never a blocking box.
        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("could not be opened"));
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        // Refused without reading it all: counted in this thread's processor
        // time, which a busy machine does not stretch but reading 8 MB or
        // expanding the entities would.
        ThreadCpuTimer cpu;
        model->openPanel(model->getStartupPath());
        QVERIFY2(cpu.elapsed() < patience(2000), qPrintable(QString::number(cpu.elapsed())));

        // Exactly one dialog, and it is a notice rather than a blocking box.
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().kind, ShownDialog::Notice);
        const QStringList notices = boxes.texts();
        // The notice names the file in native separators.
        QVERIFY2(notices.first().contains(QDir::toNativeSeparators(path)), qPrintable(notices.first()));
        QVERIFY2(notices.first().contains(reason), qPrintable(notices.first()));
        QVERIFY2(model->getOpenError().contains(reason), qPrintable(model->getOpenError()));
        // The refused file leaves an empty root that still carries the file's name as its title.
        QCOMPARE(model->getRootControl()->getCount(), 0);
        QCOMPARE(model->getRootControl()->getTitle(), QStringLiteral("download.cpn"));

        // Still usable: going online and opening a good panel work.
        goOnline(*model);
        model->openPanel(DemoArchive);
        // A successful open clears the previous open error, and no further dialog appears.
        QVERIFY(model->getOpenError().isEmpty());
        QVERIFY(model->getRootControl()->getCount() > 0);
        QCOMPARE(boxes.shown().size(), 1);
        destroyModel(model);
    }

    // A design project that cannot be read is reported; the panel still opens.
    void unreadableDesignProjectIsReported()
    {
        // The diagnostics of the bad input each row feeds in.
        AllowedWarnings allowed;
        allowed.allow(QStringLiteral("^Could not read "));
        allowed.allow(QStringLiteral("^Fatal error on line "));
        allowed.allow(QStringLiteral("^The design project \".*\" could not be read: "));
        QTemporaryDir folder;
        const QString archive = folder.filePath(QStringLiteral("design.cpz"));
        // A good panel alongside a design project that is an entity bomb.
        QVERIFY(
            writeArchive(archive, {{"Polled.cpf", polledFile(QStringLiteral("polled.cpf"), 10055, "Room")},
                                   {"project/Polled.vkp", entityBomb()}}));
        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("could not be read"));
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        model->openPanel(archive);
        // One notice about the design project.
        QCOMPARE(boxes.texts(ShownDialog::Notice).size(), 1);
        const QStringList notices = boxes.texts();
        QVERIFY2(notices.first().contains("Polled.vkp") && notices.first().contains("entity"),
                 qPrintable(notices.first()));
        // A design project that cannot be read is not an open error: the panel's controls still
        // load.
        QVERIFY(model->getOpenError().isEmpty());
        QVERIFY(model->getRootControl()->getCount() > 0);
        destroyModel(model);
    }

    // Opening, closing and opening again leaves nothing behind (the sanitizers
    // watch this one).
    void openCloseOpen()
    {
        // A simulator with its default settings, so the archive's single transport can connect.
        DeviceSimulator simulator;
        QVERIFY(simulator.start());
        QTemporaryDir folder;
        const QString archive = folder.filePath(QStringLiteral("again.cpz"));
        QVERIFY(writePolledArchive(archive, simulator.tcpPort(), QStringLiteral("Again")));

        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        // Two rounds of open, online, offline and close, so anything the first round leaves behind
        // shows up in the second.
        for (int round = 0; round < 2; ++round) {
            model->openPanel(archive);
            goOnline(*model);
            // Going online brings up the archive's one transport.
            QTRY_VERIFY_WITH_TIMEOUT(model->getTransports()->getActiveCount() == 1, patience());
            model->setOnline(false);
            model->closePanel();
            // Closing removes every transport and clears the current panel.
            QCOMPARE(model->getTransports()->getCount(), 0);
            QVERIFY(!model->getCurrentPanel());
            // Carries out deferred deletions inside the round, so objects left from the first
            // round are freed before the second one starts.
            flushDeletions();
        }
        // A final open of the demo after both rounds, before the model is destroyed.
        model->openPanel(DemoArchive);
        destroyModel(model);
    }
};

VANTOR_TEST_MAIN(TestMModel)
#include "tst_MModel.moc"
