// The setup menu on a model bound to a stand-in interface: its commands
// under a translation, its texts, and the status it gives of devices that
// get no connection; the scene menu's entries.

#include "AllowedWarnings.h"
#include "Controls/CCanvas.h"
#include "Model/MModel.h"
#include "Model/MQmlInterface.h"
#include "Model/MSetupMenu.h"
#include "RewritingTranslator.h"
#include "RichText/WShownPlainText.h"
#include "RichText/WTextBounds.h"
#include "Utilities/USettings.h"

#include "CostlyTexts.h"
#include "DemoOnSimulator.h"
#include "InterfaceStandIn.h"
#include "ModelFixtures.h"
#include "TestEnvironment.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace ModelFixtures;

namespace {
// The demo archive that informationTexts opens.
const QString DemoArchive = QStringLiteral(":/data/Vantor/Demo.cpz");
} // namespace

// Each private slot is a QtTest test function, with cleanup run after every data row. ModelRig is
// inherited privately; helpers such as makeModel and destroyModel are called unqualified, from it
// or from ModelFixtures.
class TestMSetupMenu : public QObject, private ModelRig
{
    Q_OBJECT

private slots:
    // The models here go online against devices nothing serves, the demo's
    // amplifier among them.
    void initTestCase() { DemoOnSimulator::allowAbsentDevices(); }
    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    // Removes the designs path setting after every row, so no folder carries over.
    void cleanup()
    {
        USettings::remove(USettings::Store::Designs, QString::fromLatin1(USettings::KeyDesignsPath));
        flushDeletions();
    }

    // Rows give a command, whether systemSettings handles it, and the id setupCommandId maps it
    // to, or "" for none.
    void systemSettings_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("id");
        QTest::newRow("device status") << "Device Status" << true << "deviceStatus";
        QTest::newRow("device status by id") << "deviceStatus" << true << "deviceStatus";
        QTest::newRow("exit without interface") << "Exit now" << true << "exit";
        QTest::newRow("exit by id") << "exit" << true << "exit";
        // The about text must map to about, not to the entry for the IP address.
        QTest::newRow("about matches about, not IP address") << "About Vantor Remote..." << true << "about";
        QTest::newRow("receive entry") << "Receive..." << true << "receive";
        QTest::newRow("unknown") << "Setup" << false << "";
        // A command that differs only in case is not matched.
        QTest::newRow("case matters") << "receive..." << false << "";
        QTest::newRow("ids are whole words") << "deviceStatusNow" << false << "";
        // A text in angle brackets maps to no id.
        QTest::newRow("a translated text is no command") << "<Receive...>" << false << "";
        // An empty command has no id and is not handled.
        QTest::newRow("empty") << "" << false << "";
    }

    // Commands are ids or English texts: a translation installed changes
    // neither (it would only change what the user reads).
    void systemSettings()
    {
        QFETCH(QString, command);
        QFETCH(bool, handled);
        QFETCH(QString, id);
        // Installed before the lookups, so a row passes only if ids and English texts are matched
        // without going through the translator.
        RewritingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        QCOMPARE(MModel::setupCommandId(command), id);
        if (id != QLatin1String("receive")) { // receive mode has tests of its own
            MModel model;
            // A model with no interface object or panel, as the "exit without interface" row
            // needs.
            model.initModel();
            QCOMPARE(model.systemSettings(command), handled);
        }
        QCoreApplication::removeTranslator(&translator);
    }

    void informationTexts()
    {
        QCOMPARE(MModel::getVersionString(),
                 QStringLiteral("Version 3.1.18.0\n\nCopyright \u00A9 Talvo. All rights reserved."));
        QVERIFY(MModel::getMobileIPAddressString().startsWith(QLatin1String("Mobile IP Address:\n\n")));
        const QString addresses = MModel::getNetworkAddressString();
        // The address list holds no loopback 127.0.0.x address and nothing with a colon, as an
        // IPv6 address would have.
        QVERIFY(!addresses.contains(QLatin1String("127.0.0.")));
        QVERIFY(!addresses.contains(QLatin1Char(':')));

        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        // Before any panel is open there is no status to give.
        QCOMPARE(model->getNetworkStatusString(), QStringLiteral("No network information available."));
        model->openPanel(DemoArchive);
        QVERIFY(model->getProjectInfoString().contains(QLatin1String("Vantor Demo Room")));
        model->setOnline(true);
        model->loadInterfaces();
        const QString status = model->getNetworkStatusString();
        // Starts with the demo's processor and ends in a blank line.
        QVERIFY2(status.startsWith(QLatin1String("Demo Processor")), qPrintable(status));
        QVERIFY(status.endsWith(QLatin1String("\n\n")));
        // The demo design lists its loudspeaker array and amplifier for the dashboard.
        QVERIFY(model->shouldDisplayDeviceStatusDashboard());
        // Two entries, the loudspeaker array and the amplifier.
        QCOMPARE(model->getDeviceStatusList().size(), 2);
        QVERIFY(model->systemSettings(QStringLiteral("Device Status")));
        destroyModel(model);
    }

    // A device that gets no connection is listed with the reason.
    void networkStatusListsDevicesWithoutConnection_data()
    {
        // Rows give the address and port written into both files, and the full status expected.
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QByteArray>("port");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bad address") << QByteArray("not-an-address") << QByteArray("10055")
                                     << "Polled Processor - Offline - no connection: the address "
                                        "\"not-an-address\" is no IP address\n\n";
        // 70000 lies outside 1 to 65535.
        QTest::newRow("bad port")
            << QByteArray("127.0.0.1") << QByteArray("70000")
            << "Polled Processor - Offline - no connection: the port \"70000\" is not from 1 "
               "to 65535\n\n";
    }

    void networkStatusListsDevicesWithoutConnection()
    {
        AllowedWarnings allowed;
        // Covers both warnings the chassis logs: a host name, or an address or port that is not
        // valid.
        allowed.allow(QStringLiteral(
            "^Chassis \".*\" : the address \".*\" (is a host name|or the port \".*\" is not valid)"));
        QFETCH(QByteArray, address);
        QFETCH(QByteArray, port);
        QFETCH(QString, expected);
        QByteArray design = readFixture(QStringLiteral("polled.vkp"));
        design.replace("value=\"127.0.0.1\"", "value=\"" + address + "\"");
        design.replace("@PORT@", port);
        QTemporaryDir folder;
        const QString archive = folder.filePath(QStringLiteral("status.cpz"));
        QByteArray panel = readFixture(QStringLiteral("polled.cpf"));
        panel.replace(">127.0.0.1<", ">" + address + "<");
        panel.replace("@PORT@", port);
        QVERIFY(writeArchive(archive, {{"Polled.cpf", panel}, {"project/Polled.vkp", design}}));
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        model->openPanel(archive);
        // Nothing is reported before going online.
        QCOMPARE(model->getNetworkStatusString(), QStringLiteral("No network information available."));
        goOnline(*model);
        // The device name, " - Offline - no connection: ", the reason, then a blank line.
        QCOMPARE(model->getNetworkStatusString(), expected);
        destroyModel(model);
    }

    // A device's label of the design file shows in the network status as
    // its text item can lay it out: a costly one shortened, with one warning.
    void networkStatusShowsLabelsAsMeasured_data() { CostlyTexts::addRows(); }

    // CostlyTexts rows give a text and whether it is too costly to lay out in full.
    void networkStatusShowsLabelsAsMeasured()
    {
        AllowedWarnings allowed;
        allowed.allow(QStringLiteral("^Chassis \".*\" : the address \".*\" is a host name"));
        QFETCH(QString, text);
        QFETCH(bool, costly);
        QByteArray design = polledFile(QStringLiteral("polled.vkp"), 10055, QStringLiteral("Polled Room"));
        design.replace("value=\"127.0.0.1\"", "value=\"not-an-address\"");
        // The processor's label in the design becomes the row's text.
        design.replace("value=\"Polled Processor\"", "value=\"" + text.toUtf8() + "\"");
        QByteArray panel = polledFile(QStringLiteral("polled.cpf"), 10055, QStringLiteral("Polled Room"));
        panel.replace(">127.0.0.1<", ">not-an-address<");
        QTemporaryDir folder;
        const QString archive = folder.filePath(QStringLiteral("status.cpz"));
        QVERIFY(writeArchive(archive, {{"Polled.cpf", panel}, {"project/Polled.vkp", design}}));
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        model->openPanel(archive);
        goOnline(*model);
        // One warning tagged "Network status" for a costly text, none otherwise.
        CostlyTexts::expectOneWarning("Network status", costly);
        const QString reason =
            QStringLiteral(" - Offline - no connection: the address \"not-an-address\" is no IP address\n\n");
        const QString status = model->getNetworkStatusString();
        QVERIFY(status.endsWith(reason));
        // chopped removes the reason, leaving only the label as shown.
        QVERIFY(CostlyTexts::shownAsMeasured(status.chopped(reason.size()), text, costly));
        destroyModel(model);
    }

    // A scene's title shows in the scene menu as its entry can lay it out;
    // choosing a shortened entry still chooses its scene.
    void sceneMenuShowsTitlesAsMeasured_data() { CostlyTexts::addRows(); }

    void sceneMenuShowsTitlesAsMeasured()
    {
        QFETCH(QString, text);
        QFETCH(bool, costly);
        QByteArray panel = polledFile(QStringLiteral("polled.cpf"), 10055, QStringLiteral("Polled Room"));
        // Confirms that the fixture has the Other scene before renaming it.
        QVERIFY(panel.contains("<Scene name=\"Other\">"));
        panel.replace("<Scene name=\"Other\">", "<Scene name=\"" + text.toUtf8() + "\">");
        QTemporaryDir folder;
        const QString archive = folder.filePath(QStringLiteral("scenes.cpz"));
        QVERIFY(writeArchive(archive, {{"Polled.cpf", panel},
                                       {"project/Polled.vkp", polledFile(QStringLiteral("polled.vkp"), 10055,
                                                                         QStringLiteral("Polled Room"))}}));
        // MQmlInterface publishes model data on the engine's root context; sceneMenuData is read
        // back from it.
        QQmlEngine engine;
        MQmlInterface userInterface;
        userInterface.setContext(engine.rootContext());
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        userInterface.setModel(model.get());
        model->setInterfaceObject(&standIn); // the properties QML declares
        // Expected before openPanel, which builds the scene menu.
        CostlyTexts::expectOneWarning("Scene menu", costly);
        model->openPanel(archive);
        const QStringList entries = engine.rootContext()->contextProperty("sceneMenuData").toStringList();
        // Main first, then the renamed scene.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0), QStringLiteral("Main"));
        QVERIFY(CostlyTexts::shownAsMeasured(entries.at(1), text, costly));
        // Refreshing must reuse the measured entries: the list stays the same and the single
        // warning stays single.
        model->refreshPanel(); // as the window settles: measured once
        QCOMPARE(engine.rootContext()->contextProperty("sceneMenuData").toStringList(), entries);
        // The shown, possibly shortened entry still selects the scene whose full title is text.
        QVERIFY(userInterface.postCommand(QStringLiteral("scene"), entries.at(1)));
        QCOMPARE(standIn.sceneTitle, text);
        // Detached before the model is destroyed.
        userInterface.detachModel();
        destroyModel(model);
    }

    // Names far longer than a line, each admitted: the scene menu and the
    // network status hand over no more than a line could ever hold, without
    // a warning, and choosing a cut entry selects its scene, also where two
    // entries read alike.
    void longNamesShowOnOneLine()
    {
        AllowedWarnings allowed;
        allowed.allow(QStringLiteral("^Chassis \".*\" : the address \".*\" is a host name"));
        // Any warning saying "shown shortened" fails the test, since these names are admitted in
        // full.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("shown shortened")));
        // 2,600 characters in 20 runs of either direction, with line breaks.
        QString start;
        // Each even run is "Hall Lobby\n", 11 characters, repeated 13 times to 143 and cut to 130.
        for (int run = 0; run < 20; ++run)
            start +=
                (run % 2 ? QString::fromUtf8("\u05d0\u05d5\u05dc\u05dd ") : QStringLiteral("Hall Lobby\n"))
                    .repeated(13)
                    .left(130);
        // first and second share the long start and differ only after it, so both cut entries read
        // alike.
        const QString first = start + QStringLiteral(" first");
        const QString second = start + QStringLiteral(" second");
        // Precondition: the measure admits the name, so no shortening warning is due.
        QVERIFY(WTextBounds::measure(first, false).refusal().isEmpty());

        QByteArray design = polledFile(QStringLiteral("polled.vkp"), 10055, QStringLiteral("Polled Room"));
        design.replace("value=\"127.0.0.1\"", "value=\"not-an-address\"");
        // Line breaks as references: an attribute's own line breaks read as spaces.
        const auto attribute = [](const QString &text) {
            return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("&#10;")).toUtf8();
        };
        design.replace("value=\"Polled Processor\"", "value=\"" + attribute(first) + "\"");
        QByteArray panel = polledFile(QStringLiteral("polled.cpf"), 10055, QStringLiteral("Polled Room"));
        panel.replace(">127.0.0.1<", ">not-an-address<");
        // Main is renamed to first and Other to second.
        panel.replace("<Scene name=\"Main\">", "<Scene name=\"" + attribute(first) + "\">");
        panel.replace("<Scene name=\"Other\">", "<Scene name=\"" + attribute(second) + "\">");
        QTemporaryDir folder;
        const QString archive = folder.filePath(QStringLiteral("long.cpz"));
        QVERIFY(writeArchive(archive, {{"Polled.cpf", panel}, {"project/Polled.vkp", design}}));
        QQmlEngine engine;
        MQmlInterface userInterface;
        userInterface.setContext(engine.rootContext());
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        userInterface.setModel(model.get());
        model->setInterfaceObject(&standIn);
        model->openPanel(archive);

        const QStringList entries = engine.rootContext()->contextProperty("sceneMenuData").toStringList();
        QCOMPARE(entries.size(), 2);
        // The first LineCharacters characters of start, line breaks turned to spaces, then an
        // ellipsis; the endings that tell the names apart fall beyond the cut.
        const QString cut =
            start.left(WShownPlainText::LineCharacters).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
            QChar(0x2026);
        QCOMPARE(entries.at(0), cut);
        QCOMPARE(entries.at(1), cut);
        // Choosing by index tells apart entries that read alike; index 2 lies past the two entries
        // and is refused.
        QVERIFY(userInterface.chooseSceneEntry(1));
        QCOMPARE(standIn.sceneTitle, second);
        QVERIFY(userInterface.chooseSceneEntry(0));
        QCOMPARE(standIn.sceneTitle, first);
        QVERIFY(!userInterface.chooseSceneEntry(2));

        goOnline(*model);
        const QString status = model->getNetworkStatusString();
        // The status cuts at BoxLineCharacters, not at LineCharacters.
        const QString label =
            start.left(WShownPlainText::BoxLineCharacters).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
            QChar(0x2026);
        QVERIFY2(status.startsWith(label + QStringLiteral(" - Offline")), qPrintable(status.left(200)));
        // The label's own line breaks are replaced, leaving only the blank line that closes the
        // entry.
        QCOMPARE(status.count(QLatin1Char('\n')), 2);
        userInterface.detachModel();
        destroyModel(model);
    }
};

VANTOR_TEST_MAIN(TestMSetupMenu)
#include "tst_MSetupMenu.moc"
