/*
 * Tests the manager's request table, which files each query under a key, answers whether it must
 * be polled, subscribed or left alone, and hands each reply line to the entries of its key. The
 * fakes record instead of sending: RecordingTransform stands in for a query's owner, and
 * RecordingTcpClient and RecordingInterface keep every write with its wait type, expected answer
 * and timeout, so tests compare the bytes that would reach the device. Once a query is registered
 * the table also holds the probe key SUB, and on a TCP transport the probe is written on
 * connection until the transport knows its answer. The later tests drive the manager through
 * PVKDProtocol to check that protocol, transport and manager agree on subscription support, and
 * that value holds end only on the right confirmation.
 */
#include "Controls/CControl.h"
#include "FakeHardwareNode.h"
#include "FakePanelHost.h"
#include "Protocol/PVKDProtocol.h"
#include "Protocol/SMSubscriptionManager.h"
#include "RecordingInterface.h"
#include "RecordingTcpClient.h"
#include "RecordingTransform.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QtTest>

#include <memory>

namespace {
using Write = RecordingInterface::Write;
// The three answers subscribe gives: Poll when the query itself must be written, Sub when its
// subscription command must be written, and Active, a default string, when the entry is already
// served and nothing is written.
const QString Poll = QStringLiteral("POLL");
const QString Sub = QStringLiteral("SUB");
const QString Active;

// Keeps only the bytes of each recorded write, in order, so a whole sequence of writes can be
// compared with one QCOMPARE.
QList<QByteArray> bytesOf(const QList<Write> &writes)
{
    QList<QByteArray> bytes;
    for (const Write &write : writes)
        bytes.append(write.bytes);
    return bytes;
}

// The query of a structure-1 control on the module "Mixer 1".
struct ModuleQuery
{
    FakeHardwareNode node{QStringLiteral("Mixer 1")};
    CControl control;
    RecordingTransform transform;

    // The control gets its node before its attributes, and the transform takes the control's
    // attributes and the same node, so a receive on the protocol builds the GA query for Mixer 1
    // that the protocol tests expect.
    ModuleQuery()
    {
        control.setNode(&node);
        QString keyword = QStringLiteral("list");
        QString key = QStringLiteral("struct");
        control.processAttributes(keyword, key, QStringLiteral("1"));
        transform.setAttributes(control.getAttributes());
        transform.setNode(&node);
    }
};
} // namespace

// The request table: what each query decides, which entries a reply line
// feeds, the probe and the unsubscribe commands on a TCP transport.
class TestSMSubscriptionManager : public QObject
{
    Q_OBJECT

private slots:
    // Posted deletions run after each test, so objects a test leaves for deferred deletion are
    // gone before the next test starts.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Each row pairs a reply line with the key of the single entry it must reach, or a null key
    // when no entry may take it.
    void replyKeys_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("key");

        QTest::newRow("module value") << "GA\"Mixer 1\">3=-10.5"
                                      << "GA\"Mixer 1\">3";
        QTest::newRow("group") << "GG 1a,-3.5"
                               << "GG 1a";
        QTest::newRow("parameter set") << "S 1a"
                                       << "S";
        // Meter replies match regardless of case: a lower-case slot letter or a lower-case command
        // still reaches the entry registered as GL 1A.
        QTest::newRow("meter, as registered") << "GL 1A [-20,-30]"
                                              << "GL 1A";
        QTest::newRow("meter, lower-case slot") << "GL 1a [-20,-30]"
                                                << "GL 1A";
        QTest::newRow("meter, lower-case reply") << "gl 1a [-20,-30]"
                                                 << "GL 1A";
        // The registered key GRC 2, ends in its comma, so a reply is found by its text up to the
        // first comma, whether plain numbers or bracketed lists follow.
        QTest::newRow("room combining") << "GRC 2,1,3"
                                        << "GRC 2,";
        QTest::newRow("room combining, lists") << "GRC 2,[1,3][2,4]"
                                               << "GRC 2,";
        QTest::newRow("subscription answer") << "SUB \"GA\"Mixer 1\">3\",yes"
                                             << "SUB \"GA\"Mixer 1\">3\"";
        // Both probe answers, yes and no, reach the probe entry that the manager registers by
        // itself under SUB.
        QTest::newRow("probe answer") << "SUB,yes"
                                      << "SUB";
        QTest::newRow("probe refused") << "SUB,no"
                                       << "SUB";
        // No entry takes these: a value with a second '=', an unregistered module, a group reply
        // with three comma parts, an unsubscribe answer, a meter reply without a slot and
        // unreadable bytes.
        QTest::newRow("value with '='") << "GA\"Mixer 1\">3=a=b" << QString();
        QTest::newRow("unknown module") << "GA\"Mixer 9\">3=1" << QString();
        QTest::newRow("three comma parts") << "GG 1a,1,2" << QString();
        QTest::newRow("unsubscribe answer") << "UNS \"GS\",yes" << QString();
        QTest::newRow("meter without slot") << "GL" << QString();
        QTest::newRow("garbage") << QString::fromLatin1("\x02#?garbage") << QString();
    }

    void replyKeys()
    {
        QFETCH(QString, reply);
        QFETCH(QString, key);

        // One entry per key; the subscription answer key is registered like any other, so its
        // reply reaches its own transform.
        const QStringList keys{"GA\"Mixer 1\">3", "GG 1a", "S", "GL 1A", "GRC 2,", "SUB \"GA\"Mixer 1\">3\""};
        SMSubscriptionManager manager;
        std::vector<std::unique_ptr<RecordingTransform>> transforms;
        for (const QString &k : keys) {
            transforms.push_back(std::make_unique<RecordingTransform>());
            // Naming each transform after its key lets the check below tell which entry a reply
            // reached.
            transforms.back()->setObjectName(k);
            manager.subscribe(k, 1, transforms.back().get(), QString());
        }

        const QList<RoutingInfo *> entries = manager.checkSubscriptions(reply);
        if (key.isNull()) {
            QVERIFY(entries.isEmpty());
            return;
        }
        QCOMPARE(entries.size(), 1);
        // The probe entry carries no transform of the test's, so it is told apart by its structure
        // index.
        if (key == Sub)
            QCOMPARE(entries.first()->getStructIndex(), SMSubscriptionManager::ProbeStructure);
        else
            QCOMPARE(entries.first()->getTransform()->objectName(), key);
    }

    void entriesOfAKeyComeNewestFirst()
    {
        SMSubscriptionManager manager;
        RecordingTransform first;
        RecordingTransform second;
        // The trailing carriage return is not part of the key, which is listed as GG 1; the second
        // transform comes first in the reply's entries because it was added last.
        manager.subscribe(QStringLiteral("GG 1\r"), 5, &first, QString());
        manager.subscribe(QStringLiteral("GG 1\r"), 5, &second, QString());
        manager.subscribe(QStringLiteral("GG 1\r"), 5, &first, QString()); // matched, not added again

        const QList<RoutingInfo *> entries = manager.checkSubscriptions(QStringLiteral("GG 1,4"));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0)->getTransform(), &second);
        QCOMPARE(entries.at(1)->getTransform(), &first);
        // The probe key SUB stands beside the query's key though the test never registered it.
        QCOMPARE(manager.keys(), (QStringList{"GG 1", "SUB"}));
    }

    // The decision for a sequence of queries of one key, with and without
    // subscription support.
    void decisions_data()
    {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<QList<int>>("transforms"); // which transform queries, in order
        QTest::addColumn<QStringList>("answers");

        // Without support, a single transform polls on every query.
        QTest::newRow("polling, one transform")
            << false << QList<int>{0, 0, 0} << QStringList{Poll, Poll, Poll};
        // Trace of 0,1,0,1,1: transform 0 polls; the query that adds transform 1 and transform 0's
        // next query answer Active; from then on transform 1, the newest entry, polls each time.
        QTest::newRow("polling, the newest entry writes")
            << false << QList<int>{0, 1, 0, 1, 1} << QStringList{Poll, Active, Active, Poll, Poll};
        // With support the first query answers Sub, and once the subscription key is registered
        // later queries answer Active.
        QTest::newRow("subscribing, one transform")
            << true << QList<int>{0, 0, 0} << QStringList{Sub, Active, Active};
        // A second transform answers Sub on its first query, so its subscription command is
        // written too; after that both answer Active.
        QTest::newRow("subscribing, a second transform subscribes again")
            << true << QList<int>{0, 0, 1, 1, 0} << QStringList{Sub, Active, Sub, Active, Active};
    }

    void decisions()
    {
        QFETCH(bool, supported);
        QFETCH(QList<int>, transforms);
        QFETCH(QStringList, answers);

        // The protocol's own steps: the query first, then, when subscribing,
        // the subscription text as a key of its own.
        SMSubscriptionManager manager;
        // Support is set before any query, so the very first answer already reflects it.
        manager.supportsSubscription(supported);
        RecordingTransform t[2];
        QStringList got;
        for (int which : transforms) {
            // Both transforms query the same module value and so share one key; only the order of
            // the queries sets the answers.
            QString answer = manager.subscribe(QStringLiteral("GA\"Mixer 1\">3\r"), 1, &t[which], QString());
            if (supported && answer == Sub)
                manager.subscribe(QStringLiteral("SUB \"GA\"Mixer 1\">3\""), 1, &t[which], QString());
            got.append(answer);
        }
        QCOMPARE(got, answers);
    }

    void structureKeys()
    {
        SMSubscriptionManager manager;
        RecordingTransform grc;
        RecordingTransform set;
        // The room-combining query is filed as GRC 2, with a trailing comma, and the parameter set
        // under S, with the GS query message kept on the entry.
        manager.subscribe(QStringLiteral("GRC 2\r"), 9, &grc, QString());
        manager.subscribe(QStringLiteral("S"), 4, &set, QStringLiteral("GS \r"));
        QCOMPARE(manager.keys(), (QStringList{"GRC 2,", "S", "SUB"}));
        QCOMPARE(manager.checkSubscriptions(QStringLiteral("GRC 2,1,3")).first()->getTransform(), &grc);
        QCOMPARE(manager.entries(QStringLiteral("S")).first()->getQueryMessage(), QStringLiteral("GS \r"));

        // With support, the parameter set's subscription text is SUB "GS".
        manager.supportsSubscription(true);
        // With support, the first query of S answers Sub; once SUB "GS" is registered the same
        // query answers Active.
        QCOMPARE(manager.subscribe(QStringLiteral("S"), 4, &set, QStringLiteral("GS \r")), Sub);
        manager.subscribe(QStringLiteral("SUB \"GS\""), 4, &set, QString());
        QCOMPARE(manager.subscribe(QStringLiteral("S"), 4, &set, QStringLiteral("GS \r")), Active);
    }

    void probeOnEveryConnectionUntilAnswered()
    {
        RecordingTcpClient client;
        SMSubscriptionManager manager;

        // Online when handed over: probed at once.
        client.setOnline(true);
        // Online at hand-over, the client gets the probe at once; the write waits for a response
        // matching SUB, with a timeout of 200, and the probe key is registered.
        manager.setInterface(&client);
        QCOMPARE(bytesOf(client.writes), QList<QByteArray>{"SUB\r"});
        const Write &probe = client.writes.first();
        QCOMPARE(probe.waitType, WaitForResponse);
        QCOMPARE(probe.expected, QByteArray("SUB"));
        QCOMPARE(probe.timeout, 200);
        QCOMPARE(manager.keys(), QStringList{"SUB"});

        // Handing it over again adds no second connection.
        manager.setInterface(&client);
        client.writes.clear();
        // One connection signal after the second hand-over brings exactly one probe, so the
        // manager is connected to the signal only once.
        emit client.connectionActive();
        QCOMPARE(bytesOf(client.writes), QList<QByteArray>{"SUB\r"});

        // Answered: no more probes.
        client.setSupportsSubscriptions(false);
        client.writes.clear();
        emit client.connectionActive();
        QVERIFY(client.writes.isEmpty());
    }

    void firstQueryOnAnEmptyTableProbes()
    {
        RecordingTcpClient client;
        SMSubscriptionManager manager;
        // The client is offline, so the hand-over writes nothing; clearInternal then removes every
        // entry, the probe key with them.
        manager.setInterface(&client);
        QVERIFY(client.writes.isEmpty()); // offline: nothing yet
        manager.clearInternal();
        QVERIFY(manager.isEmpty());

        RecordingTransform transform;
        // The first query on the empty table still answers Poll, but writes the probe first and
        // registers the probe key again.
        QCOMPARE(manager.subscribe(QStringLiteral("GG 1\r"), 5, &transform, QString()), Poll);
        QCOMPARE(bytesOf(client.writes), QList<QByteArray>{"SUB\r"});
        QCOMPARE(manager.keys(), (QStringList{"GG 1", "SUB"}));
        QCOMPARE(manager.entries(QStringLiteral("SUB")).first()->getStructIndex(), 999);
    }

    void noProbeWithoutATcpClient()
    {
        // A plain interface, even with its status set, is not a TCP client, so the manager keeps
        // no TCP interface and writes no probe on a query or on a connection.
        RecordingInterface transport;
        transport.setStatus(true);
        SMSubscriptionManager manager;
        manager.setInterface(&transport);
        QCOMPARE(manager.getTcpInterface(), nullptr);
        manager.clearInternal();
        RecordingTransform transform;
        manager.subscribe(QStringLiteral("GG 1\r"), 5, &transform, QString());
        manager.onConnectionActive();
        QVERIFY(transport.writes.isEmpty());
    }

    void clearingUnsubscribes_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<QByteArray>>("commands");

        // Each SUB key yields one UNS command with the same quoted text and a carriage return; S
        // alone writes nothing, being a query key and not a subscription.
        QTest::newRow("parameter set") << QStringList{"S", "SUB \"GS\""} << QList<QByteArray>{"UNS \"GS\"\r"};
        // Commands follow the sorted keys, not the order of registration: the GA subscription
        // sorts before the GG one, so its UNS is written first though registered second.
        QTest::newRow("two subscriptions, in key order")
            << QStringList{"GG 1", "SUB \"GG 1\"", "GA\"Mixer 1\">3", "SUB \"GA\"Mixer 1\">3\""}
            << QList<QByteArray>{"UNS \"GA\"Mixer 1\">3\"\r", "UNS \"GG 1\"\r"};
        // Neither an empty list of keys nor keys without a subscription write anything.
        QTest::newRow("probe entry only") << QStringList{} << QList<QByteArray>{};
        QTest::newRow("polled keys only") << QStringList{"GG 1", "GRC 2"} << QList<QByteArray>{};
    }

    void clearingUnsubscribes()
    {
        QFETCH(QStringList, keys);
        QFETCH(QList<QByteArray>, commands);

        RecordingTcpClient client;
        SMSubscriptionManager manager;
        manager.setInterface(&client);
        RecordingTransform transform;
        for (const QString &key : keys) {
            // The parameter set is registered with structure 4 and its GS query message, as in
            // structureKeys; every other key with structure 1.
            const uint structure = key == QLatin1String("S") ? 4 : 1;
            manager.subscribe(key, structure, &transform,
                              key == QLatin1String("S") ? QStringLiteral("GS \r") : QString());
        }

        // The client is never set online, yet the UNS writes reach it.
        manager.clearAndUnsubscribe();
        QVERIFY(manager.isEmpty());
        QCOMPARE(bytesOf(client.writes), commands);
        // Each UNS waits for its own text followed by ",yes", e.g. UNS "GG 1" expects UNS "GG
        // 1",yes, with a timeout of 200.
        for (const Write &write : std::as_const(client.writes)) {
            QCOMPARE(write.waitType, WaitForResponse);
            QCOMPARE(write.expected, write.bytes.chopped(1) + ",yes");
            QCOMPARE(write.timeout, 200);
        }

        // Without unsubscribing, nothing is written.
        for (const QString &key : keys)
            manager.subscribe(key, 1, &transform, QString());
        // Writes from registering again are dropped, so only what clearInternal writes is checked.
        client.writes.clear();
        manager.clearInternal();
        QVERIFY(manager.isEmpty());
        QVERIFY(client.writes.isEmpty());
    }

    void selectedZoneChangeUnsubscribes()
    {
        RecordingTcpClient client;
        SMSubscriptionManager manager;
        manager.setInterface(&client);
        RecordingTransform transform;
        // Only a subscription key is registered; a change of selected zone writes its UNS and
        // empties the table.
        manager.subscribe(QStringLiteral("SUB \"GG 1\""), 5, &transform, QString());
        manager.onSelectedZoneChanged();
        QCOMPARE(bytesOf(client.writes), QList<QByteArray>{"UNS \"GG 1\"\r"});
        QVERIFY(manager.isEmpty());
    }

    void aDeletedTransportIsForgotten()
    {
        SMSubscriptionManager manager;
        // The manager learns of the transport's destruction: after reset it reports no TCP
        // interface, and the calls below find nothing to write to.
        auto client = std::make_unique<RecordingTcpClient>();
        manager.setInterface(client.get());
        QCOMPARE(manager.getTcpInterface(), client.get());
        client.reset();
        QCOMPARE(manager.getTcpInterface(), nullptr);
        RecordingTransform transform;
        manager.subscribe(QStringLiteral("SUB \"GG 1\""), 5, &transform, QString());
        manager.clearAndUnsubscribe(); // must not write to the freed transport
        manager.onConnectionActive();
        QVERIFY(manager.isEmpty());
    }

    // While the model holds its polls (receive mode), a connection that comes
    // up is not probed; the first query after the hold probes before it asks,
    // and a connection after the hold is probed at once again.
    void probeWaitsWhileThePollsAreHeld()
    {
        // The host holds the polls until the test clears held; the protocol asks it through
        // isPollingHeld.
        struct HoldingHost : FakePanelHost
        {
            bool held = true;
            bool isPollingHeld() const override { return held; }
        };
        HoldingHost host;
        RecordingTcpClient client;
        PVKDProtocol protocol;
        // Client and protocol point at each other, and the host is the protocol's model.
        client.setProtocol(&protocol);
        protocol.setInterface(&client);
        protocol.setModel(&host);
        QVERIFY(client.writes.isEmpty());

        // The connection comes up while the polls are held, so no probe is written.
        client.setOnline(true, true);
        QVERIFY(client.writes.isEmpty());

        ModuleQuery query;
        RecordingTransform &transform = query.transform;
        host.held = false;
        // With the hold lifted, the first receive writes the probe ahead of the query.
        QVERIFY(protocol.receive(&transform));
        QCOMPARE(bytesOf(client.writes), (QList<QByteArray>{"SUB\r", "GA\"Mixer 1\">0\r"}));

        // Probed once: the next query only asks.
        client.writes.clear();
        QVERIFY(protocol.receive(&transform));
        QCOMPARE(bytesOf(client.writes), QList<QByteArray>{"GA\"Mixer 1\">0\r"});

        // Not held: a new connection is probed as it comes up.
        client.writes.clear();
        // Going offline and online again, now unheld, probes at once.
        client.setOnline(false);
        client.setOnline(true, true);
        QCOMPARE(bytesOf(client.writes), QList<QByteArray>{"SUB\r"});
    }

    // The three places that hold the subscription support, through the
    // protocol's life-cycle operations.
    void protocolLifeCycle()
    {
        RecordingTcpClient client;
        PVKDProtocol protocol;
        client.setProtocol(&protocol);
        // The client is online before the protocol takes it, so setInterface probes at once.
        client.setOnline(true);
        protocol.setInterface(&client);
        QCOMPARE(bytesOf(client.writes), QList<QByteArray>{"SUB\r"});

        // The yes answer sets support in the protocol, and the client records both that the answer
        // is known and that it is yes.
        protocol.readData("SUB,yes", QString());
        QVERIFY(protocol.isSubscriptionSupported());
        QVERIFY(client.isSubscriptionSupportKnown());
        QVERIFY(client.supportsSubscriptions());

        ModuleQuery query;
        RecordingTransform &transform = query.transform;
        // With support, the last write is the query's subscription command.
        QVERIFY(protocol.receive(&transform));
        QCOMPARE(client.writes.last().bytes, QByteArray("SUB \"GA\"Mixer 1\">0\"\r"));

        // The transport clears its state while connected: unsubscribed.
        client.writes.clear();
        protocol.clearSubscriptions();
        QCOMPARE(bytesOf(client.writes), QList<QByteArray>{"UNS \"GA\"Mixer 1\">0\"\r"});
        // Support is dropped in the protocol and the manager, while the client keeps its answer,
        // as the next step shows.
        QVERIFY(!protocol.isSubscriptionSupported());
        QVERIFY(!protocol.getSubscriptionManager().isSubscriptionSupported());
        QVERIFY(protocol.getSubscriptionManager().isEmpty());

        // The next query registers the probe entry again; the transport's
        // answer is still known, so it does not probe.
        client.writes.clear();
        QVERIFY(protocol.receive(&transform));
        // The protocol, no longer marked as supporting, writes the plain query without a
        // subscription command.
        QCOMPARE(bytesOf(client.writes), QList<QByteArray>{"GA\"Mixer 1\">0\r"});
        QVERIFY(protocol.getSubscriptionManager().keys().contains(QStringLiteral("SUB")));

        // Going offline drops every entry without a word to the device.
        protocol.readData("SUB,yes", QString());
        QSignalSpy online(&protocol, &PProtocol::onlineStateChanged);
        client.writes.clear();
        // onOnlineStateChanged returns false both ways, while onlineStateChanged is emitted with
        // the new state each time.
        QVERIFY(!protocol.onOnlineStateChanged(false));
        QCOMPARE(online.count(), 1);
        QCOMPARE(online.first().first().toBool(), false);
        QVERIFY(client.writes.isEmpty());
        QVERIFY(protocol.getSubscriptionManager().isEmpty());
        QVERIFY(!protocol.isSubscriptionSupported());
        QVERIFY(!protocol.onOnlineStateChanged(true));
        QCOMPARE(online.count(), 2);
    }

    void probeTimeoutWhileNotOnlineMeansNoSupport_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("known");

        // A probe timeout while the client is still connecting settles the question: support
        // becomes known, and it is no.
        QTest::newRow("probe, connecting") << "SUB" << int(ITcpClient::Connecting) << true;
        // While online, or for a key other than SUB, a timeout leaves support unknown.
        QTest::newRow("probe, online") << "SUB" << int(ITcpClient::Online) << false;
        QTest::newRow("another key") << "GA\"Mixer 1\">3=" << int(ITcpClient::Connecting) << false;
    }

    void probeTimeoutWhileNotOnlineMeansNoSupport()
    {
        QFETCH(QString, key);
        QFETCH(int, state);
        QFETCH(bool, known);

        RecordingTcpClient client;
        PVKDProtocol protocol;
        protocol.setInterface(&client);
        // The state is set directly on the fake, so no connection is needed.
        client.connectionState = state;
        protocol.checkForSubscriptionResponseTimeout(key);
        QCOMPARE(client.isSubscriptionSupportKnown(), known);
        QVERIFY(!client.supportsSubscriptions());
    }

    void confirmationsEndAHold_data()
    {
        QTest::addColumn<QList<quint64>>("confirmations");
        QTest::addColumn<int>("answered");
        QTest::addColumn<bool>("held");
        // The value held is number 10.
        QTest::newRow("none answered") << QList<quint64>{11} << 0 << true;
        QTest::newRow("one sent after the value") << QList<quint64>{11} << 1 << false;
        // With two confirmations out, the first answer counts for the one numbered 9, sent before
        // the value, so the hold stays; a second answer reaches the one numbered 11 and ends it.
        QTest::newRow("one sent before it only") << QList<quint64>{9, 11} << 1 << true;
        QTest::newRow("one before it, then one after it") << QList<quint64>{9, 11} << 2 << false;
    }

    // With subscriptions a report never ends a hold by itself; the answer to
    // a subscription command written after the value does, and only that.
    void confirmationsEndAHold()
    {
        QFETCH(QList<quint64>, confirmations);
        QFETCH(int, answered);
        QFETCH(bool, held);
        const QString key = QStringLiteral("GA\"Mixer 1\">3");
        SMSubscriptionManager manager;
        manager.noteValueSent(key, 10);
        for (quint64 number : std::as_const(confirmations))
            manager.noteConfirmationSent(key, number);
        // Before any answer the key is held, and both the value's number and the last
        // confirmation's number lead back to the key.
        QVERIFY(manager.isOlderThanValueSent(key, 100, true));
        QCOMPARE(manager.heldKeyOf(10), key);
        QCOMPARE(manager.heldKeyOf(confirmations.last()), key);
        for (int i = 0; i < answered; ++i)
            manager.confirmationAnswered(key);
        // isOlderThanValueSent, valuesHeld and isConfirmationPending all follow the hold together.
        QCOMPARE(manager.isOlderThanValueSent(key, 100, true), held);
        QCOMPARE(manager.valuesHeld(), held ? 1 : 0);
        QCOMPARE(manager.isConfirmationPending(key), held);
        // In every row the confirmations are never exhausted.
        QVERIFY(!manager.areConfirmationsExhausted(key));
    }
};

VANTOR_TEST_MAIN(TestSMSubscriptionManager)
#include "tst_SMSubscriptionManager.moc"
