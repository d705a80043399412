/*
 * Exercises HChassis, the chassis node of the hardware tree, under Qt Test: platform choice from
 * the constructor type and the device type, design and panel property parsing, completion against
 * title lists, searches in the tree, transport choice and address and port checks, the
 * networked-amplifier proxy decision kept in USettings, the room-combining book, writing and
 * tear-down. initTestCase installs one protocol maker for the whole run, and it records each
 * platform a chassis asks for in g_protocolRequests. init empties that list and the proxy stores,
 * so no test sees another's settings. Tests that must not touch the network swap in a recording
 * transport maker behind a scope guard; the others run against a DeviceSimulator or a
 * WebSocketTestServer and wait with timeouts passed through patience(). cleanup flushes deferred
 * deletes, so transports and protocols released with deleteLater are gone before the next test
 * starts.
 */
#include "FakePanelHost.h"
#include "MessageLog.h"
#include "Patience.h"
#include "RecordingInterface.h"
#include "RecordingProtocol.h"
#include "TestEnvironment.h"
#include "WebSocketTestServer.h"

#include "DeviceSimulator.h"
#include "Hardware/HChassis.h"
#include "Hardware/HRoot.h"
#include "Interface/IInterface.h"
#include "Interface/ITcpClient.h"
#include "Interface/IUDPClient.h"
#include "Interface/IWebSocketClient.h"
#include "Protocol/PVXQProtocol.h"
#include "Rest/VxqModelRepository.h"
#include "Rest/VxqRestApiRepository.h"
#include "Utilities/USettings.h"
#include "Xml/XmlWriter.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QXmlAttributes>
#include <QtTest>

#include <memory>

namespace {

// Builds a pair of "name" and "value" attributes, the form in which the tests hand one design
// property to processProperty.
QXmlAttributes xmlProperty(const QString &name, const QString &value)
{
    QXmlAttributes attributes;
    attributes.append("name", QString(), "name", name);
    attributes.append("value", QString(), "value", value);
    return attributes;
}

// The platforms the chassis asked protocols for, in order.
QStringList g_protocolRequests;

// A chassis filled the way the design reader fills one.
std::unique_ptr<HChassis> makeChassis(const QString &title, const QString &deviceType, const QString &address,
                                      const QString &port = QString(), const QString &type = QString())
{
    // The constructor type is what chooses the platform and the default serial port (see
    // construction). The label is always the title plus " label", and the offline-warning pattern
    // in proxyDecision relies on that text ("VXQ-8 label").
    auto chassis = std::make_unique<HChassis>(type);
    chassis->processProperty(xmlProperty("title", title));
    chassis->processProperty(xmlProperty("label", title + " label"));
    // An empty device type is not passed at all, so a loudspeaker-array chassis built here has no
    // device type, as the completion and transport rows expect.
    if (!deviceType.isEmpty())
        chassis->processProperty(xmlProperty("deviceType", deviceType));
    chassis->processProperty(xmlProperty("ipAddress", address));
    // Without a port the constructor's default serial port stays, for example "10055" for the
    // default platform.
    if (!port.isEmpty())
        chassis->processProperty(xmlProperty("serialPortNumber", port));
    return chassis;
}

// A node of the chassis that a panel control uses, so the chassis opens its
// transport when it goes online.
HNode *addUsedNode(HChassis *chassis)
{
    // The node is added to the chassis first and only then marked as used by a panel.
    auto *node = new HNode;
    chassis->addNode(node);
    node->setInPanel(true);
    return node;
}

// A room-combiner block: adds its rooms to the book of its chassis.
class RoomBlock : public HNode
{
    Q_OBJECT

public:
    // Holds the combiner group and the room numbers that setUpRCGroupInfo later enters into a
    // book.
    RoomBlock(int group, QList<int> rooms) : m_group(group), m_rooms(std::move(rooms)) {}

    // Enters each room under the block's group as a combiner room named "Block-Room N" with node
    // ID 100 + N. Room 4, for example, gets node ID 104, which roomCombiningBook reads back
    // through getRoomNodeID(1, 4).
    void setUpRCGroupInfo(HRCGroupInfo &info) override
    {
        for (int room : qAsConst(m_rooms))
            info.addRoom(room, QStringLiteral("Block-Room %1").arg(room), m_group, RoomType_Combiner,
                         100 + room, {});
    }

private:
    int m_group;
    QList<int> m_rooms;
};

// Removes the five proxy keys from the Proxy store and the amplifier address from the Fullscreen
// store. init calls it, so every test starts with no stored proxy type or info, no user address
// and no mark that a design had an amplifier.
void clearProxyStores()
{
    for (const char *key : {USettings::KeyIsVxqIpSet, USettings::KeyVxqIp, USettings::KeyProxyType,
                            USettings::KeyProxyInfo, USettings::KeyIsDesignHasVxq})
        USettings::remove(USettings::Store::Proxy, QLatin1String(key));
    USettings::remove(USettings::Store::Fullscreen, QLatin1String(USettings::KeyVxqIp));
}

// What an amplifier logs when it looks for its way to the network and finds
// no main chassis, or no proxy at all.
const char *const NoMainChassisWarning = "Failed to obtain RTC for VXQ.";
// Both warnings are registered together by expectAmplifierWithoutProxy. Each registered message
// must then actually appear, or Qt Test fails the test.
const char *const NoProxyWarning = "Warning: There is no Proxy configured for the VXQ to communicate with.";

// Call this only right before an amplifier chassis configures its transport with neither a main
// chassis nor a PC proxy address, since each ignored message is expected exactly once.
void expectAmplifierWithoutProxy()
{
    QTest::ignoreMessage(QtWarningMsg, NoMainChassisWarning);
    QTest::ignoreMessage(QtWarningMsg, NoProxyWarning);
}

// Returns an invalid QVariant for a missing key, so toBool() gives false and toString() gives an
// empty string, which the "first run" rows compare against.
QVariant proxyValue(const char *key)
{
    return USettings::value(USettings::Store::Proxy, QLatin1String(key));
}

// Every protocol the chassis asks for is a RecordingProtocol, and the requested platform is
// appended to g_protocolRequests. Because init empties the list, each test sees only the requests
// made during its own run.
void installRecordingProtocols()
{
    HChassis::setProtocolMaker([](const QString &platform) -> PProtocol * {
        g_protocolRequests.append(platform);
        return new RecordingProtocol;
    });
}

// Delivers only DeferredDelete events, to every receiver, so objects released with deleteLater are
// destroyed without running the whole event loop. The QPointer checks that follow rely on this.
void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Each private slot is one test. Slots with a _data partner run once per row added there.
class TestHChassis : public QObject
{
    Q_OBJECT

private slots:
    // The maker stays for the whole run; withoutProtocol swaps it briefly and puts it back right
    // away.
    void initTestCase() { installRecordingProtocols(); }

    // Hands the chassis an empty maker at the end of the run, the same way the transport guards do
    // for the transport maker.
    void cleanupTestCase() { HChassis::setProtocolMaker({}); }

    void init()
    {
        clearProxyStores();
        g_protocolRequests.clear();
    }

    // Flushing here means objects a test released with deleteLater cannot outlive it and show up
    // in the next test.
    void cleanup() { processDeferredDeletes(); }

    // --- Construction, platform and completion ------------------------------------------

    void construction_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("dashboard");

        // Constructor types: an empty type and "KOR" both give the KOR platform on port 10055 and
        // no dashboard role. "Zarn" gives KA24 on 49494 and a health-dashboard node. The type is
        // case-sensitive, so "zarn" falls back to KOR.
        QTest::newRow("default") << QString() << "KOR"
                                 << "10055" << false;
        QTest::newRow("processor code") << "KOR"
                                        << "KOR"
                                        << "10055" << false;
        QTest::newRow("loudspeaker array") << "Zarn"
                                           << "KA24"
                                           << "49494" << true;
        QTest::newRow("array code is case-sensitive") << "zarn"
                                                      << "KOR"
                                                      << "10055" << false;
    }

    // Also checks that exactly one protocol was requested, for the chosen platform. A fresh
    // chassis carries the chassis flag and category and already has a room-combining book, but has
    // no transport until it is configured.
    void construction()
    {
        QFETCH(QString, type);
        QFETCH(QString, platform);
        QFETCH(QString, port);
        QFETCH(bool, dashboard);

        HChassis chassis(type);
        QCOMPARE(chassis.getPlatform(), platform);
        QCOMPARE(chassis.getSerialPort(), port);
        QCOMPARE(chassis.isNodeForHealthDashboard(), dashboard);
        QCOMPARE(g_protocolRequests, QStringList{platform});
        QVERIFY(chassis.getProtocol());
        QVERIFY(chassis.getFlag(HNode::FlagChassis));
        QCOMPARE(chassis.asChassis(), &chassis);
        QCOMPARE(chassis.getNodeCategory(), QStringLiteral("Chassis"));
        QVERIFY(!chassis.getInterface());
        QVERIFY(chassis.getRCGroupInfo());
    }

    void loadPlatform_data()
    {
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("hexar");
        QTest::addColumn<bool>("dashboard");

        // Device-type prefixes: KOR, VKP, HXR and HX map to KOR, with HXR and HX also marking the
        // chassis as hexar. DV maps to DV, and VXQ and VT both map to VT. Of these rows only VXQ
        // makes a dashboard node. A lower-case or unknown prefix leaves the platform empty.
        QTest::newRow("KOR") << "KOR-310"
                             << "KOR" << false << false;
        QTest::newRow("VKP") << "VKP-2"
                             << "KOR" << false << false;
        QTest::newRow("HXR") << "HXR-4"
                             << "KOR" << true << false;
        QTest::newRow("HX") << "HX-8"
                            << "KOR" << true << false;
        QTest::newRow("DV") << "DV-4120"
                            << "DV" << false << false;
        QTest::newRow("VXQ") << "VXQ-8"
                             << "VT" << false << true;
        QTest::newRow("VT") << "VT-8200"
                            << "VT" << false << false;
        QTest::newRow("lower case") << "kor-310" << QString() << false << false;
        QTest::newRow("unknown") << "ZZ-1" << QString() << false << false;
    }

    // Setting the device type changes the platform but makes no new protocol. The single request
    // stays the one made for the default constructor's KOR platform.
    void loadPlatform()
    {
        QFETCH(QString, deviceType);
        QFETCH(QString, platform);
        QFETCH(bool, hexar);
        QFETCH(bool, dashboard);

        HChassis chassis;
        chassis.processProperty(xmlProperty("deviceType", deviceType));
        QCOMPARE(chassis.getPlatform(), platform);
        QCOMPARE(chassis.isHexar(), hexar);
        QCOMPARE(chassis.isNodeForHealthDashboard(), dashboard);
        // The protocol is made once, for the constructor's platform.
        QCOMPARE(g_protocolRequests, QStringList{"KOR"});
    }

    // Each design property name maps to its own getter, and nodeID is read as an integer.
    // isMainKOR is compared case-sensitively: "true" leaves FlagMain unset, and only "True" makes
    // the chassis main.
    void designProperties()
    {
        HChassis chassis;
        chassis.processProperty(xmlProperty("title", "KOR-310"));
        chassis.processProperty(xmlProperty("ipAddress", "127.0.0.4"));
        chassis.processProperty(xmlProperty("ipPort", "8080"));
        chassis.processProperty(xmlProperty("monitorPort", "9090"));
        chassis.processProperty(xmlProperty("serialPortNumber", "10056"));
        chassis.processProperty(xmlProperty("nodeID", "7"));
        chassis.processProperty(xmlProperty("isMainKOR", "true"));
        QCOMPARE(chassis.getTitle(), QStringLiteral("KOR-310"));
        QCOMPARE(chassis.getIPAddress(), QStringLiteral("127.0.0.4"));
        QCOMPARE(chassis.getIPPort(), QStringLiteral("8080"));
        QCOMPARE(chassis.getMonitorPort(), QStringLiteral("9090"));
        QCOMPARE(chassis.getSerialPort(), QStringLiteral("10056"));
        QCOMPARE(chassis.getNodeID(), 7);
        QVERIFY(!chassis.getFlag(HNode::FlagMain));
        chassis.processProperty(xmlProperty("isMainKOR", "True"));
        QVERIFY(chassis.isMain());
    }

    void panelAttributes()
    {
        HChassis chassis;
        const QList<QPair<QString, QString>> attributes = {{"title", "DV-4120"},
                                                           {"ipaddress", "127.0.0.8"},
                                                           {"ipport", "1"},
                                                           {"monitorport", "2"},
                                                           {"serialport", "10057"},
                                                           {"platform", "DV"},
                                                           {"ipAddress", "127.0.0.99"},
                                                           {"unknown", "x"}};
        for (auto attribute : attributes)
            chassis.processAttributes(attribute.first, attribute.second);
        chassis.terminateAttributes(QStringLiteral("platform"));
        QCOMPARE(chassis.getTitle(), QStringLiteral("DV-4120"));
        QCOMPARE(chassis.getIPAddress(), QStringLiteral("127.0.0.8"));
        QCOMPARE(chassis.getIPPort(), QStringLiteral("1"));
        QCOMPARE(chassis.getMonitorPort(), QStringLiteral("2"));
        QCOMPARE(chassis.getSerialPort(), QStringLiteral("10057"));
        QCOMPARE(chassis.getPlatform(), QStringLiteral("DV"));
        QVERIFY(!chassis.getInterface()); // configured only when going online
    }

    void completeNode_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("complete");

        // A title completes when it is in the title list for its device type, optionally followed
        // by a bracketed suffix with or without a blank, as in "ZQ-3300 (Main)". A leading
        // bracket, a title missing from the list, a change of case, a processor title under an
        // amplifier type, and an unknown device type all fail. Loudspeaker arrays complete from
        // the title alone, with no device type.
        QTest::newRow("listed processor") << QString() << "KOR-310"
                                          << "KOR-310" << true;
        QTest::newRow("blank and suffix") << QString() << "KOR-310"
                                          << "KOR-310 (RTC)" << true;
        QTest::newRow("suffix without blank") << QString() << "KOR-310"
                                              << "KOR-310(RTC)" << true;
        QTest::newRow("main suffix") << QString() << "KOR-310"
                                     << "ZQ-3300 (Main)" << true;
        QTest::newRow("title starting with a bracket") << QString() << "KOR-310"
                                                       << "(RTC) KOR-310" << false;
        QTest::newRow("unlisted title") << QString() << "KOR-999"
                                        << "KOR-999" << false;
        QTest::newRow("case-sensitive title") << QString() << "KOR-310"
                                              << "kor-310" << false;
        QTest::newRow("amplifier") << QString() << "DV-4120"
                                   << "DV-4120" << true;
        QTest::newRow("amplifier title in the processor list") << QString() << "DV-4120"
                                                               << "KOR-310" << false;
        QTest::newRow("unknown device type") << QString() << "ZZ-1"
                                             << "KOR-310" << false;
        QTest::newRow("loudspeaker array without dictionary") << "Zarn" << QString() << "KA24" << true;
        QTest::newRow("loudspeaker array with a suffix") << "Zarn" << QString() << "KA24 (Left)" << true;
    }

    // The log check runs both ways: a failed completion must log the missing-title message, and a
    // successful one must not.
    void completeNode()
    {
        QFETCH(QString, type);
        QFETCH(QString, deviceType);
        QFETCH(QString, title);
        QFETCH(bool, complete);

        MessageLog log;
        auto chassis = makeChassis(title, deviceType, "127.0.0.1", QString(), type);
        QCOMPARE(chassis->completeNode(), complete);
        QCOMPARE(log.contains("Failed to find the chassis title in resource file"), !complete);
    }

    // --- Finding chassis in the tree --------------------------------------------------------

    void treeSearches()
    {
        // Two chassis with IDs 1 and 2 sit under the root, and a plain node with ID 2 sits under
        // the first one. This lets the ID-only search show which node with a duplicate ID is
        // reached first.
        HRoot root;
        auto *first = makeChassis("KOR-310", "KOR-310", "127.0.0.1").release();
        auto *second = makeChassis("ZQ-3300", "KOR-310", "127.0.0.2").release();
        root.addNode(first);
        root.addNode(second);
        // Node IDs are set after the chassis join the tree, and the searches below only read them.
        first->setNodeID(1);
        second->setNodeID(2);
        auto *block = new HNode;
        block->setNodeID(2);
        first->addNode(block);

        // Both list searches return the two chassis in the order they were added. A chassis asked
        // for chassis below itself returns false, even when given a null list pointer.
        QList<HNode *> list;
        QVERIFY(root.getNodeList("Chassis", &list));
        QCOMPARE(list, (QList<HNode *>{first, second}));
        QVERIFY(root.getExpandedNodeList("Chassis", &list));
        QCOMPARE(list, (QList<HNode *>{first, second}));
        QVERIFY(!first->getNodeList("Chassis", nullptr));

        // A category-only search returns the first chassis. A chassis has no "Blocks" node here.
        // With ID 2, the category search picks the second chassis. With an empty category, the
        // block under the first chassis is returned instead of the second chassis, so the search
        // looks into the first chassis' children before its sibling. A property search matches on
        // the title value.
        QCOMPARE(root.findNode(QStringLiteral("Chassis")), first);
        QCOMPARE(first->findNode(QStringLiteral("Blocks")), nullptr);
        QCOMPARE(root.findNode(QStringLiteral("Chassis"), 2), second);
        QCOMPARE(root.findNode(QStringLiteral(""), 2), block); // found among the children
        QCOMPARE(root.findNode("Chassis", "title", "ZQ-3300"), second);
        QCOMPARE(root.findNode("Chassis", "label", "nothing"), nullptr);

        // Nothing qualifies for the health dashboard until the loudspeaker-array chassis joins.
        // After that the list holds only the array, and the array asked about itself returns
        // false.
        QVERIFY(!root.getNodeListForHealthDashBoard(&list));
        auto *array = makeChassis("KA24", QString(), "127.0.0.3", QString(), "Zarn").release();
        root.addNode(array);
        QVERIFY(root.getNodeListForHealthDashBoard(&list));
        QCOMPARE(list, QList<HNode *>{array});
        QVERIFY(!array->getNodeListForHealthDashBoard(nullptr));
    }

    void isNodeAlreadyPresent_data()
    {
        QTest::addColumn<QString>("existingTitle");
        QTest::addColumn<QString>("newTitle");
        QTest::addColumn<int>("newNodeID");
        QTest::addColumn<bool>("present");

        // A chassis counts as present only with the same node ID and a title equal to the existing
        // one. The new title may carry " (Main)" beyond the existing title, but not the other way
        // round.
        QTest::newRow("same") << "KOR-310"
                              << "KOR-310" << 4 << true;
        QTest::newRow("main suffix on the new one") << "KOR-310"
                                                    << "KOR-310 (Main)" << 4 << true;
        QTest::newRow("main suffix on the existing one") << "KOR-310 (Main)"
                                                         << "KOR-310" << 4 << false;
        QTest::newRow("other node ID") << "KOR-310"
                                       << "KOR-310" << 5 << false;
        QTest::newRow("other title") << "KOR-310"
                                     << "KOR-520" << 4 << false;
    }

    void isNodeAlreadyPresent()
    {
        QFETCH(QString, existingTitle);
        QFETCH(QString, newTitle);
        QFETCH(int, newNodeID);
        QFETCH(bool, present);

        HRoot root;
        auto *existing = makeChassis(existingTitle, "KOR-310", "127.0.0.1").release();
        existing->setNodeID(4);
        root.addNode(existing);
        auto candidate = makeChassis(newTitle, "KOR-310", "127.0.0.1");
        candidate->setNodeID(newNodeID);
        // The existing chassis is returned only in the "present" rows, and a null root always
        // gives null.
        QCOMPARE(candidate->isNodeAlreadyPresent(&root), present ? existing : nullptr);
        QCOMPARE(candidate->isNodeAlreadyPresent(nullptr), nullptr);
    }

    // --- Transport set-up and validation ------------------------------------------------------

    void transportKinds_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("udp");

        // The transport key is the platform for processors and amplifiers, and the title for
        // loudspeaker arrays whatever their device type. Arrays talk over UDP and all the others
        // over TCP.
        QTest::newRow("processor") << QString() << "KOR-310"
                                   << "KOR-310"
                                   << "KOR" << false;
        QTest::newRow("amplifier") << QString() << "DV-4120"
                                   << "DV-4120"
                                   << "DV" << false;
        QTest::newRow("loudspeaker array") << "Zarn"
                                           << "KA24" << QString() << "KA24" << true;
        QTest::newRow("array whatever its device type") << "Zarn"
                                                        << "KA24"
                                                        << "KOR-310"
                                                        << "KA24" << true;
        QTest::newRow("array with its own device type") << "Zarn"
                                                        << "KA24"
                                                        << "KA24"
                                                        << "KA24" << true;
    }

    // Going online builds the transport even though no node is used by a panel here. It links the
    // transport and the protocol both ways, makes the chassis the transport's owner, and copies
    // the address and the serial port into it.
    void transportKinds()
    {
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(QString, deviceType);
        QFETCH(QString, key);
        QFETCH(bool, udp);

        auto chassis = makeChassis(title, deviceType, "127.0.0.1", "10060", type);
        QCOMPARE(chassis->getTransportKey(), key);
        bool online = true;
        chassis->setOnline(online);
        IInterface *transport = chassis->getInterface();
        QVERIFY(transport);
        QCOMPARE(qobject_cast<IUDPClient *>(transport) != nullptr, udp);
        QCOMPARE(qobject_cast<ITcpClient *>(transport) != nullptr, !udp);
        QCOMPARE(transport->getProtocol(), chassis->getProtocol());
        QCOMPARE(chassis->getProtocol()->getInterface(), transport);
        QCOMPARE(transport->getOwner(), chassis.get());
        QCOMPARE(transport->getAddressString(), QStringLiteral("127.0.0.1"));
        // The serial port text "10060" from makeChassis becomes the unsigned TCP port.
        if (auto *tcp = qobject_cast<ITcpClient *>(transport))
            QCOMPARE(tcp->getPort(), 10060u);
        if (auto *udpClient = qobject_cast<IUDPClient *>(transport))
            QCOMPARE(udpClient->getAddress(), QHostAddress(QStringLiteral("127.0.0.1")));
        // Configured once: going online again keeps the transport.
        chassis->setOnline(online);
        QCOMPARE(chassis->getInterface(), transport);
    }

    void connectionValidation_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("valid");

        // Valid means a literal IP address, with surrounding blanks trimmed, and a port of digits
        // only from 1 to 65535. Port 0, 65536, -1, trailing letters and a blank port fail. So do
        // an empty address, embedded CR LF, an appended ":80", a leading dash, a host name and a
        // URL.
        QTest::newRow("loopback") << "127.0.0.1"
                                  << "10055" << true;
        QTest::newRow("highest port") << "127.0.0.2"
                                      << "65535" << true;
        QTest::newRow("blanks around the address") << " 127.0.0.3 "
                                                   << "10055" << true;
        QTest::newRow("port 0") << "127.0.0.1"
                                << "0" << false;
        QTest::newRow("port above 65535") << "127.0.0.1"
                                          << "65536" << false;
        QTest::newRow("negative port") << "127.0.0.1"
                                       << "-1" << false;
        QTest::newRow("port no number") << "127.0.0.1"
                                        << "10055x" << false;
        QTest::newRow("empty port") << "127.0.0.1"
                                    << " " << false;
        QTest::newRow("empty address") << ""
                                       << "10055" << false;
        QTest::newRow("address with a command") << "127.0.0.1\r\nSUB"
                                                << "10055" << false;
        QTest::newRow("address with a port") << "127.0.0.1:80"
                                             << "10055" << false;
        QTest::newRow("option-like address") << "-127.0.0.1"
                                             << "10055" << false;
        QTest::newRow("host name") << "device-1"
                                   << "10055" << false;
        QTest::newRow("url") << "http://127.0.0.1/"
                             << "10055" << false;
        // Addresses no single device has; a connection to 0.0.0.0 would
        // even reach this computer.
        const char *const noDevice[] = {"0.0.0.0",         "0.1.2.3",   "::",     "::ffff:0.0.0.0",
                                        "255.255.255.255", "224.0.0.1", "ff02::1"};
        // Each such address is also the row's name, and each is paired with a port that is valid
        // on its own, so only the address can make the row fail.
        for (const char *address : noDevice)
            QTest::newRow(address) << address << "10055" << false;
    }

    // An invalid row builds no transport, emits no online change and logs that the device stays
    // offline. A valid row opens its transport exactly once and emits one change. In both cases
    // getOnline stays false, because nothing reports a live connection here.
    void connectionValidation()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(bool, valid);

        // Nothing goes on the wire here: the transport only records.
        HChassis::setTransportMaker([](const QString &) -> IInterface * { return new RecordingInterface; });
        // The guard restores the maker even when a failing QCOMPARE returns from the test early,
        // so later tests build real transports.
        auto restore = qScopeGuard([] { HChassis::setTransportMaker({}); });
        MessageLog log;
        auto chassis = makeChassis("KOR-310", "KOR-310", address, port);
        addUsedNode(chassis.get());
        QSignalSpy onlineChanges(chassis.get(), &HChassis::onlineStateChanged);
        bool online = true;
        chassis->setOnline(online);
        QCOMPARE(chassis->getInterface() != nullptr, valid);
        QCOMPARE(onlineChanges.count(), valid ? 1 : 0);
        QCOMPARE(log.contains("The device stays offline"), !valid);
        QVERIFY(!chassis->getOnline());
        if (valid)
            QCOMPARE(static_cast<RecordingInterface *>(chassis->getInterface())->opens, 1);
    }

    // connect links the transport's state to the model (here a stand-in
    // host), once however often the model connects.
    void connectLinksTheTransportStateToTheModel()
    {
        // The same guard as in connectionValidation, so the recording transport cannot leak into
        // the next test.
        HChassis::setTransportMaker([](const QString &) -> IInterface * { return new RecordingInterface; });
        auto restore = qScopeGuard([] { HChassis::setTransportMaker({}); });
        auto chassis = makeChassis("KOR-310", "KOR-310", "127.0.0.1", "10055");
        addUsedNode(chassis.get());
        bool online = true;
        chassis->setOnline(online);
        auto *transport = static_cast<RecordingInterface *>(chassis->getInterface());
        QVERIFY(transport);

        FakePanelHost host;
        // Connecting the same host twice must still give one notification per status change: two
        // entries below, not four.
        chassis->connect(&host);
        chassis->connect(&host);
        transport->setStatus(true);
        transport->setStatus(false);
        QCOMPARE(host.statusChanges, QList<bool>({true, false}));
        // A null model does not cut the existing link, so the next status change still reaches the
        // host and makes three entries.
        chassis->connect(nullptr);
        transport->setStatus(true);
        QCOMPARE(host.statusChanges.size(), 3);
    }

    void withoutProtocol()
    {
        // The null maker applies only to this chassis. The recording maker is put back right after
        // construction, so every chassis made later gets a protocol again.
        HChassis::setProtocolMaker([](const QString &) -> PProtocol * { return nullptr; });
        auto chassis = makeChassis("KOR-310", "KOR-310", "127.0.0.1", "10055");
        installRecordingProtocols();
        addUsedNode(chassis.get());
        QSignalSpy onlineChanges(chassis.get(), &HChassis::onlineStateChanged);
        bool online = true;
        // Without a protocol, neither going online nor terminating the attributes builds a
        // transport, and no online change is emitted.
        chassis->setOnline(online);
        chassis->terminateAttributes(QStringLiteral("platform"));
        QVERIFY(!chassis->getInterface());
        QCOMPARE(onlineChanges.count(), 0);
        QVERIFY(!chassis->getOnline());
    }

    // --- Online and offline against the simulator -----------------------------------------------

    void onlineAndOfflineOverTcp()
    {
        DeviceSimulator simulator;
        QVERIFY(simulator.start());
        auto chassis = makeChassis("KOR-310", "KOR-310", "127.0.0.1", QString::number(simulator.tcpPort()));
        addUsedNode(chassis.get());
        // A chassis with a node used by a panel carries FlagConnection.
        QVERIFY(chassis->getFlag(HNode::FlagConnection));
        QSignalSpy onlineChanges(chassis.get(), &HChassis::onlineStateChanged);

        bool online = true;
        // The online change is emitted at once with the requested state, but getOnline only turns
        // true after the simulator accepts the TCP client.
        chassis->setOnline(online);
        QCOMPARE(onlineChanges.count(), 1);
        QCOMPARE(onlineChanges.at(0).at(0).toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(chassis->getOnline(), patience(5000));
        QTRY_COMPARE_WITH_TIMEOUT(simulator.tcp().clientCount(), 1, patience(5000));

        online = false;
        // Going offline emits false and clears getOnline at once, while the simulator sees the
        // client leave only later.
        chassis->setOnline(online);
        QCOMPARE(onlineChanges.count(), 2);
        QCOMPARE(onlineChanges.at(1).at(0).toBool(), false);
        QVERIFY(!chassis->getOnline());
        QTRY_COMPARE_WITH_TIMEOUT(simulator.tcp().clientCount(), 0, patience(5000));

        // Online again on the same transport.
        IInterface *transport = chassis->getInterface();
        online = true;
        chassis->setOnline(online);
        QCOMPARE(chassis->getInterface(), transport);
        QTRY_VERIFY_WITH_TIMEOUT(chassis->getOnline(), patience(5000));
    }

    void unusedChassisStaysClosed()
    {
        DeviceSimulator simulator;
        QVERIFY(simulator.start());
        auto chassis = makeChassis("KOR-310", "KOR-310", "127.0.0.1", QString::number(simulator.tcpPort()));
        // The node is added but never marked as used by a panel.
        chassis->addNode(new HNode); // in the tree, but no control uses it
        QSignalSpy onlineChanges(chassis.get(), &HChassis::onlineStateChanged);
        QSignalSpy connections(&simulator.tcp(), &SimTcpServer::clientConnected);

        bool online = true;
        // The transport is still configured, but it is never opened. There is no online change, no
        // client reaches the simulator within 500 ms, and the simulator logs nothing.
        chassis->setOnline(online);
        QVERIFY(chassis->getInterface()); // configured all the same
        QCOMPARE(onlineChanges.count(), 0);
        QVERIFY(!connections.wait(500));
        QVERIFY(!chassis->getOnline());
        QCOMPARE(simulator.log().size(), 0);
    }

    void loudspeakerArrayOverUdp()
    {
        DeviceSimulator simulator;
        QVERIFY(simulator.start());
        // A "Zarn" chassis with no device type, pointed at the simulator's UDP port, gets a UDP
        // transport.
        auto chassis =
            makeChassis("KA24", QString(), "127.0.0.1", QString::number(simulator.udpPort()), "Zarn");
        addUsedNode(chassis.get());
        QSignalSpy onlineChanges(chassis.get(), &HChassis::onlineStateChanged);

        bool online = true;
        chassis->setOnline(online);
        QCOMPARE(onlineChanges.count(), 1);
        auto *udp = qobject_cast<IUDPClient *>(chassis->getInterface());
        QVERIFY(udp);
        const QByteArray query("GET ALL\r");
        // Sends one carriage-return-terminated query, waiting for a response tagged "GET ALL" with
        // a limit of 200. The simulator must then log exactly one UDP command.
        udp->writeData(query.constData(), uint(query.size()), WaitForResponse, "GET ALL", 200);
        QTRY_COMPARE_WITH_TIMEOUT(simulator.log().commands("udp").size(), 1, patience(5000));

        online = false;
        chassis->setOnline(online);
        QCOMPARE(onlineChanges.count(), 2);
    }

    // --- Networked-amplifier proxy decision ------------------------------------------------------

    void proxyDecision_data()
    {
        QTest::addColumn<QString>("mainTitle"); // empty: no main chassis
        QTest::addColumn<QString>("mainAddress");
        QTest::addColumn<bool>("pcProxyOnly");
        QTest::addColumn<QString>("nodePcAddress");
        QTest::addColumn<QString>("storedPcAddress"); // "vxqIp" of the second store
        QTest::addColumn<QString>("proxyType");
        QTest::addColumn<QString>("proxyInfo");
        QTest::addColumn<QString>("transport"); // "null", "tcp" or "none"
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("monitor");

        // The three info texts that configureInterface may store. Only the RTC text is followed by
        // the main chassis' address, after a newline.
        const QString none = "There is no VXQ Proxy configured for VKD or RTC.";
        const QString vkd = "Using VKD for VXQ Proxy.";
        const QString rtc = "Using RTC for VXQ Proxy.\n";

        // No main chassis and no PC address stores "none", and the transport is a null interface.
        QTest::newRow("no main chassis, no address")
            << QString() << QString() << false << QString() << QString() << "none" << none << "null"
            << QString() << false;
        // A main chassis whose title lacks an upper-case "(RTC)" counts as no RTC, so without an
        // address this is also "none".
        QTest::newRow("main without RTC, no address") << "KOR-310"
                                                      << "127.0.0.5" << true << QString() << QString()
                                                      << "none" << none << "null" << QString() << false;
        QTest::newRow("RTC in lower case only") << "KOR-310 (rtc)"
                                                << "127.0.0.5" << false << QString() << QString() << "none"
                                                << none << "null" << QString() << false;
        // With an RTC main chassis and no PC address, the amplifier uses TCP to the main chassis'
        // address and runs no proxy monitor.
        QTest::newRow("RTC, no address")
            << "KOR-310 (RTC)"
            << "127.0.0.5" << false << QString() << QString() << "rtc" << rtc + "127.0.0.5"
            << "tcp"
            << "127.0.0.5" << false;
        // A PC address with the PC-proxy-only flag beats the RTC. The result is "vkd", TCP to the
        // PC address, and an active monitor. Without the flag, as in the next row, the RTC wins.
        QTest::newRow("RTC, address, PC proxy only")
            << "KOR-310 (RTC)"
            << "127.0.0.5" << true << "127.0.0.9" << QString() << "vkd" << vkd << "tcp"
            << "127.0.0.9" << true;
        QTest::newRow("RTC, address, no PC proxy flag")
            << "KOR-310 (RTC)"
            << "127.0.0.5" << false << "127.0.0.9" << QString() << "rtc" << rtc + "127.0.0.5"
            << "tcp"
            << "127.0.0.5" << false;
        // Without an RTC, a PC address is used even without the flag.
        QTest::newRow("no RTC, address")
            << "KOR-310"
            << "127.0.0.5" << false << "127.0.0.9" << QString() << "vkd" << vkd << "tcp"
            << "127.0.0.9" << true;
        QTest::newRow("no main chassis, address")
            << QString() << QString() << false << "127.0.0.9" << QString() << "vkd" << vkd << "tcp"
            << "127.0.0.9" << true;
        // The Fullscreen store's address beats the node's own PC address, and it is also used when
        // the node has none.
        QTest::newRow("second store overrides the node's address")
            << QString() << QString() << false << "127.0.0.9"
            << "127.0.0.12"
            << "vkd" << vkd << "tcp"
            << "127.0.0.12" << true;
        QTest::newRow("second store address alone")
            << QString() << QString() << false << QString() << "127.0.0.13"
            << "vkd" << vkd << "tcp"
            << "127.0.0.13" << true;
        // A PC address that is no IP address still stores "vkd", but it builds no transport and
        // runs no monitor.
        QTest::newRow("PC address that is no IP address")
            << QString() << QString() << true << "proxy;reboot" << QString() << "vkd" << vkd << "none"
            << QString() << false;
        // A main address with an embedded carriage return still stores "rtc" with that text, but
        // it builds no transport.
        QTest::newRow("RTC with a bad address")
            << "KOR-310 (RTC)"
            << "127.0.0.5\rX" << false << QString() << QString() << "rtc" << rtc + "127.0.0.5\rX"
            << "none" << QString() << false;
    }

    // Builds the optional main chassis (made main with "True"), then the amplifier, and gives the
    // amplifier its main chassis, its PC-proxy flag and its PC address. It registers the warnings
    // each row must produce, configures the transport, and reads back the stored decision, the
    // monitor state and the transport that was built.
    void proxyDecision()
    {
        QFETCH(QString, mainTitle);
        QFETCH(QString, mainAddress);
        QFETCH(bool, pcProxyOnly);
        QFETCH(QString, nodePcAddress);
        QFETCH(QString, storedPcAddress);
        QFETCH(QString, proxyType);
        QFETCH(QString, proxyInfo);
        QFETCH(QString, transport);
        QFETCH(QString, address);
        QFETCH(bool, monitor);

        // The stored address goes into the Fullscreen store before configuring, since that is
        // where the amplifier reads an overriding address.
        if (!storedPcAddress.isEmpty())
            USettings::setValue(USettings::Store::Fullscreen, USettings::KeyVxqIp, storedPcAddress);

        HRoot root;
        HChassis *mainChassis = nullptr;
        if (!mainTitle.isEmpty()) {
            mainChassis = makeChassis(mainTitle, "KOR-310", mainAddress).release();
            mainChassis->processProperty(xmlProperty("isMainKOR", "True"));
            root.addNode(mainChassis);
        }
        HChassis *amplifier = makeChassis("VXQ-8", "VXQ-8", "127.0.0.20").release();
        root.addNode(amplifier);
        amplifier->setMainChassis(mainChassis);
        amplifier->setIsVxqUsePcProxy(pcProxyOnly);
        amplifier->setPcProxyIp(nodePcAddress);
        QVERIFY(amplifier->isVxqChassis());
        QCOMPARE(amplifier->getTransportKey(), QStringLiteral("VXQ"));

        if (mainTitle.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, NoMainChassisWarning);
        if (proxyType == "none")
            QTest::ignoreMessage(QtWarningMsg, NoProxyWarning);
        // Matches the offline warning for any address text and the default port 10055, under the
        // label makeChassis built from the title.
        if (transport == "none")
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression("^Chassis \"VXQ-8 label\" : the address \".*\" or the port "
                                                 "\"10055\" is not valid .* The device stays offline\\.$"));
        amplifier->configureInterface();

        // Every amplifier configuration marks the design as having an amplifier, whatever proxy
        // type it chose.
        QCOMPARE(proxyValue(USettings::KeyIsDesignHasVxq).toBool(), true);
        QCOMPARE(proxyValue(USettings::KeyProxyType).toString(), proxyType);
        QCOMPARE(proxyValue(USettings::KeyProxyInfo).toString(), proxyInfo);
        QCOMPARE(amplifier->isProxyMonitorActive(), monitor);
        // The monitor flag and its timer must agree in every row.
        QCOMPARE(amplifier->getProxyMonitorTimer()->isActive(), monitor);
        IInterface *made = amplifier->getInterface();
        if (transport == "none") {
            QVERIFY(!made);
            return;
        }
        QVERIFY(made);
        auto *tcp = qobject_cast<ITcpClient *>(made);
        QCOMPARE(tcp != nullptr, transport == "tcp");
        if (tcp) {
            QCOMPARE(tcp->getAddress(), QHostAddress(address));
            QCOMPARE(tcp->getPort(), 10055u);
        } else {
            // The "none" decision still builds an interface, the one named "Null Interface", which
            // shares the amplifier's protocol.
            QCOMPARE(made->getInterfaceName(), QStringLiteral("Null Interface"));
        }
        QCOMPARE(made->getProtocol(), amplifier->getProtocol());
        if (monitor)
            QCOMPARE(amplifier->getCurrentProxyAddress(), address);
    }

    void proxySettingsWithoutAmplifier_data()
    {
        QTest::addColumn<bool>("designHadAmplifier");
        QTest::addColumn<QString>("storedAddress"); // through the proxy dialog
        QTest::addColumn<bool>("isVxqIpSet");
        QTest::addColumn<QString>("vxqIp");
        QTest::addColumn<QString>("proxyType");
        QTest::addColumn<QString>("proxyInfo");

        // For a design without an amplifier, a first run stores "rtc" with the no-amplifier text.
        // If an earlier design had an amplifier, the stored "vkd" type and info stay. An address
        // the user set and its set-flag are always kept.
        QTest::newRow("first run") << false << QString() << false << QString() << "rtc"
                                   << "This design does not use VXQ.";
        QTest::newRow("an amplifier was seen before") << true << QString() << false << QString() << "vkd"
                                                      << "Using VKD for VXQ Proxy.";
        QTest::newRow("the user's address is kept") << false << "127.0.0.7" << true << "127.0.0.7"
                                                    << "rtc"
                                                    << "This design does not use VXQ.";
    }

    // A processor configures its transport as usual, and leaves the stored keys as each row
    // expects. It never starts the proxy monitor.
    void proxySettingsWithoutAmplifier()
    {
        QFETCH(bool, designHadAmplifier);
        QFETCH(QString, storedAddress);
        QFETCH(bool, isVxqIpSet);
        QFETCH(QString, vxqIp);
        QFETCH(QString, proxyType);
        QFETCH(QString, proxyInfo);

        if (designHadAmplifier) {
            USettings::setValue(USettings::Store::Proxy, USettings::KeyIsDesignHasVxq, true);
            USettings::setValue(USettings::Store::Proxy, USettings::KeyProxyType, "vkd");
            USettings::setValue(USettings::Store::Proxy, USettings::KeyProxyInfo, "Using VKD for VXQ Proxy.");
        }
        if (!storedAddress.isEmpty()) {
            USettings::setValue(USettings::Store::Proxy, USettings::KeyVxqIp, storedAddress);
            USettings::setValue(USettings::Store::Proxy, USettings::KeyIsVxqIpSet, true);
        }

        auto chassis = makeChassis("KOR-310", "KOR-310", "127.0.0.1");
        chassis->configureInterface();
        QVERIFY(chassis->getInterface());
        QCOMPARE(proxyValue(USettings::KeyIsVxqIpSet).toBool(), isVxqIpSet);
        QCOMPARE(proxyValue(USettings::KeyVxqIp).toString(), vxqIp);
        QCOMPARE(proxyValue(USettings::KeyProxyType).toString(), proxyType);
        QCOMPARE(proxyValue(USettings::KeyProxyInfo).toString(), proxyInfo);
        QVERIFY(!chassis->isProxyMonitorActive());
        QVERIFY(!chassis->getProxyMonitorTimer()->isActive());
    }

    // Every chassis of a design reaches the same proxy settings when it goes
    // online: the store is synced to disk once for the whole design (and not
    // at all when it already holds them), never once per key and chassis.
    void proxySettingsAreSyncedOncePerDesign_data()
    {
        // Four processors, or three amplifiers with a duplicated title, go online together. A
        // first run must sync the store exactly once. A second run of the same design, with the
        // settings already in place, must sync zero times.
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("storedBefore"); // the same design ran before
        QTest::addColumn<int>("syncs");

        const QStringList processors{"KOR-310", "KOR-310", "KOR-510", "ZQ-2"};
        const QStringList amplifiers{"VXQ-8", "VXQ-8", "VXQ-4"};
        QTest::newRow("processors, first run") << processors << false << 1;
        QTest::newRow("processors, settings already hold it") << processors << true << 0;
        QTest::newRow("amplifiers, first run") << amplifiers << false << 1;
        QTest::newRow("amplifiers, settings already hold it") << amplifiers << true << 0;
    }

    void proxySettingsAreSyncedOncePerDesign()
    {
        QFETCH(QStringList, titles);
        QFETCH(bool, storedBefore);
        QFETCH(int, syncs);

        auto goOnline = [&titles] {
            HRoot root;
            int number = 0;
            for (const QString &title : titles) {
                HChassis *chassis =
                    makeChassis(title, title, QStringLiteral("127.0.0.%1").arg(20 + number++)).release();
                root.addNode(chassis);
                // Amplifiers here have neither a main chassis nor a PC address, so each one emits
                // the two no-proxy warnings.
                if (chassis->isVxqChassis())
                    expectAmplifierWithoutProxy();
                chassis->configureInterface();
                if (!chassis->getInterface())
                    return false;
            }
            return true;
        };
        // A first run fills the store, so that only the second run is measured.
        if (storedBefore)
            QVERIFY(goOnline());
        const QString typeBefore = proxyValue(USettings::KeyProxyType).toString();

        // Only the syncs made during the measured run are counted, whatever earlier tests or the
        // first run did.
        const int before = USettings::syncCount();
        QVERIFY(goOnline());
        QCOMPARE(USettings::syncCount() - before, syncs);
        QVERIFY(!proxyValue(USettings::KeyProxyType).toString().isEmpty());
        // A repeated run must also leave the earlier proxy type unchanged.
        if (storedBefore)
            QCOMPARE(proxyValue(USettings::KeyProxyType).toString(), typeBefore);
    }

    void proxyMonitorFollowsTheStoredAddress()
    {
        auto amplifier = makeChassis("VXQ-8", "VXQ-8", "127.0.0.20");
        amplifier->setPcProxyIp(QStringLiteral("127.0.0.9"));
        QTest::ignoreMessage(QtWarningMsg, NoMainChassisWarning);
        amplifier->configureInterface();
        auto *tcp = qobject_cast<ITcpClient *>(amplifier->getInterface());
        QVERIFY(tcp);
        QCOMPARE(tcp->getAddress(), QHostAddress(QStringLiteral("127.0.0.9")));
        QVERIFY(amplifier->getProxyMonitorTimer()->isActive());
        QCOMPARE(amplifier->getProxyMonitorTimer()->interval(), 1000);

        MessageLog log;
        // A new address in the Fullscreen store is picked up on a monitor tick. The transport is
        // moved there, and exactly one change message names both the old and the new address.
        USettings::setValue(USettings::Store::Fullscreen, USettings::KeyVxqIp, "127.0.0.33");
        QTRY_COMPARE_WITH_TIMEOUT(tcp->getAddress(), QHostAddress(QStringLiteral("127.0.0.33")),
                                  patience(5000));
        QCOMPARE(amplifier->getCurrentProxyAddress(), QStringLiteral("127.0.0.33"));
        const QStringList changes = log.messages().filter("Proxy IP Changed from");
        QCOMPARE(changes.size(), 1);
        QVERIFY(changes.first().contains("127.0.0.9"));
        QVERIFY(changes.first().contains("127.0.0.33"));

        // The same address again changes nothing.
        QSignalSpy ticks(amplifier->getProxyMonitorTimer(), &QTimer::timeout);
        USettings::setValue(USettings::Store::Fullscreen, USettings::KeyVxqIp, "127.0.0.33");
        QVERIFY(ticks.wait(patience(5000)));
        QCOMPARE(log.count("Proxy IP Changed from"), 1);
        QCOMPARE(tcp->getAddress(), QHostAddress(QStringLiteral("127.0.0.33")));

        // A text that is no address gives the transport no address.
        USettings::setValue(USettings::Store::Fullscreen, USettings::KeyVxqIp, "not an address");
        QTRY_VERIFY_WITH_TIMEOUT(tcp->getAddress().isNull(), patience(5000));
        QVERIFY(log.contains("is no IP address"));
    }

    void amplifierDropsMeterQueries()
    {
        HRoot root;
        auto *mainChassis = makeChassis("KOR-310 (RTC)", "KOR-310", "127.0.0.5").release();
        root.addNode(mainChassis);
        auto *amplifier = makeChassis("VXQ-8", "VXQ-8", "127.0.0.20").release();
        root.addNode(amplifier);
        amplifier->setMainChassis(mainChassis);

        // Going offline still builds each transport, which the calls below rely on when they read
        // getInterface().
        bool online = false;
        mainChassis->setOnline(online);
        QVERIFY(!mainChassis->getInterface()->getDropMeterQueries());
        amplifier->setOnline(online);
        // Only the amplifier's transport drops meter queries. With an RTC main chassis and no PC
        // address, the amplifier's proxy monitor stays off.
        QVERIFY(amplifier->getInterface()->getDropMeterQueries());
        QVERIFY(!amplifier->isProxyMonitorActive());
    }

    // --- Room-combining book ---------------------------------------------------------------------

    void roomCombiningBook()
    {
        // The main chassis gets group 1 with rooms 1 and 2. The other chassis gets group 1 with
        // rooms 3 and 4, plus group 2 with room 1. Collecting from null adds nothing, so the other
        // chassis holds 3 rooms.
        HRoot root;
        auto *mainChassis = makeChassis("KOR-310", "KOR-310", "127.0.0.5").release();
        auto *other = makeChassis("KOR-520", "KOR-520", "127.0.0.6").release();
        root.addNode(mainChassis);
        root.addNode(other);
        auto *mainBlock = new RoomBlock(1, {1, 2});
        auto *otherBlock = new RoomBlock(1, {3, 4});
        auto *otherGroup2 = new RoomBlock(2, {1});
        mainChassis->addNode(mainBlock);
        other->addNode(otherBlock);
        other->addNode(otherGroup2);
        mainChassis->collectRCGroupInfo(mainBlock);
        other->collectRCGroupInfo(otherBlock);
        other->collectRCGroupInfo(otherGroup2);
        other->collectRCGroupInfo(nullptr);
        QCOMPARE(mainChassis->getRCGroupInfo()->getRoomCount(), 2);
        QCOMPARE(other->getRCGroupInfo()->getRoomCount(), 3);

        // Consolidating group "1" into the main chassis' book appends rooms 3 and 4 after 1 and 2,
        // and keeps group 2 out.
        root.consolidateRCGroupInfo(mainChassis, QStringLiteral("1"));
        HRCGroupInfo *book = mainChassis->getRCGroupInfo();
        QCOMPARE(book->getRoomCount(), 4);
        QCOMPARE(book->getRCGroup(1)->getRoomList(), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(book->getRoomName(1, 3), QStringLiteral("Block-Room 3"));
        QCOMPARE(book->getRoomNodeID(1, 4), 104);
        QCOMPARE(book->getRoomInfo(2, 1), nullptr);
        // Each book keeps its own records.
        QVERIFY(book->getRoomInfo(1, 3) != other->getRCGroupInfo()->getRoomInfo(1, 3));

        mainChassis->setRCGroupName(1, QStringLiteral("Hall"));
        QCOMPARE(book->getRCGroup(1)->getName(), QStringLiteral("Hall"));
        // Naming an unknown group does not create it.
        mainChassis->setRCGroupName(9, QStringLiteral("Nowhere"));
        QCOMPARE(book->getRCGroup(9), nullptr);

        other->clearRCGroupInfo();
        QCOMPARE(other->getRCGroupInfo()->getRoomCount(), 0);
        QCOMPARE(book->getRoomName(1, 3), QStringLiteral("Block-Room 3"));
    }

    // --- Networked-amplifier completion ------------------------------------------------------------

    void amplifierCompletionIsIdempotent()
    {
        // Points the amplifier's WebSocket client at the test server before completion. Completion
        // makes the amplifier protocol with the chassis address, gives the REST repository the
        // same address, and opens one stream on "/socket.io".
        WebSocketTestServer server;
        auto amplifier = makeChassis("VXQ-8", "VXQ-8", "127.0.0.1");
        amplifier->getWebSocketClient()->setPort(server.port());
        QVERIFY(amplifier->getVxqRestRepository()->isPollRunning()); // started by the address
        QCOMPARE(amplifier->getVXQProtocol(), nullptr);

        QSignalSpy connections(&server, &WebSocketTestServer::clientConnected);
        // Completion itself configures the transport, so it emits the two no-proxy warnings.
        expectAmplifierWithoutProxy();
        QVERIFY(amplifier->completeNode());
        PVXQProtocol *protocol = amplifier->getVXQProtocol();
        QVERIFY(protocol);
        QCOMPARE(protocol->getAddress(), QStringLiteral("127.0.0.1"));
        QCOMPARE(amplifier->getVxqRestRepository()->getVxqIpAddress(), QStringLiteral("127.0.0.1"));
        QVERIFY(amplifier->getVxqRestRepository()->isPollRunning());
        QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 1, patience(5000));
        QCOMPARE(server.requestedPaths(), QStringList{"/socket.io"});

        // A second completion keeps the same protocol and opens no second stream within 500 ms.
        QVERIFY(amplifier->completeNode());
        QCOMPARE(amplifier->getVXQProtocol(), protocol);
        QVERIFY(!connections.wait(500));
        QCOMPARE(connections.count(), 1);
        QCOMPARE(server.clientCount(), 1);

        // Offline and online again stop and restart the poll and the stream.
        bool online = false;
        // Offline stops the poll and closes the stream, and online starts both again.
        amplifier->setOnline(online);
        QVERIFY(!amplifier->getVxqRestRepository()->isPollRunning());
        QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 0, patience(5000));
        online = true;
        amplifier->setOnline(online);
        QVERIFY(amplifier->getVxqRestRepository()->isPollRunning());
        QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 1, patience(5000));

        // Deleting it with the stream open ends the stream.
        amplifier.reset();
        processDeferredDeletes();
        QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 0, patience(5000));
    }

    void otherChassisHaveNoAmplifierSide()
    {
        // A completed processor has no amplifier protocol. Its repositories exist, but the poll
        // and the WebSocket client stay idle.
        auto processor = makeChassis("KOR-310", "KOR-310", "127.0.0.1");
        QVERIFY(processor->completeNode());
        QCOMPARE(processor->getVXQProtocol(), nullptr);
        QVERIFY(processor->getVxqRestRepository());
        QVERIFY(processor->getVxqWebSocketRepository());
        QVERIFY(!processor->getVxqRestRepository()->isPollRunning());
        QVERIFY(!processor->getWebSocketClient()->getIsRunning());
    }

    void amplifierFromAPanelFile()
    {
        // Made by the panel reader: never completed, so its meter feed has no
        // stream; going online and offline leaves the feed alone.
        HChassis amplifier;
        QString name = QStringLiteral("title");
        amplifier.processAttributes(name, QStringLiteral("VXQ-8"));
        name = QStringLiteral("ipaddress");
        amplifier.processAttributes(name, QStringLiteral("127.0.0.1"));
        bool online = true;
        expectAmplifierWithoutProxy();
        // The poll goes out at once (its two requests) and has no address.
        QTest::ignoreMessage(QtWarningMsg, "Trying to POST while VXQ IP is not set.");
        QTest::ignoreMessage(QtWarningMsg, "Trying to POST while VXQ IP is not set.");
        // Going online emits the two no-proxy warnings and two POST warnings. The poll then runs,
        // but the stream repository and the WebSocket client stay stopped.
        amplifier.setOnline(online);
        QVERIFY(amplifier.getVxqRestRepository()->isPollRunning());
        QVERIFY(!amplifier.getVxqWebSocketRepository()->isRunning());
        QVERIFY(!amplifier.getWebSocketClient()->getIsRunning());
        online = false;
        amplifier.setOnline(online);
        QVERIFY(!amplifier.getVxqRestRepository()->isPollRunning());
    }

    // --- Writing ----------------------------------------------------------------------------------

    void writeConnection()
    {
        // write returns false while no node of the chassis is used by a panel, and for a null
        // writer. The first real write returns true and appends the address to the list. A second
        // write sees the address already listed and writes nothing.
        auto chassis = makeChassis("KOR-310", "KOR-310", "127.0.0.1", "10055");
        chassis->setNodeID(3);
        QByteArray bytes;
        XmlWriter writer;
        writer.setByteArray(&bytes);
        QList<QString> written;
        QVERIFY(!chassis->write(&writer, written)); // no node of it is used
        addUsedNode(chassis.get());
        QVERIFY(!chassis->write(nullptr, written));
        QVERIFY(chassis->write(&writer, written));
        QVERIFY(!chassis->write(&writer, written)); // the address is written once
        writer.flush();
        QCOMPARE(written, QList<QString>{"127.0.0.1"});
        const QString text = QString::fromUtf8(bytes);
        // The connection element is named after the category and the node ID, for example
        // "Chassis|||3". On failure, the whole XML text is printed.
        QVERIFY2(text.contains("<Connection name=\"Chassis|||3\">"), qPrintable(text));
        QVERIFY(text.contains("<Property name=\"attributes\">"));
        // The attributes use the lower-case panel names, and the unset IP port is written as an
        // empty element.
        for (const char *element :
             {"<title>KOR-310</title>", "<ipaddress>127.0.0.1</ipaddress>", "<ipport></ipport>",
              "<serialport>10055</serialport>", "<platform>KOR</platform>"})
            QVERIFY2(text.contains(QLatin1String(element)), element);
    }

    // --- Tear-down ----------------------------------------------------------------------------------

    void deleteWhileOnline()
    {
        DeviceSimulator simulator;
        QVERIFY(simulator.start());
        auto chassis = makeChassis("KOR-310", "KOR-310", "127.0.0.1", QString::number(simulator.tcpPort()));
        addUsedNode(chassis.get());
        bool online = true;
        chassis->setOnline(online);
        QTRY_VERIFY_WITH_TIMEOUT(chassis->getOnline(), patience(5000));
        QPointer<IInterface> transport = chassis->getInterface();
        QPointer<PProtocol> protocol = chassis->getProtocol();

        // Destroying the chassis at once unlinks the transport from its owner and the protocol,
        // and the protocol from the transport. Both objects survive until deferred deletes run,
        // and then they are gone and the simulator sees the client leave.
        chassis.reset();
        QVERIFY(transport);
        QCOMPARE(transport->getOwner(), nullptr);
        QCOMPARE(transport->getProtocol(), nullptr);
        QCOMPARE(protocol->getInterface(), nullptr);
        processDeferredDeletes();
        QVERIFY(!transport);
        QVERIFY(!protocol);
        QTRY_COMPARE_WITH_TIMEOUT(simulator.tcp().clientCount(), 0, patience(5000));
    }

    void deleteTreeWithEveryKindOfChassis()
    {
        DeviceSimulator simulator;
        QVERIFY(simulator.start());
        auto root = std::make_unique<HRoot>();
        // One processor with an RTC over TCP, one array over UDP with a room block consolidated
        // into the processor's book, and one amplifier with a PC proxy, so every kind of chassis
        // is online when the tree is destroyed.
        auto *processor =
            makeChassis("KOR-310 (RTC)", "KOR-310", "127.0.0.1", QString::number(simulator.tcpPort()))
                .release();
        auto *array =
            makeChassis("KA24", QString(), "127.0.0.1", QString::number(simulator.udpPort()), "Zarn")
                .release();
        auto *amplifier =
            makeChassis("VXQ-8", "VXQ-8", "127.0.0.20", QString::number(simulator.tcpPort())).release();
        for (HChassis *chassis : {processor, array, amplifier}) {
            root->addNode(chassis);
            addUsedNode(chassis);
        }
        amplifier->setMainChassis(processor);
        amplifier->setPcProxyIp(QStringLiteral("127.0.0.1"));
        amplifier->setIsVxqUsePcProxy(true);
        auto *block = new RoomBlock(1, {1, 2});
        array->addNode(block);
        array->collectRCGroupInfo(block);
        root->consolidateRCGroupInfo(processor, QStringLiteral("1"));

        QList<HNode *> chassisList;
        QVERIFY(root->getNodeList("Chassis", &chassisList));
        for (HNode *node : qAsConst(chassisList)) {
            bool online = true;
            node->asChassis()->setOnline(online);
        }
        // The amplifier uses its PC address, so its proxy monitor runs while the tree is deleted.
        QVERIFY(amplifier->isProxyMonitorActive());
        QTRY_VERIFY_WITH_TIMEOUT(processor->getOnline(), patience(5000));

        // Guarded pointers to every transport and protocol must all be null once the root is
        // destroyed and deferred deletes have run.
        QList<QPointer<QObject>> owned;
        for (HNode *node : qAsConst(chassisList))
            owned << QPointer<QObject>(node->asChassis()->getInterface())
                  << QPointer<QObject>(node->asChassis()->getProtocol());
        root.reset();
        processDeferredDeletes();
        for (const QPointer<QObject> &object : qAsConst(owned))
            QVERIFY(!object);
    }

    void clearRootTwice()
    {
        HRoot root;
        // Two rounds, each with a fresh chassis added and taken offline. After each clear the root
        // is empty, and deferred deletes are flushed before the next round.
        for (int i = 0; i < 2; ++i) {
            auto *chassis = makeChassis("KOR-310", "KOR-310", "127.0.0.1", "10055").release();
            root.addNode(chassis);
            bool online = false;
            chassis->setOnline(online);
            // clear returns false here, and the root is still left with no children.
            QVERIFY(!root.clear());
            QCOMPARE(root.getCount(), 0);
            processDeferredDeletes();
        }
    }

    void reconfigureReleasesTheOldTransport()
    {
        auto chassis = makeChassis("KOR-310", "KOR-310", "127.0.0.1", "10055");
        chassis->configureInterface();
        QPointer<IInterface> first = chassis->getInterface();
        QVERIFY(first);
        // Reconfiguring builds a new transport and links the protocol to it. The old transport is
        // released and destroyed once deferred deletes run.
        chassis->reconfigureInterface();
        QVERIFY(chassis->getInterface());
        QVERIFY(chassis->getInterface() != first.data());
        QCOMPARE(chassis->getProtocol()->getInterface(), chassis->getInterface());
        processDeferredDeletes();
        QVERIFY(!first);
    }
};

VANTOR_TEST_MAIN(TestHChassis)
#include "tst_HChassis.moc"
