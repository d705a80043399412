// Every transport and every device protocol has one owner, its chassis;
// everyone else (the model's transport list, the protocol and the transport
// of each other, the transport's dispatch worker) must survive the owner
// replacing or deleting them in any order. Run under the sanitizers, a
// dangling pointer on any of these paths is a use after free.

#include "Controls/CCanvas.h"
#include "Hardware/HChassis.h"
#include "Hardware/HRoot.h"
#include "Interface/IComposite.h"
#include "Interface/ITcpClient.h"
#include "Interface/IUDPClient.h"
#include "Model/MModel.h"
#include "Patience.h"
#include "Protocol/PKA24Protocol.h"
#include "Protocol/PVKDProtocol.h"
#include "Utilities/UArchive.h"

#include "DeviceSimulator.h"
#include "InterfaceStandIn.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Each message's reply limit. The worker sends, times out and gives up on
// every message with either side gone; the length of the wait is not what
// is tested, and a silent query waits for it on each of its attempts.
constexpr int ReplyLimitMs = 40;

QByteArray polledFile(const QString &name, quint16 port)
{
    QFile file(QStringLiteral(VANTOR_TESTS_SOURCE_DIR "/Model/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.readAll();
    bytes.replace("@PORT@", QByteArray::number(port));
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The polled panel (one gain control on one processor) with the processor at
// the port, packed as a panel archive.
bool writePolledArchive(const QString &archivePath, quint16 port)
{
    QTemporaryDir sources;
    const QString panel = sources.filePath(QStringLiteral("Polled.cpf"));
    const QString design = sources.filePath(QStringLiteral("Polled.vkp"));
    if (!writeFile(panel, polledFile(QStringLiteral("polled.cpf"), port)) ||
        !writeFile(design, polledFile(QStringLiteral("polled.vkp"), port)))
        return false;
    UArchive writer;
    writer.setPath(archivePath);
    writer.addFile(panel, QString());
    writer.addFile(design, QStringLiteral("project"));
    return writer.write();
}

void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

HChassis *onlyChassis(MModel &model)
{
    QList<HNode *> nodes;
    model.getHardwareRoot()->getNodeList(QStringLiteral("Chassis"), &nodes);
    return nodes.size() == 1 ? nodes.first()->asChassis() : nullptr;
}

// Waits for one more turn of the model's polling tick.
bool pollOnce(MModel &model)
{
    QSignalSpy tick(model.getPollingTimer(), &QTimer::timeout);
    return tick.wait(patience());
}

} // namespace

class TestTransportOwnership : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { flushDeletions(); }

    void replacingATransportTheModelLists_data();
    void replacingATransportTheModelLists();
    void protocolAndTransportGoInEitherOrder_data();
    void protocolAndTransportGoInEitherOrder();
};

void TestTransportOwnership::replacingATransportTheModelLists_data()
{
    // Whether the released transport's deferred deletion has run before the
    // list is used again.
    QTest::addColumn<bool>("deleted");
    QTest::newRow("old transport still pending") << false;
    QTest::newRow("old transport deleted") << true;
}

void TestTransportOwnership::replacingATransportTheModelLists()
{
    QFETCH(bool, deleted);
    DeviceSimulator simulator;
    simulator.processor().setSubscriptionsSupported(false);
    QVERIFY(simulator.start());
    QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("owned.cpz"));
    QVERIFY(writePolledArchive(archive, simulator.tcpPort()));

    CCanvas canvas;
    InterfaceStandIn standIn;
    auto model = std::make_unique<MModel>();
    model->setCanvas(&canvas);
    model->setInterfaceObject(&standIn);
    model->initModel();
    model->openPanel(archive);
    model->setOnline(true);
    model->loadInterfaces();
    model->loadControlState();

    HChassis *chassis = onlyChassis(*model);
    QVERIFY(chassis);
    IComposite *list = model->getTransports();
    QPointer<IInterface> old = chassis->getInterface();
    QVERIFY(old);
    QCOMPARE(list->getCount(), 1);
    QCOMPARE(list->getInterface(0), old.data());
    QTRY_COMPARE_WITH_TIMEOUT(list->getActiveCount(), 1, patience());

    chassis->reconfigureInterface();
    QPointer<IInterface> replacement = chassis->getInterface();
    QVERIFY(replacement);
    QVERIFY(replacement != old);
    QCOMPARE(chassis->getProtocol()->getInterface(), replacement.data());
    QVERIFY(!old || !old->getProtocol());
    if (deleted) {
        flushDeletions();
        QVERIFY(!old);
        QCOMPARE(list->getCount(), 0);
        QCOMPARE(list->getInterface(0), nullptr);
    }

    // Every use of the list: status, subscriptions, the indicator, closing,
    // and the polling walk reaching the protocol.
    QVERIFY(list->getActiveCount() <= 1);
    list->sendStatus();
    list->clearSubscriptions();
    model->interfaceStatusChanged(false);
    list->attach();
    list->release();
    list->close();
    QVERIFY(pollOnce(*model));
    QVERIFY(pollOnce(*model));
    flushDeletions();
    QVERIFY(!old);
    QCOMPARE(list->getCount(), 0);

    // Going online again lists the new transport and brings it up.
    model->setOnline(true);
    model->loadInterfaces();
    QCOMPARE(list->getCount(), 1);
    QCOMPARE(list->getInterface(0), replacement.data());
    QTRY_COMPARE_WITH_TIMEOUT(list->getActiveCount(), 1, patience());
    const int before = simulator.log().size();
    QTRY_VERIFY_WITH_TIMEOUT(simulator.log().size() > before, patience());

    // Closing the panel releases the chassis with its transport and protocol
    // while the list still names it.
    QPointer<PProtocol> protocol = chassis->getProtocol();
    model->closePanel();
    QCOMPARE(list->getCount(), 0);
    list->sendStatus();
    list->close();
    flushDeletions();
    QVERIFY(!replacement);
    QVERIFY(!protocol);
    model.reset();
    canvas.setModel(nullptr);
    flushDeletions();
}

void TestTransportOwnership::protocolAndTransportGoInEitherOrder_data()
{
    QTest::addColumn<bool>("datagram");
    QTest::addColumn<bool>("protocolFirst");
    QTest::newRow("tcp, protocol first") << false << true;
    QTest::newRow("tcp, transport first") << false << false;
    QTest::newRow("udp, protocol first") << true << true;
    QTest::newRow("udp, transport first") << true << false;
}

// Bound to each other the way a chassis binds them, with messages in flight:
// the one left behind must neither crash nor reach the other.
void TestTransportOwnership::protocolAndTransportGoInEitherOrder()
{
    QFETCH(bool, datagram);
    QFETCH(bool, protocolFirst);
    DeviceSimulator simulator;
    QVERIFY(simulator.start());
    // A silent array query makes the UDP worker give up on it and report the
    // failure to the protocol.
    simulator.array().setQueryFault("GCP", SimArray::QueryFault::Silent);

    std::unique_ptr<IInterface> transport;
    std::unique_ptr<PProtocol> protocol;
    if (datagram) {
        transport = std::make_unique<IUDPClient>();
        transport->setPort(simulator.udpPort());
        protocol = std::make_unique<PKA24Protocol>();
    } else {
        transport = std::make_unique<ITcpClient>();
        transport->setPort(simulator.tcpPort());
        protocol = std::make_unique<PVKDProtocol>();
    }
    transport->setAddress(QHostAddress(QHostAddress::LocalHost));
    transport->setProtocol(protocol.get());
    protocol->setInterface(transport.get());
    transport->open();
    if (!datagram)
        QTRY_VERIFY_WITH_TIMEOUT(transport->getStatus(), patience());

    const QString channel = datagram ? QStringLiteral("udp") : QStringLiteral("tcp");
    const QList<QByteArray> queries = datagram ? QList<QByteArray>{"GCP", "GCP", "GCP"}
                                               : QList<QByteArray>{"GA\"A\">1", "GA\"B\">1", "GA\"C\">1"};
    auto sendAll = [&]() {
        for (const QByteArray &query : queries) {
            const QByteArray line = query + '\r';
            transport->writeData(line.constData(), uint(line.size()), WaitForResponse, query.constData(),
                                 ReplyLimitMs);
        }
    };

    if (protocolFirst) {
        sendAll();
        protocol.reset();
        QCOMPARE(transport->getProtocol(), nullptr);
        // The worker answers every message it took (replies, time-outs, the
        // array's failure report) with no protocol to hand them to.
        const int expected = datagram ? 12 : 3; // the array query is sent four times
        QTRY_VERIFY_WITH_TIMEOUT(simulator.log().commands(channel).size() >= expected, patience());
        sendAll();
        transport->clearSubscriptions();
        QTRY_VERIFY_WITH_TIMEOUT(simulator.log().commands(channel).size() >= 2 * expected, patience());
        transport->close();
        transport.reset();
    } else {
        sendAll();
        QTRY_VERIFY_WITH_TIMEOUT(!simulator.log().commands(channel).isEmpty(), patience());
        transport.reset();
        QCOMPARE(protocol->getInterface(), nullptr);
        QVERIFY(!protocol->getInterfaceStatus());
        QCOMPARE(protocol->getInterfaceAddress(), QString());
        protocol->clearSubscriptions();
        protocol->onOnlineStateChanged(false);
        protocol->onOnlineStateChanged(true);
        protocol.reset();
    }
    flushDeletions();
}

VANTOR_TEST_MAIN(TestTransportOwnership)
#include "tst_TransportOwnership.moc"
