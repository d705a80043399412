// A design project that names more devices than any installation has is
// refused by the check that opening and receiving share, with the reason the
// user is told, and by the design reader itself; a design at the bound opens.

#include "AllowedWarnings.h"
#include "Controls/CComposite.h"
#include "ExpectedDialogs.h"
#include "Hardware/HChassis.h"
#include "Hardware/HRoot.h"
#include "Interface/IComposite.h"
#include "Model/MModel.h"
#include "Xml/XPanelFileCheck.h"
#include "Xml/XVKPHandler.h"

#include "InterfaceStandIn.h"
#include "ModelFixtures.h"
#include "PanelSender.h"
#include "Patience.h"
#include "TestEnvironment.h"
#include "ThreadCpuTimer.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace ModelFixtures;

namespace {

const QString TooMany = QStringLiteral("its design project holds more than %1 devices");

// A design of `devices` processors (each of the given class) and one block;
// labelled, the processors are labelled "Unit 1", "Unit 2" and so on.
QByteArray designOf(int devices, const QByteArray &className = "Talvo.Fabrix.Nodes.Devices.KOR",
                    const QByteArray &parent = "Nodes", bool labelled = false)
{
    QByteArray nodes;
    for (int i = 1; i <= devices; ++i)
        nodes +=
            "<Node className=\"" + className +
            "\" cardType=\"\" typeNumber=\"0\" portIndex=\"0\"><Property name=\"title\" value=\"KOR-310\"/>"
            "<Property name=\"nodeID\" value=\"" +
            QByteArray::number(i) + "\"/>" +
            (labelled ? "<Property name=\"label\" value=\"Unit " + QByteArray::number(i) + "\"/>" : "") +
            "<Property name=\"ipAddress\" value=\"127.0.0.1\"/>"
            "<Property name=\"serialPortNumber\" value=\"1\"/></Node>";
    return "<?xml version=\"1.0\"?><Project version=\"4.2\"><" + parent + ">" + nodes + "</" + parent +
           "></Project>";
}

// A panel file of one label whose connection section names the devices
// `references`, in order.
QByteArray panelConnecting(const QStringList &references)
{
    QByteArray connections;
    for (const QString &reference : references)
        connections +=
            "<Connection name=\"" + reference.toUtf8() +
            "\"><Property name=\"attributes\"><title>KOR-310</title><ipaddress>127.0.0.1</ipaddress>"
            "<serialport>1</serialport></Property></Connection>";
    QByteArray panel = labelPanel(1, 1, 1);
    panel.replace("<VKD>", "<VKD><Connections>" + connections + "</Connections>");
    return panel;
}

// `count` references "<prefix><i>", for i from `first` on.
QStringList references(const QString &prefix, int count, int first = 1)
{
    QStringList names;
    for (int i = first; i < first + count; ++i)
        names << prefix + QString::number(i);
    return names;
}

// A panel file of one label whose connection section names `devices`
// devices that no design holds.
QByteArray panelWithConnections(int devices)
{
    return panelConnecting(references(QStringLiteral("Device "), devices));
}

// designOf(devices), labelled, each device with one block: every device
// stays in the tree once the design is read.
QByteArray designWithBlocks(int devices)
{
    QByteArray design = designOf(devices, "Talvo.Fabrix.Nodes.Devices.KOR", "Nodes", true);
    design.replace("</Node>", "</Node><Node className=\"Talvo.Fabrix.Nodes.Gain\" cardType=\"\" "
                              "typeNumber=\"0\" portIndex=\"0\"><Property name=\"title\" value=\"Gain\"/>"
                              "<Property name=\"label\" value=\"Program\"/></Node>");
    return design;
}

// The warnings of a refused panel: opening's, the design reader's and the
// refusal `fatal` of the read that stopped.
void allowRefusal(AllowedWarnings &allowed, const QString &fatal)
{
    allowed.allow(QStringLiteral("^The control panel \".*\" could not be opened: "));
    allowed.allow(QStringLiteral("^Failed to find the chassis title"));
    allowed.allow(QStringLiteral("^Fatal error on line .*: ") + fatal);
    allowed.allow(QStringLiteral("^Could not read "));
}

// Why the design reader drops a device.
enum class Dropped { UnknownModel, NoBlocks };

// designWithBlocks(devices) and, first, one device that the design reader
// drops: its model ("KOR-999") is none it knows, or it has no block. The
// device is labelled "Unknown" and has node id 888.
QByteArray designWithADroppedDevice(int devices, Dropped why = Dropped::UnknownModel)
{
    const QByteArray model = why == Dropped::UnknownModel ? "KOR-999" : "KOR-310";
    const QByteArray block =
        why == Dropped::UnknownModel
            ? "<Node className=\"Talvo.Fabrix.Nodes.Gain\" cardType=\"\" typeNumber=\"0\" "
              "portIndex=\"0\"><Property name=\"title\" value=\"Gain\"/><Property "
              "name=\"label\" value=\"Program\"/></Node>"
            : "";
    QByteArray design = designWithBlocks(devices);
    design.replace("<Nodes>", "<Nodes><Node className=\"Talvo.Fabrix.Nodes.Devices.KOR\" cardType=\"\" "
                              "typeNumber=\"0\" portIndex=\"0\"><Property name=\"title\" value=\"" +
                                  model +
                                  "\"/><Property name=\"nodeID\" value=\"888\"/><Property name=\"label\" "
                                  "value=\"Unknown\"/></Node>" +
                                  block);
    return design;
}

QByteArray archiveOf(const QByteArray &design)
{
    return rawArchive({{"/Devices.cpf", labelPanel(1, 1, 1)}, {"/project/Devices.vkp", design}});
}

} // namespace

class TestDeviceBound : public QObject, private ModelRig
{
    Q_OBJECT

    // Receives `archive` in place of a panel of one device. Refused (with
    // the text `refusal` told), the panel there before stays, byte for
    // byte; received, the archive opens with `devices` devices.
    void receive(const QByteArray &archive, const QString &refusal, int devices)
    {
        AllowedWarnings allowed;
        allowed.allow(QStringLiteral("^Receive Mode Failure: "));
        allowed.allow(QStringLiteral("^Receive mode: "));
        designsFolder(QStringLiteral("/Designs"));
        MModel::setReceivePort(0);
        const QString downloaded = MModel::getDesignsFolder() + QStringLiteral("/download.cpn");
        const QByteArray before = archiveOf(designOf(1));
        QVERIFY(writeFile(downloaded, before));

        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("Receive Control Panel..."), QMessageBox::NoButton);
        if (!refusal.isEmpty())
            boxes.expect(refusal);
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        model->openPanel(downloaded);
        QCOMPARE(model->getOpenError(), QString());
        std::unique_ptr<PanelSender> sender;
        QObject::connect(model.get(), &MModel::receiveWaiting, model.get(), [&]() {
            sender = std::make_unique<PanelSender>(model->listeningReceivePort(), archive);
            sender->start();
        });
        QCOMPARE(model->receivePanel(), refusal.isEmpty());
        if (refusal.isEmpty()) {
            QCOMPARE(fileBytes(downloaded), archive);
            QCOMPARE(model->getOpenError(), QString());
            QList<HNode *> chassis;
            model->getHardwareRoot()->getNodeList(QStringLiteral("Chassis"), &chassis);
            QCOMPARE(chassis.size(), devices);
        } else {
            const QStringList told = boxes.texts(ShownDialog::Modal);
            QCOMPARE(told.size(), 1);
            QVERIFY2(told.first().contains(refusal), qPrintable(told.first()));
            QCOMPARE(fileBytes(downloaded), before);
        }
        sender.reset();
        destroyModel(model);
    }

private slots:
    void count_data()
    {
        QTest::addColumn<QByteArray>("design");
        QTest::addColumn<bool>("refused");
        const int max = HChassis::MaxDevices;
        QTest::newRow("one device") << designOf(1) << false;
        QTest::newRow("at the bound") << designOf(max) << false;
        QTest::newRow("one over the bound") << designOf(max + 1) << true;
        QTest::newRow("loudspeaker arrays") << designOf(max + 1, "Talvo.Fabrix.Nodes.Devices.Zarn") << true;
        QTest::newRow("conferencing processors") << designOf(max + 1, "Talvo.Fabrix.Nodes.Zq3300") << true;
        // What the reader makes no device of is no device.
        QTest::newRow("blocks") << designOf(max + 1, "Talvo.Fabrix.Nodes.Gain") << false;
        QTest::newRow("nodes outside the node list") << designOf(max + 1, "Devices.KOR", "Other") << false;
    }

    // The design project's own check, the panel check that opening and
    // receiving share, and opening itself agree.
    void count()
    {
        QFETCH(QByteArray, design);
        QFETCH(bool, refused);
        AllowedWarnings allowed;
        allowRefusal(allowed, QStringLiteral("the design holds more than 256 devices$"));

        const XVKPHandler::FileVersion found = XVKPHandler::checkFileVersion(design, QStringLiteral("test"));
        QCOMPARE(found.tooManyDevices(), refused);
        QCOMPARE(found.check, XVKPHandler::VersionCheck::Supported);

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("devices.cpz"));
        QVERIFY(writeFile(path, archiveOf(design)));
        QString reason;
        QCOMPARE(XPanelFileCheck::check(path, &reason), !refused);
        if (refused)
            QVERIFY2(reason.contains(TooMany.arg(HChassis::MaxDevices)), qPrintable(reason));

        ExpectedDialogs boxes;
        if (refused)
            boxes.expect(TooMany.arg(HChassis::MaxDevices));
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        model->openPanel(path);
        if (refused) {
            QVERIFY2(model->getOpenError().contains(TooMany.arg(HChassis::MaxDevices)),
                     qPrintable(model->getOpenError()));
        } else {
            QCOMPARE(model->getOpenError(), QString());
        }
        // Nothing over the bound was built.
        QList<HNode *> chassis;
        model->getHardwareRoot()->getNodeList(QStringLiteral("Chassis"), &chassis);
        QVERIFY(chassis.size() <= HChassis::MaxDevices);
        destroyModel(model);
    }

    void panelConnections_data()
    {
        QTest::addColumn<int>("devices");
        QTest::addColumn<bool>("refused");
        QTest::newRow("at the bound") << HChassis::MaxDevices << false;
        QTest::newRow("one over the bound") << HChassis::MaxDevices + 1 << true;
    }

    // Devices that only the panel file's connection section names count
    // too: over the bound, the panel is neither received nor shown, and
    // nothing goes online.
    void panelConnections()
    {
        QFETCH(int, devices);
        QFETCH(bool, refused);
        AllowedWarnings allowed;
        allowed.allow(QStringLiteral("^The control panel \".*\" could not be opened: "));
        allowed.allow(
            QStringLiteral("^Fatal error on line .*: a panel file connects more than 256 devices$"));
        allowed.allow(QStringLiteral("^Could not read "));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("download.cpf"));
        QVERIFY(writeFile(path, panelWithConnections(devices)));
        ExpectedDialogs boxes;
        if (refused)
            boxes.expect(QStringLiteral("connects more than %1 devices").arg(HChassis::MaxDevices));
        // Receiving takes what opening takes, by the same count.
        QString reason;
        QCOMPARE(XPanelFileCheck::check(path, &reason), !refused);
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        model->openPanel(path);
        QList<HNode *> chassis;
        model->getHardwareRoot()->getNodeList(QStringLiteral("Chassis"), &chassis);
        QCOMPARE(chassis.size(), refused ? 0 : devices);
        QCOMPARE(model->getOpenError().isEmpty(), !refused);
        goOnline(*model);
        QCOMPARE(model->getTransports()->getCount(), refused ? 0 : devices);
        destroyModel(model);
    }

    // The panel file's connections that find no device of the design add
    // devices to the design's: the check that receiving and opening share
    // counts what opening builds, and opening builds what the check counts.
    // A connection finds a device by its label or, as "Chassis|||<id>", by
    // its node id; one that finds none makes a device labelled with its name,
    // which a later connection of the same name finds.
    void designAndPanelTogether_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<QStringList>("connections");
        QTest::addColumn<int>("added"); // devices the connections make
        QTest::addColumn<bool>("refused");
        const int max = HChassis::MaxDevices;
        const QString fresh = QStringLiteral("New ");
        const QString unit = QStringLiteral("Unit ");
        const QString byID = QStringLiteral("Chassis|||");
        QTest::newRow("together at the bound") << max - 56 << references(fresh, 56) << 56 << false;
        QTest::newRow("together one over the bound") << max - 56 << references(fresh, 57) << 57 << true;
        QTest::newRow("a design at the bound and one connection") << max << references(fresh, 1) << 1 << true;
        QTest::newRow("every device connected by its label") << 200 << references(unit, 200) << 0 << false;
        QTest::newRow("every device connected by its node id") << 200 << references(byID, 200) << 0 << false;
        QTest::newRow("one new device named by 57 connections")
            << 200 << QStringList(57, fresh + QStringLiteral("1")) << 1 << false;
        QTest::newRow("every device connected and new ones at the bound")
            << 200 << references(unit, 200) + references(fresh, 56) << 56 << false;
        QTest::newRow("every device connected and new ones one over the bound")
            << 200 << references(unit, 200) + references(fresh, 57) << 57 << true;
        // A node id no device has finds nothing, not even the device the
        // same reference made before: each such connection makes one.
        QTest::newRow("a missing node id named by 56 connections")
            << 200 << QStringList(56, byID + QStringLiteral("999")) << 56 << false;
        QTest::newRow("a missing node id named by 57 connections")
            << 200 << QStringList(57, byID + QStringLiteral("999")) << 57 << true;
        // A device the design reader keeps is found by every connection
        // that names it: it counts once.
        QTest::newRow("a design at the bound, one device named twice by its node id")
            << max << QStringList(2, byID + QStringLiteral("5")) << 0 << false;
        QTest::newRow("a design at the bound, one device named by its label and its node id")
            << max << QStringList{unit + QStringLiteral("5"), byID + QStringLiteral("5")} << 0 << false;
        QTest::newRow("a design at the bound, every device named by its label and its node id")
            << max << references(unit, max) + references(byID, max) << 0 << false;
        QTest::newRow("a design at the bound, one device named twice, and one connection")
            << max << QStringList(2, byID + QStringLiteral("5")) + references(fresh, 1) << 1 << true;
    }

    void designAndPanelTogether()
    {
        QFETCH(int, design);
        QFETCH(QStringList, connections);
        QFETCH(int, added);
        QFETCH(bool, refused);
        AllowedWarnings allowed;
        allowRefusal(allowed, QStringLiteral("a panel file's connections and its design "));
        const QString together = QStringLiteral("a panel file's connections and its design project's devices "
                                                "name more than %1 devices (%2 and %3)")
                                     .arg(HChassis::MaxDevices)
                                     .arg(added)
                                     .arg(design);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("devices.cpz"));
        QVERIFY(writeFile(path, rawArchive({{"/Devices.cpf", panelConnecting(connections)},
                                            {"/project/Devices.vkp", designWithBlocks(design)}})));
        QString reason;
        QVERIFY2(XPanelFileCheck::check(path, &reason) == !refused, qPrintable(reason));
        if (refused)
            QVERIFY2(reason.contains(together), qPrintable(reason));

        ExpectedDialogs boxes;
        if (refused)
            boxes.expect(together);
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        model->openPanel(path);
        QList<HNode *> chassis;
        model->getHardwareRoot()->getNodeList(QStringLiteral("Chassis"), &chassis);
        QCOMPARE(chassis.size(), refused ? 0 : design + added);
        QCOMPARE(model->getOpenError().isEmpty(), !refused);
        destroyModel(model);

        // Receiving takes what opening takes.
        receive(fileBytes(path), refused ? together : QString(), design + added);
    }

    void droppedDesignDevice_data()
    {
        QTest::addColumn<int>("kept"); // design devices the reader keeps
        QTest::addColumn<QStringList>("connections");
        QTest::addColumn<int>("built"); // devices opening builds
        QTest::addColumn<int>("why");   // Dropped
        const int max = HChassis::MaxDevices;
        const QString dropped = QStringLiteral("Chassis|||888");
        const QString unknown = QStringLiteral("Unknown");
        QTest::newRow("named once by its node id")
            << max - 1 << QStringList{dropped} << max << int(Dropped::UnknownModel);
        QTest::newRow("named twice by its node id, at the bound")
            << max - 2 << QStringList(2, dropped) << max << int(Dropped::UnknownModel);
        QTest::newRow("named twice by its node id, one over")
            << max - 1 << QStringList(2, dropped) << max + 1 << int(Dropped::UnknownModel);
        QTest::newRow("named three times by its node id beside few devices")
            << 3 << QStringList(3, dropped) << 6 << int(Dropped::UnknownModel);
        QTest::newRow("named three times by its label")
            << max - 1 << QStringList(3, unknown) << max << int(Dropped::UnknownModel);
        QTest::newRow("named by its label and its node id, at the bound")
            << max - 2 << QStringList{unknown, dropped} << max << int(Dropped::UnknownModel);
        QTest::newRow("named by its label and its node id, one over")
            << max - 1 << QStringList{unknown, dropped} << max + 1 << int(Dropped::UnknownModel);
        QTest::newRow("without blocks, named twice by its node id, at the bound")
            << max - 2 << QStringList(2, dropped) << max << int(Dropped::NoBlocks);
        QTest::newRow("without blocks, named twice by its node id, one over")
            << max - 1 << QStringList(2, dropped) << max + 1 << int(Dropped::NoBlocks);
    }

    // A design device that the design reader drops (of a model it does not
    // know) is not there for the connections that name it: opening makes a
    // device for them as for any connection that finds none, one for each
    // connection by node id. The check that receiving and opening share
    // refuses exactly what opening would build over the bound, so that a
    // received panel it passes opens.
    void droppedDesignDevice()
    {
        QFETCH(int, kept);
        QFETCH(QStringList, connections);
        QFETCH(int, built);
        QFETCH(int, why);
        const bool refused = built > HChassis::MaxDevices;
        AllowedWarnings allowed;
        allowRefusal(allowed, QStringLiteral("a panel file's connections and its design "));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("devices.cpz"));
        QVERIFY(writeFile(
            path, rawArchive({{"/Devices.cpf", panelConnecting(connections)},
                              {"/project/Devices.vkp", designWithADroppedDevice(kept, Dropped(why))}})));
        QString reason;
        QVERIFY2(XPanelFileCheck::check(path, &reason) == !refused, qPrintable(reason));

        ExpectedDialogs boxes;
        if (refused)
            boxes.expect(QStringLiteral("name more than %1 devices").arg(HChassis::MaxDevices));
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        model->openPanel(path);
        QVERIFY2(model->getOpenError().isEmpty() == !refused, qPrintable(model->getOpenError()));
        QList<HNode *> chassis;
        model->getHardwareRoot()->getNodeList(QStringLiteral("Chassis"), &chassis);
        QCOMPARE(chassis.size(), refused ? 0 : built);
        destroyModel(model);

        // Receiving takes what opening takes.
        receive(fileBytes(path),
                refused ? QStringLiteral("name more than %1 devices").arg(HChassis::MaxDevices) : QString(),
                built);
    }

    // Every transport reports its state once the panel goes online, and each
    // report looks at every transport. With four times the devices going
    // online costs about four times the processor time (making each
    // transport dominates); a report that copied the list of transports for
    // each one it looked at made it about twenty times.
    void goingOnlineGrowsWithTheDevices()
    {
        auto online = [this](int devices) -> qint64 {
            QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("download.cpf"));
            if (!writeFile(path, panelWithConnections(devices)))
                return -1;
            InterfaceStandIn standIn;
            auto model = makeModel(standIn);
            model->openPanel(path);
            ThreadCpuTimer timer;
            goOnline(*model);
            const qint64 spent = qMax<qint64>(1, timer.elapsed());
            destroyModel(model);
            return spent;
        };
        const qint64 small = online(HChassis::MaxDevices / 4);
        const qint64 large = online(HChassis::MaxDevices);
        QVERIFY(small > 0 && large > 0);
        qDebug() << "Going online:" << small << "ms for" << HChassis::MaxDevices / 4 << "devices," << large
                 << "ms for" << HChassis::MaxDevices;
        QVERIFY2(large < 8 * small + 100, qPrintable(QStringLiteral("%1 ms for %2 devices, %3 ms for %4")
                                                         .arg(small)
                                                         .arg(HChassis::MaxDevices / 4)
                                                         .arg(large)
                                                         .arg(HChassis::MaxDevices)));
    }

    // The reader stops at the same device as the check, whoever calls it.
    void readerRefusesTooManyDevices()
    {
        AllowedWarnings allowed;
        allowed.allow(QStringLiteral("^Failed to find the chassis title"));
        allowed.allow(QStringLiteral("^Fatal error on line .*: the design holds more than 256 devices$"));
        allowed.allow(QStringLiteral("^Could not read "));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Devices.vkp"));
        QVERIFY(writeFile(path, designOf(HChassis::MaxDevices + 1)));
        HRoot root;
        QVERIFY(!root.loadModel(path, nullptr, false));
        QList<HNode *> chassis;
        root.getNodeList(QStringLiteral("Chassis"), &chassis);
        QVERIFY(chassis.size() <= HChassis::MaxDevices);
        flushDeletions();
    }

    // A received archive over the bound is refused and the panel there
    // before stays, byte for byte.
    void receiveRefusesTooManyDevices()
    {
        AllowedWarnings allowed;
        allowed.allow(QStringLiteral("^Failed to find the chassis title"));
        allowed.allow(QStringLiteral("^Fatal error on line .*: the design holds more than 256 devices$"));
        allowed.allow(QStringLiteral("^Could not read "));
        receive(archiveOf(designOf(HChassis::MaxDevices + 1)), TooMany.arg(HChassis::MaxDevices), 0);
        QCOMPARE(QDir(MModel::getDesignsFolder()).entryList(QDir::Files), QStringList{"download.cpn"});
    }

    // Receiving refuses a panel that opening would refuse for the devices
    // it builds for a dropped design device, and keeps the one there.
    void receiveRefusesWhatOpeningRefuses()
    {
        AllowedWarnings allowed;
        allowed.allow(QStringLiteral("^Receive Mode Failure: "));
        allowed.allow(QStringLiteral("^Receive mode: "));
        allowRefusal(allowed, QStringLiteral("a panel file's connections and its design "));
        designsFolder(QStringLiteral("/Designs"));
        MModel::setReceivePort(0);
        const QString downloaded = MModel::getDesignsFolder() + QStringLiteral("/download.cpn");
        const QByteArray before = archiveOf(designOf(1));
        QVERIFY(writeFile(downloaded, before));

        const QString tooMany = QStringLiteral("name more than %1 devices").arg(HChassis::MaxDevices);
        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("Receive Control Panel..."), QMessageBox::NoButton);
        boxes.expect(tooMany);
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        model->openPanel(downloaded);
        QCOMPARE(model->getOpenError(), QString());

        const QByteArray received =
            rawArchive({{"/Devices.cpf", panelConnecting(QStringList(2, QStringLiteral("Chassis|||888")))},
                        {"/project/Devices.vkp", designWithADroppedDevice(HChassis::MaxDevices - 1)}});
        std::unique_ptr<PanelSender> sender;
        QObject::connect(model.get(), &MModel::receiveWaiting, model.get(), [&]() {
            sender = std::make_unique<PanelSender>(model->listeningReceivePort(), received);
            sender->start();
        });
        QVERIFY(!model->receivePanel());
        const QStringList told = boxes.texts(ShownDialog::Modal);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(tooMany), qPrintable(told.first()));
        QCOMPARE(fileBytes(downloaded), before);
        QCOMPARE(QDir(MModel::getDesignsFolder()).entryList(QDir::Files), QStringList{"download.cpn"});
        sender.reset();
        destroyModel(model);
    }
};

VANTOR_TEST_MAIN(TestDeviceBound)
#include "tst_DeviceBound.moc"
