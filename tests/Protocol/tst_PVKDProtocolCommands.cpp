/*
 * Pins down, byte for byte, what the processor protocol hands a recording transport for each
 * command structure in set and query form, together with its wait type, reply key and timeout.
 * Each test builds a Rig: a node on a chassis node, a control in a control tree whose attribute
 * block the recording transform shares, and the protocol on a recording transport that is online.
 * Tests set attributes, optionally link a text control or answer the subscription probe, call
 * send, receive, sendPosition or getMeterStatus, and then read transport.writes. Further tests
 * cover position flags, index overrides, pass-through pieces, subscriptions and keys shared by
 * several transforms, refused input, and meters of one card batched into one query per event-loop
 * pass.
 */
#include "Controls/CControl.h"
#include "FakeControlTree.h"
#include "FakeHardwareNode.h"
#include "MessageLog.h"
#include "Patience.h"
#include "Protocol/PVKDProtocol.h"
#include "RecordingInterface.h"
#include "RecordingTransform.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QtTest>

#include <memory>

// Lets WaitType serve as a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(WaitType)

namespace {
using Write = RecordingInterface::Write;

// Appends the carriage return that ends each message, e.g. cr("GL 3") is "GL 3\r". Rows whose
// expected bytes have a space before the return spell them out instead.
QByteArray cr(const char *text)
{
    return QByteArray(text) + '\r';
}

// One control of a panel as the protocol sees it: a node on a chassis, the
// control's attribute block, its transform, optionally the control its
// "link" names (whose text is the structure-3 name), and the protocol on a
// recording transport that is online.
struct Rig
{
    // Members are built in declaration order and destroyed in reverse, so the protocol goes first
    // while transport, transform and controls still exist.
    FakeHardwareNode chassis;
    FakeHardwareNode node;
    FakeControlTree root;
    CControl control;
    CControl linked;
    RecordingTransform transform;
    RecordingInterface transport;
    PVKDProtocol protocol;

    // The label names the node and becomes the quoted name in commands such as SA "Mixer
    // 1">3=-10.5; commandTable and the refused-request rows pass their own label.
    explicit Rig(const QString &label = QStringLiteral("Mixer 1")) : node(label)
    {
        chassis.setTitle(QStringLiteral("KOR-310"));
        node.setTitle(QStringLiteral("Input 5"));
        // The node sits on the chassis. Meter queries need that parent (without it getMeterStatus
        // logs "has no card slot"), and the meter rows show that the slot in "GL" depends on the
        // node and chassis titles.
        node.setParent(&chassis);
        // Id 1 for this control; linkTo gives the linked control id 2, which is the value its
        // "link" attribute names.
        control.setID(1);
        control.setNode(&node);
        root.add(&control);
        // The transform gets the control's attribute block, and attributes set later through
        // attribute() still reach it: every test sets them after the rig is built.
        transform.setAttributes(control.getAttributes());
        transform.setNode(&node);
        protocol.setInterface(&transport);
        // Online by default; incompleteRequestsWriteNothing and meterStatus switch it off to check
        // that nothing is written.
        transport.setStatus(true);
    }

    // Every attribute goes in under the keyword "list", with keyword and key passed as named
    // locals.
    void attribute(const QString &key, const QString &value)
    {
        QString keyword = QStringLiteral("list");
        QString name = key;
        control.processAttributes(keyword, name, value);
    }

    // Makes the control with id 2 a text control holding the name, and
    // links the transform to it.
    void linkTo(const QString &name)
    {
        // The id is what the "link" attribute refers to, and the control is added to the same root
        // as control.
        linked.setID(2);
        root.add(&linked);
        QString keyword = QStringLiteral("list");
        QString key = QStringLiteral("transform");
        // Giving the control the "text" transform and loading it creates the transform whose data
        // is the name used by structure 3.
        linked.processAttributes(keyword, key, QStringLiteral("text"));
        linked.loadTransform();
        // A failed check here returns from linkTo only; the test is already marked failed, but the
        // caller carries on.
        QVERIFY(linked.getTransform());
        linked.getTransform()->setData(name);
        attribute(QStringLiteral("link"), QStringLiteral("2"));
        // The QCOMPARE after it shows that link(0) resolves the "link" attribute to the linked
        // control's transform.
        transform.link(0);
        QCOMPARE(transform.getLink(), linked.getTransform());
    }

    // The device has answered the probe: it takes subscriptions or not.
    void answerProbe(bool supported)
    {
        // The device's answer to the subscription probe; afterwards protocol and transport both
        // report the same support.
        protocol.readData(supported ? "SUB,yes" : "SUB,no", QString());
        QCOMPARE(protocol.isSubscriptionSupported(), supported);
        QCOMPARE(transport.supportsSubscriptions(), supported);
    }
};
} // namespace

// What the processor protocol hands its transport for each command structure:
// the exact bytes, the wait type, the reply key and the timeout.
class TestPVKDProtocolCommands : public QObject
{
    Q_OBJECT

private slots:
    // Deletes objects queued with deleteLater during a test before the next test builds its rig.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void commandTable_data()
    {
        QTest::addColumn<QString>("structure");
        QTest::addColumn<bool>("query");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("nodeTitle");
        QTest::addColumn<QString>("chassisTitle");
        QTest::addColumn<int>("index1");
        QTest::addColumn<int>("index2");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("linkName");
        QTest::addColumn<bool>("deviceSubscribes");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<WaitType>("waitType");
        QTest::addColumn<QByteArray>("replyKey");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<bool>("result");

        const QString mixer = QStringLiteral("Mixer 1");
        const QString input = QStringLiteral("Input 5");
        const QString kor = QStringLiteral("KOR-310");
        const QString none;

        // Module parameters, decimal indexes.
        QTest::newRow("1 set") << "1" << false << mixer << input << kor << 3 << 0 << none << "-10.5" << 0
                               << none << false << cr("SA \"Mixer 1\">3=-10.5") << WaitForAck << QByteArray()
                               << 200 << true;
        // Structure 0 gives the same command and reply key as structure 1.
        QTest::newRow("0 set is 1") << "0" << false << mixer << input << kor << 3 << 0 << none << "-10.5" << 0
                                    << none << false << cr("SA \"Mixer 1\">3=-10.5") << WaitForAck
                                    << QByteArray() << 200 << true;
        // With subscriptions the set is not acknowledged: the bytes are the same, but nothing is
        // awaited.
        QTest::newRow("1 set, device subscribes")
            << "1" << false << mixer << input << kor << 3 << 0 << none << "-10.5" << 0 << none << true
            << cr("SA \"Mixer 1\">3=-10.5") << NoWait << QByteArray() << 200 << true;
        // A query has no space after GA, and its reply key is the query text followed by "=", so
        // only that parameter's answer matches.
        QTest::newRow("1 query") << "1" << true << mixer << input << kor << 3 << 0 << none << "-10.5" << 0
                                 << none << false << cr("GA\"Mixer 1\">3") << WaitForResponse
                                 << QByteArray("GA\"Mixer 1\">3=") << 200 << true;
        // An empty value does not stop a query; only sets need one.
        QTest::newRow("0 query is 1")
            << "0" << true << mixer << input << kor << 3 << 0 << none << "" << 0 << none << false
            << cr("GA\"Mixer 1\">3") << WaitForResponse << QByteArray("GA\"Mixer 1\">3=") << 200 << true;
        // Structure 2 adds index2 after index1: >3>7.
        QTest::newRow("2 set") << "2" << false << mixer << input << kor << 3 << 7 << none << "1" << 0 << none
                               << false << cr("SA \"Mixer 1\">3>7=1") << WaitForAck << QByteArray() << 200
                               << true;
        QTest::newRow("2 query") << "2" << true << mixer << input << kor << 3 << 7 << none << "1" << 0 << none
                                 << false << cr("GA\"Mixer 1\">3>7") << WaitForResponse
                                 << QByteArray("GA\"Mixer 1\">3>7=") << 200 << true;
        // Structure 3 puts the linked text control's data between the label and index2; index1 (1
        // here) does not appear.
        QTest::newRow("3 set, linked name")
            << "3" << false << mixer << input << kor << 1 << 4 << none << "on" << 0 << "Input 1" << false
            << cr("SA \"Mixer 1\">Input 1>4=on") << WaitForAck << QByteArray() << 200 << true;
        // Without a link the name is empty, leaving ">>" in the command, and the set still goes
        // out.
        QTest::newRow("3 set, no link: empty name")
            << "3" << false << mixer << input << kor << 1 << 4 << none << "on" << 0 << none << false
            << cr("SA \"Mixer 1\">>4=on") << WaitForAck << QByteArray() << 200 << true;
        // Unlike structures 1 and 2, the structure-3 query keeps the space after GA, in both the
        // bytes and the reply key.
        QTest::newRow("3 query") << "3" << true << mixer << input << kor << 1 << 4 << none << "on" << 0
                                 << "Input 1" << false << cr("GA \"Mixer 1\">Input 1>4") << WaitForResponse
                                 << QByteArray("GA \"Mixer 1\">Input 1>4=") << 200 << true;
        // Parameter set and groups: hexadecimal, never acknowledged.
        QTest::newRow("4 set") << "4" << false << mixer << input << kor << 0 << 0 << none << "" << 26 << none
                               << false << QByteArray("SS 1a \r") << NoWait << QByteArray() << 200 << true;
        // The set writes number 26 as "1a". The query reports false yet is still written once, as
        // "GS " plus the return, waiting for a reply beginning "S ".
        QTest::newRow("4 query") << "4" << true << mixer << input << kor << 0 << 0 << none << "" << 26 << none
                                 << false << QByteArray("GS \r") << WaitForResponse << QByteArray("S ") << 200
                                 << false;
        // Structure 5 writes index1 in hexadecimal (26 is 1a) and the value after a comma.
        QTest::newRow("5 set") << "5" << false << mixer << input << kor << 26 << 0 << none << "-3.5" << 0
                               << none << false << cr("SG 1a,-3.5") << NoWait << QByteArray() << 200 << true;
        // Group and name queries report false but still write one query; their reply key has no
        // "=" and equals the bytes without the return.
        QTest::newRow("5 query") << "5" << true << mixer << input << kor << 26 << 0 << none << "" << 0 << none
                                 << false << cr("GG 1a") << WaitForResponse << QByteArray("GG 1a") << 200
                                 << false;
        // Structure 6 sends its value as text after the comma.
        QTest::newRow("6 set") << "6" << false << mixer << input << kor << 26 << 0 << none << "Lobby" << 0
                               << none << false << cr("SN 1a,Lobby") << NoWait << QByteArray() << 200 << true;
        QTest::newRow("6 query") << "6" << true << mixer << input << kor << 26 << 0 << none << "" << 0 << none
                                 << false << cr("GN 1a") << WaitForResponse << QByteArray("GN 1a") << 200
                                 << false;
        // Channel label instead of the node label, no space after SA.
        QTest::newRow("7 set") << "7" << false << mixer << input << kor << 1 << 5 << "Mic 2"
                               << "-6" << 0 << none << false << cr("SA\"Mic 2\">5=-6") << WaitForAck
                               << QByteArray() << 200 << true;
        // The channel label replaces the node label in the query too; index1 (1) does not appear
        // in the command.
        QTest::newRow("7 query") << "7" << true << mixer << input << kor << 1 << 5 << "Mic 2"
                                 << "" << 0 << none << false << cr("GA\"Mic 2\">5") << WaitForResponse
                                 << QByteArray("GA\"Mic 2\">5=") << 200 << true;
        // The dialer: waits a second; an empty value is part of the command.
        QTest::newRow("8 set") << "8" << false << "Dialer" << input << kor << 1 << 3 << none << "5551234" << 0
                               << none << false << cr("MA \"Dialer\">1=5551234") << WaitForAck << QByteArray()
                               << 1000 << true;
        // With an empty value the "=" is left out, and the set still waits for its
        // acknowledgement.
        QTest::newRow("8 set, empty value")
            << "8" << false << "Dialer" << input << kor << 1 << 3 << none << "" << 0 << none << false
            << cr("MA \"Dialer\">1") << WaitForAck << QByteArray() << 1000 << true;
        // Subscriptions drop the wait here too, while the one-second timeout stays.
        QTest::newRow("8 set, device subscribes")
            << "8" << false << "Dialer" << input << kor << 1 << 3 << none << "7" << 0 << none << true
            << cr("MA \"Dialer\">1=7") << NoWait << QByteArray() << 1000 << true;
        // The dialer query uses 0 and index2 in place of index1, with the usual 200 ms.
        QTest::newRow("8 query") << "8" << true << "Dialer" << input << kor << 1 << 3 << none << "" << 0
                                 << none << false << cr("GA\"Dialer\">0>3") << WaitForResponse
                                 << QByteArray("GA\"Dialer\">0>3=") << 200 << true;
        // Meters: the card slot in upper-case hexadecimal, no "=".
        QTest::newRow("10 meter, slot 3")
            << "10" << true << mixer << input << kor << 0 << 0 << none << "" << 0 << none << false
            << cr("GL 3") << WaitForResponse << QByteArray("GL 3") << 200 << true;
        // Structure 10 writes the same meter query whether it is sent or received.
        QTest::newRow("10 meter, set mode is the same")
            << "10" << false << mixer << input << kor << 0 << 0 << none << "" << 0 << none << false
            << cr("GL 3") << WaitForResponse << QByteArray("GL 3") << 200 << true;
        // Another node and chassis title give slot 10, written as "A".
        QTest::newRow("10 meter, slot 10")
            << "10" << true << mixer << "USB In"
            << "ZQ-3300" << 0 << 0 << none << "" << 0 << none << false << cr("GL A") << WaitForResponse
            << QByteArray("GL A") << 200 << true;
        // Labels outside ASCII go out as UTF-8; the length is the byte count.
        QTest::newRow("UTF-8 label") << "1" << true
                                     << QString::fromUtf8("K\xc3\xbc"
                                                          "che \xe2\x82\xac")
                                     << input << kor << 2 << 0 << none << "" << 0 << none << false
                                     << cr("GA\"K\xc3\xbc"
                                           "che \xe2\x82\xac\">2")
                                     << WaitForResponse
                                     << QByteArray("GA\"K\xc3\xbc"
                                                   "che \xe2\x82\xac\">2=")
                                     << 200 << true;
        // Percent signs in the label and the value reach the wire unchanged, so neither is treated
        // as a QString::arg placeholder.
        QTest::newRow("label with a percent sign")
            << "1" << false << "Zone %2" << input << kor << 1 << 0 << none << "50%" << 0 << none << false
            << cr("SA \"Zone %2\">1=50%") << WaitForAck << QByteArray() << 200 << true;
    }

    void commandTable()
    {
        QFETCH(QString, structure);
        QFETCH(bool, query);
        QFETCH(QString, label);
        QFETCH(QString, nodeTitle);
        QFETCH(QString, chassisTitle);
        QFETCH(int, index1);
        QFETCH(int, index2);
        QFETCH(QString, channel);
        QFETCH(QString, value);
        QFETCH(int, number);
        QFETCH(QString, linkName);
        QFETCH(bool, deviceSubscribes);
        QFETCH(QByteArray, bytes);
        QFETCH(WaitType, waitType);
        QFETCH(QByteArray, replyKey);
        QFETCH(int, timeout);
        QFETCH(bool, result);

        // The label is fixed when the rig is built, while node and chassis titles come from the
        // row, so the meter rows can change the card slot.
        Rig rig(label);
        rig.node.setTitle(nodeTitle);
        rig.chassis.setTitle(chassisTitle);
        rig.attribute(QStringLiteral("struct"), structure);
        rig.attribute(QStringLiteral("index1"), QString::number(index1));
        rig.attribute(QStringLiteral("index2"), QString::number(index2));
        // A channel label is set only when the row has one; otherwise the node label stays in use.
        if (!channel.isEmpty())
            rig.attribute(QStringLiteral("channelLabel"), channel);
        // Only rows with a name link a control; row "3 set, no link: empty name" shows what an
        // unlinked structure 3 writes.
        if (!linkName.isEmpty())
            rig.linkTo(linkName);
        rig.transform.setData(value);
        // Only the structure-4 rows give a number: 26, written as 1a.
        rig.transform.setNumber(number);
        if (deviceSubscribes)
            rig.answerProbe(true);

        // Query rows go through receive and the others through send; result is what that call
        // returns.
        const bool sent = query ? rig.protocol.receive(&rig.transform) : rig.protocol.send(&rig.transform);
        QCOMPARE(sent, result);
        // Each row makes exactly one write, including the rows whose result is false.
        QCOMPARE(rig.transport.writes.size(), 1);
        const Write &write = rig.transport.writes.first();
        QCOMPARE(write.bytes, bytes);
        QCOMPARE(write.waitType, waitType);
        QCOMPARE(write.expected, replyKey);
        QCOMPARE(write.timeout, timeout);
    }

    // A value sent as a position (a fader's, level buttons') reaches the
    // transport as one, where it may replace an older one that waits; the
    // same value sent as an action does not. A recall and a pass-through text
    // are actions whatever sends them.
    void positionsReachTheTransportAsPositions_data()
    {
        QTest::addColumn<QString>("structure");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("position");
        QTest::newRow("1, a module parameter") << "1"
                                               << "-10.5" << true;
        QTest::newRow("2, a channel of a module") << "2"
                                                  << "1" << true;
        QTest::newRow("5, a group level") << "5"
                                          << "-3.5" << true;
        QTest::newRow("7, a channel label") << "7"
                                            << "-6" << true;
        // A recall needs no value; it is still written, and never as a position.
        QTest::newRow("4, a recall") << "4"
                                     << "" << false;
        // A single pass-through piece, which stays an action even when sent through sendPosition.
        QTest::newRow("9, a pass-through text") << "9"
                                                << "SRC 1,[3,4]\r" << false;
    }

    void positionsReachTheTransportAsPositions()
    {
        QFETCH(QString, structure);
        QFETCH(QString, value);
        QFETCH(bool, position);
        Rig rig;
        rig.attribute(QStringLiteral("struct"), structure);
        // Index1 3, index2 2, channel Mic 2 and number 3 give every structure in the rows what it
        // needs to write.
        rig.attribute(QStringLiteral("index1"), QStringLiteral("3"));
        rig.attribute(QStringLiteral("index2"), QStringLiteral("2"));
        rig.attribute(QStringLiteral("channelLabel"), QStringLiteral("Mic 2"));
        rig.transform.setData(value);
        rig.transform.setNumber(3);

        // The same transform is sent twice, first as a position and then plainly; both writes
        // carry the same bytes, and only the first can carry the flag.
        rig.protocol.sendPosition(&rig.transform);
        rig.protocol.send(&rig.transform);
        QCOMPARE(rig.transport.writes.size(), 2);
        QCOMPARE(rig.transport.writes.at(1).bytes, rig.transport.writes.at(0).bytes);
        QCOMPARE(rig.transport.writes.at(0).position, position);
        // A plain send never flags a position.
        QCOMPARE(rig.transport.writes.at(1).position, false);
    }

    void ownIndexesWinOverTheAttributes()
    {
        Rig rig;
        rig.attribute(QStringLiteral("struct"), QStringLiteral("2"));
        rig.attribute(QStringLiteral("index1"), QStringLiteral("3"));
        rig.attribute(QStringLiteral("index2"), QStringLiteral("7"));
        rig.transform.setData(QStringLiteral("1"));
        // Query indexes 9 and 8 replace index1 and index2 for receive, as the second write shows.
        rig.transform.initializeQueryIndexes(9, 8, false);
        // The send index replaces index1 only: the set goes out as >6>7, keeping index2 from the
        // attributes.
        rig.transform.setSendIndex1(6);

        QVERIFY(rig.protocol.send(&rig.transform));
        QVERIFY(rig.protocol.receive(&rig.transform));
        QCOMPARE(rig.transport.writes.size(), 2);
        QCOMPARE(rig.transport.writes.at(0).bytes, cr("SA \"Mixer 1\">6>7=1"));
        QCOMPARE(rig.transport.writes.at(1).bytes, cr("GA\"Mixer 1\">9>8"));
    }

    void passThroughCommandsAreSentPieceByPiece_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("deviceSubscribes");
        QTest::addColumn<QList<QByteArray>>("messages");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("warning"); // what a refused piece logs

        // The text is split at ";", and each piece keeps its own trailing return, so "SRC
        // 1,3,4,J\r" is written as cr("SRC 1,3,4,J").
        QTest::newRow("two commands")
            << "SRC 1,3,4,J\r;SRC 1,[3,4]\r" << false
            << QList<QByteArray>{cr("SRC 1,3,4,J"), cr("SRC 1,[3,4]")} << true << QString();
        QTest::newRow("pieces keep what they hold")
            << "A\r;B\r" << false << QList<QByteArray>{cr("A"), cr("B")} << true << QString();
        QTest::newRow("device subscribes")
            << "SRC 1,[3,4]\r" << true << QList<QByteArray>{cr("SRC 1,[3,4]")} << true << QString();
        // Nothing follows the last ";", so no further message is written.
        QTest::newRow("trailing ';' adds no empty message")
            << "A\r;" << false << QList<QByteArray>{cr("A")} << true << QString();
        // Empty text writes nothing, and send returns false.
        QTest::newRow("empty text sends nothing") << "" << false << QList<QByteArray>{} << false << QString();
        // The first piece holds a return before its end and is refused with the warning, which
        // shows that return as %0D; the next piece still goes out, and send returns true.
        QTest::newRow("a line break inside a piece is refused")
            << "SRC 1,3,4,J\rSRC 9,1,2,J\r;B\r" << false << QList<QByteArray>{cr("B")} << true
            << "PVKDProtocol: refusing to send a command that holds a line break or NUL: SRC 1,3,4,J%0DSRC "
               "9,1,2,J";
    }

    void passThroughCommandsAreSentPieceByPiece()
    {
        QFETCH(QString, text);
        QFETCH(bool, deviceSubscribes);
        QFETCH(QList<QByteArray>, messages);
        QFETCH(bool, result);
        QFETCH(QString, warning);
        // Registered before the send: QTest fails the test if the named warning is never printed,
        // and keeps it out of the output when it is.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));

        Rig rig;
        rig.attribute(QStringLiteral("struct"), QStringLiteral("9"));
        rig.transform.setData(text);
        if (deviceSubscribes)
            rig.answerProbe(true);

        QCOMPARE(rig.protocol.send(&rig.transform), result);
        QCOMPARE(rig.transport.writes.size(), messages.size());
        for (int i = 0; i < messages.size(); ++i) {
            const Write &write = rig.transport.writes.at(i);
            QCOMPARE(write.bytes, messages.at(i));
            // Each piece waits for an acknowledgement unless the device subscribes, never for a
            // reply, with a 200 ms timeout.
            QCOMPARE(write.waitType, deviceSubscribes ? NoWait : WaitForAck);
            QCOMPARE(write.expected, QByteArray());
            QCOMPARE(write.timeout, 200);
        }
    }

    void passThroughQueryIsAlwaysPolled_data()
    {
        QTest::addColumn<bool>("deviceSubscribes");
        QTest::newRow("no subscriptions") << false;
        QTest::newRow("device subscribes") << true;
    }

    void passThroughQueryIsAlwaysPolled()
    {
        QFETCH(bool, deviceSubscribes);

        Rig rig;
        rig.attribute(QStringLiteral("struct"), QStringLiteral("9"));
        // The query is given with its return, and the written bytes equal cr("GRC 2").
        rig.transform.setQuery(QStringLiteral("GRC 2\r"));
        if (deviceSubscribes)
            rig.answerProbe(true);

        // Two receives make two writes in both rows: even with subscriptions, the pass-through
        // query is not turned into a SUB request.
        QVERIFY(rig.protocol.receive(&rig.transform));
        QVERIFY(rig.protocol.receive(&rig.transform));
        QCOMPARE(rig.transport.writes.size(), 2);
        for (const Write &write : std::as_const(rig.transport.writes)) {
            QCOMPARE(write.bytes, cr("GRC 2"));
            QCOMPARE(write.waitType, WaitForResponse);
            // The device answers "GRC 2,[...]": the key must let that through.
            QCOMPARE(write.expected, QByteArray("GRC 2,"));
            QCOMPARE(write.timeout, 200);
        }
        // The query is also registered in the subscription manager under its reply key.
        QVERIFY(rig.protocol.getSubscriptionManager().keys().contains(QStringLiteral("GRC 2,")));
    }

    void queriesBecomeSubscriptions_data()
    {
        QTest::addColumn<QString>("structure");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("index2");
        QTest::addColumn<QByteArray>("subscription");
        QTest::addColumn<QByteArray>("replyKey");

        // The SUB request quotes the query the structure would otherwise poll, and its reply key
        // is that quoted text followed by ",yes".
        QTest::newRow("module") << "1"
                                << "Mixer 1" << 0 << cr("SUB \"GA\"Mixer 1\">3\"")
                                << QByteArray("SUB \"GA\"Mixer 1\">3\",yes");
        // The parameter-set query carries no index.
        QTest::newRow("parameter set") << "4"
                                       << "Mixer 1" << 0 << cr("SUB \"GS\"") << QByteArray("SUB \"GS\",yes");
        // The group query carries index1, which is 3 here.
        QTest::newRow("group") << "5"
                               << "Mixer 1" << 0 << cr("SUB \"GG 3\"") << QByteArray("SUB \"GG 3\",yes");
        // The dialer query with index2 1 is subscribed as well;
        // callerIdIsPolledEvenWhenTheDeviceSubscribes shows that index2 2 is not.
        QTest::newRow("dialer state")
            << "8"
            << "Dialer" << 1 << cr("SUB \"GA\"Dialer\">0>1\"") << QByteArray("SUB \"GA\"Dialer\">0>1\",yes");
    }

    void queriesBecomeSubscriptions()
    {
        QFETCH(QString, structure);
        QFETCH(QString, label);
        QFETCH(int, index2);
        QFETCH(QByteArray, subscription);
        QFETCH(QByteArray, replyKey);

        Rig rig(label);
        rig.attribute(QStringLiteral("struct"), structure);
        rig.attribute(QStringLiteral("index1"), QStringLiteral("3"));
        rig.attribute(QStringLiteral("index2"), QString::number(index2));
        // The probe is answered before the first query, so that query becomes a subscription.
        rig.answerProbe(true);

        // The first receive writes only the SUB request and waits for its ",yes" reply.
        rig.protocol.receive(&rig.transform);
        QCOMPARE(rig.transport.writes.size(), 1);
        QCOMPARE(rig.transport.writes.at(0).bytes, subscription);
        QCOMPARE(rig.transport.writes.at(0).waitType, WaitForResponse);
        QCOMPARE(rig.transport.writes.at(0).expected, replyKey);
        QCOMPARE(rig.transport.writes.at(0).timeout, 200);

        // Subscribed: later queries write nothing and keep the watchdog going.
        rig.protocol.receive(&rig.transform);
        rig.protocol.receive(&rig.transform);
        QCOMPARE(rig.transport.writes.size(), 1);
        // Each of the two later receives starts the transport's status timer once; the first
        // receive adds nothing to that count.
        QCOMPARE(rig.transport.statusTimerStarts, 2);
    }

    void callerIdIsPolledEvenWhenTheDeviceSubscribes()
    {
        Rig rig(QStringLiteral("Dialer"));
        rig.attribute(QStringLiteral("struct"), QStringLiteral("8"));
        // Index2 2 on the dialer, with subscriptions supported.
        rig.attribute(QStringLiteral("index2"), QStringLiteral("2"));
        rig.answerProbe(true);

        for (int i = 0; i < 3; ++i)
            QVERIFY(rig.protocol.receive(&rig.transform));
        // All three receives write the plain query, and no SUB request is made.
        QCOMPARE(rig.transport.writes.size(), 3);
        for (const Write &write : std::as_const(rig.transport.writes)) {
            QCOMPARE(write.bytes, cr("GA\"Dialer\">0>2"));
            QCOMPARE(write.expected, QByteArray("GA\"Dialer\">0>2="));
        }
    }

    void aSharedQueryIsWrittenByTheNewestTransformOnly()
    {
        Rig rig;
        rig.attribute(QStringLiteral("struct"), QStringLiteral("1"));
        rig.attribute(QStringLiteral("index1"), QStringLiteral("3"));
        // A second transform with the same attributes and node asks the same query, GA"Mixer 1">3,
        // so both share one key.
        RecordingTransform second;
        second.setAttributes(rig.control.getAttributes());
        second.setNode(&rig.node);

        rig.protocol.receive(&rig.transform); // first on the key: polls
        rig.protocol.receive(&second);        // joins the key: its entry is new
        rig.protocol.receive(&rig.transform); // older entry: nothing
        QCOMPARE(rig.transport.writes.size(), 1);
        rig.protocol.receive(&second); // newest entry: polls
        QCOMPARE(rig.transport.writes.size(), 2);
        QCOMPARE(rig.transport.writes.at(1).bytes, cr("GA\"Mixer 1\">3"));

        // Once the newest transform is gone, the remaining one polls again.
        rig.protocol.receive(&rig.transform);
        QCOMPARE(rig.transport.writes.size(), 2);
        {
            // The scoped transform joins the key as its newest entry, and its two receives add one
            // write. Once the scope ends and it is destroyed, second polls again, as the fourth
            // write shows.
            RecordingTransform gone;
            gone.setAttributes(rig.control.getAttributes());
            gone.setNode(&rig.node);
            rig.protocol.receive(&gone);
            rig.protocol.receive(&gone);
            QCOMPARE(rig.transport.writes.size(), 3);
        }
        rig.protocol.receive(&second);
        QCOMPARE(rig.transport.writes.size(), 4);
    }

    void nothingIsWrittenForRefusedRequests_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("structure");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("query");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("warning");

        // Structures above 10 are refused without a warning, for set and query alike.
        QTest::newRow("structure above 10") << "Mixer 1"
                                            << "11"
                                            << "1" << false << false << QString();
        QTest::newRow("query of structure above 10") << "Mixer 1"
                                                     << "11"
                                                     << "1" << true << false << QString();
        // A set of structure 1 or 5 needs a value, unlike the dialer set, where an empty value
        // still makes a command.
        QTest::newRow("empty value") << "Mixer 1"
                                     << "1"
                                     << "" << false << false << "no value to send";
        QTest::newRow("empty group value") << "Mixer 1"
                                           << "5"
                                           << "" << false << false << "no value to send";
        // The value holds a second command after its return. It is refused, as is any return, line
        // feed or NUL in the value or the label.
        QTest::newRow("CR in the value") << "Mixer 1"
                                         << "1"
                                         << "1\rSA \"Mixer 1\">4=0" << false << false << "line break or NUL";
        QTest::newRow("LF in the value") << "Mixer 1"
                                         << "2"
                                         << "1\n"
                                         << false << false << "line break or NUL";
        // Built with an explicit length of 3 so the NUL stays in the string; a plain literal would
        // stop at it.
        QTest::newRow("NUL in the value")
            << "Mixer 1"
            << "6" << QString::fromLatin1("a\0b", 3) << false << false << "line break or NUL";
        QTest::newRow("CR in the label, set") << "Mixer\r1"
                                              << "1"
                                              << "1" << false << false << "line break or NUL";
        QTest::newRow("CR in the label, query") << "Mixer\r1"
                                                << "1"
                                                << "1" << true << false << "line break or NUL";
        // An empty dialer value is allowed, so the refusal here comes from the line feed in the
        // label.
        QTest::newRow("LF in the label, dialer") << "Dialer\n"
                                                 << "8"
                                                 << "" << false << false << "line break or NUL";
    }

    void nothingIsWrittenForRefusedRequests()
    {
        QFETCH(QString, label);
        QFETCH(QString, structure);
        QFETCH(QString, value);
        QFETCH(bool, query);
        QFETCH(bool, result);
        QFETCH(QString, warning);

        Rig rig(label);
        rig.attribute(QStringLiteral("struct"), structure);
        rig.transform.setData(value);
        // Created before the call so it captures the warning; the check is a substring match, and
        // on failure every captured message is printed.
        MessageLog log;
        const bool sent = query ? rig.protocol.receive(&rig.transform) : rig.protocol.send(&rig.transform);
        QCOMPARE(sent, result);
        // No row writes anything, whatever the result.
        QCOMPARE(rig.transport.writes.size(), 0);
        if (!warning.isEmpty())
            QVERIFY2(log.contains(warning), qPrintable(log.messages().join(QLatin1Char('\n'))));
    }

    void incompleteRequestsWriteNothing()
    {
        Rig rig;
        rig.attribute(QStringLiteral("struct"), QStringLiteral("1"));
        rig.transform.setData(QStringLiteral("1"));

        // Offline, no transform, no attribute block.
        rig.transport.setStatus(false);
        QVERIFY(!rig.protocol.send(&rig.transform));
        QVERIFY(!rig.protocol.receive(&rig.transform));
        rig.transport.setStatus(true);
        // The casts pick the transform-pointer overloads.
        QVERIFY(!rig.protocol.send(static_cast<TTransform *>(nullptr)));
        QVERIFY(!rig.protocol.receive(static_cast<TTransform *>(nullptr)));
        RecordingTransform bare;
        QVERIFY(!rig.protocol.send(&bare));
        QVERIFY(!rig.protocol.receive(&bare));
        // A receive refused for lack of attributes still records the transform as the last one
        // queried.
        QCOMPARE(rig.protocol.getLastQueriedTransform(), &bare);

        // Without a node the module structures report true, the others false.
        rig.transform.setNode(nullptr);
        // Structure 1 without a node reports true for both send and receive, yet the final count
        // shows that nothing was written.
        QVERIFY(rig.protocol.send(&rig.transform));
        QVERIFY(rig.protocol.receive(&rig.transform));
        rig.attribute(QStringLiteral("struct"), QStringLiteral("4"));
        // Structure 4 without a node reports false.
        QVERIFY(!rig.protocol.send(&rig.transform));
        QVERIFY(!rig.protocol.receive(&rig.transform));

        // The text forms are not this protocol's.
        QVERIFY(!rig.protocol.send(QStringLiteral("SA \"Mixer 1\">1=1\r")));
        QVERIFY(!rig.protocol.receive(QStringLiteral("GA\"Mixer 1\">1\r")));
        // A list of transforms is refused too, even though it holds a complete transform.
        QVERIFY(!rig.protocol.send(QList<TTransform *>{&rig.transform}));
        // No call in this test writes anything.
        QCOMPARE(rig.transport.writes.size(), 0);
    }

    void meterStatus()
    {
        Rig rig;
        MessageLog log;
        // Null and attribute-less transforms only log; their messages are checked as substrings.
        rig.protocol.getMeterStatus(nullptr);
        QVERIFY(log.contains(QStringLiteral("TTransform is not provided for Meter Status")));

        RecordingTransform bare;
        rig.protocol.getMeterStatus(&bare);
        QVERIFY(log.contains(QStringLiteral("No attributes available.")));

        rig.transport.setStatus(false);
        // While offline, a structure-10 meter writes nothing.
        rig.attribute(QStringLiteral("struct"), QStringLiteral("10"));
        rig.protocol.getMeterStatus(&rig.transform);
        QCOMPARE(rig.transport.writes.size(), 0);
        rig.transport.setStatus(true);

        // Online, the same call writes the meter query and waits for a reply keyed by the same
        // text.
        rig.protocol.getMeterStatus(&rig.transform);
        QCOMPARE(rig.transport.writes.size(), 1);
        QCOMPARE(rig.transport.writes.at(0).bytes, cr("GL 3"));
        QCOMPARE(rig.transport.writes.at(0).waitType, WaitForResponse);
        QCOMPARE(rig.transport.writes.at(0).expected, QByteArray("GL 3"));

        // A meter whose "struct" is not 10 is routed under its own structure.
        Rig other;
        other.attribute(QStringLiteral("struct"), QStringLiteral("1"));
        other.protocol.getMeterStatus(&other.transform);
        const QList<RoutingInfo *> entries =
            other.protocol.getSubscriptionManager().entries(QStringLiteral("GL 3"));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first()->getStructIndex(), 1);

        // A node on no card slot has no meter to ask for.
        Rig loose;
        // With no chassis parent the node has no card slot: nothing is written, and the reason is
        // logged.
        loose.node.setParent(nullptr);
        loose.attribute(QStringLiteral("struct"), QStringLiteral("10"));
        // Cleared so that only messages from the next call are checked.
        log.clear();
        loose.protocol.getMeterStatus(&loose.transform);
        QCOMPARE(loose.transport.writes.size(), 0);
        QVERIFY(log.contains(QStringLiteral("has no card slot")));

        // Without a node the structure operation says the interfaces are missing.
        loose.transform.setNode(nullptr);
        log.clear();
        loose.protocol.getMeterStatus(&loose.transform);
        QVERIFY(log.contains(QStringLiteral(" sendStruct10, Interfaces are not defined.")));
        QCOMPARE(loose.transport.writes.size(), 0);
    }

    // The meters of one card ask on the same turn of their timers, and one
    // answer serves them all: however many ask in one pass of the event
    // loop, one request goes to the transport, and each meter is still
    // registered for the answer. The next pass asks again.
    void metersOfOneCardAskOncePerPass()
    {
        Rig rig;
        rig.attribute(QStringLiteral("struct"), QStringLiteral("10"));
        std::vector<std::unique_ptr<RecordingTransform>> meters;
        // All 32 meters share the control's attributes and node, so they all ask for the same
        // card's meter query.
        for (int i = 0; i < 32; ++i) {
            meters.push_back(std::make_unique<RecordingTransform>());
            meters.back()->setAttributes(rig.control.getAttributes());
            meters.back()->setNode(&rig.node);
        }
        for (const auto &meter : meters)
            rig.protocol.getMeterStatus(meter.get());
        // All 32 calls make one write, yet the key has 32 entries, one per meter.
        QCOMPARE(rig.transport.writes.size(), 1);
        QCOMPARE(rig.transport.writes.at(0).bytes, cr("GL 3"));
        QCOMPARE(rig.protocol.getSubscriptionManager().entries(QStringLiteral("GL 3")).size(), 32);

        // Once the loop has turned, the first meter to ask writes again.
        const auto askAgain = [&] {
            rig.protocol.getMeterStatus(meters.front().get());
            return rig.transport.writes.size() == 2;
        };
        QTRY_VERIFY_WITH_TIMEOUT(askAgain(), patience());
        // The other meters ask in the same pass as that write and add no write.
        for (const auto &meter : meters)
            rig.protocol.getMeterStatus(meter.get());
        QCOMPARE(rig.transport.writes.size(), 2);
        QCOMPARE(rig.transport.writes.at(1).bytes, cr("GL 3"));

        // One reply gives every meter its value (port 5 of a four-value
        // list: the second); the next reply its own, and one without its
        // bracketed list nothing.
        rig.node.setPortIndex(5);
        rig.protocol.readData("GL 3 [-11,-12,-13,-14]", QString());
        rig.protocol.readData("GL 3 [-21,-22,-23,-24]", QString());
        // The third reply has no bracketed list and leaves every meter's replies unchanged.
        rig.protocol.readData("GL 3 -31,-32,-33,-34", QString());
        // Every meter hears both bracketed replies, in order.
        for (const auto &meter : meters)
            QCOMPARE(meter->replies, (QStringList{"-12", "-22"}));
    }
};

VANTOR_TEST_MAIN(TestPVKDProtocolCommands)
#include "tst_PVKDProtocolCommands.moc"
