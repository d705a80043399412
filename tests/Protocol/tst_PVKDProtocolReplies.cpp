/*
 * Feeds device replies to PVKDProtocol and checks what a RecordingTransform collects from them.
 * Each test builds a Rig, an online recording transport with one control's node, attribute block
 * and transform, then either hands raw reply bytes to processReply with a command structure
 * number, or sends lines through readData after receive has registered the transform's query. The
 * data-driven slots pair each reply with the values the transform must be handed in `replies`, the
 * lines passed on whole in `passedReplies`, and processReply's return value. Rows that expect a
 * warning declare it first, so the test fails if that warning is not logged.
 */
#include "Controls/CControl.h"
#include "FakeHardwareNode.h"
#include "MessageLog.h"
#include "Protocol/PVKDProtocol.h"
#include "RecordingInterface.h"
#include "RecordingTransform.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QtTest>

#include <memory>

namespace {
// A node that knows its channels by label, as an audio I/O card does.
class ChannelNode : public FakeHardwareNode
{
public:
    using FakeHardwareNode::FakeHardwareNode;
    // Looks the label up in `channels` and returns its position, or -1 when it is not there;
    // meterLists fills the list with A to D.
    int getChannelIndex(QString label) override { return channels.indexOf(label); }
    QStringList channels;
};

// Builds a meter reply whose values name their own positions, e.g. 3 gives "GL 1A [v0,v1,v2]" and
// 0 gives "GL 1A []", so an expected "v5" means the parser picked index 5.
QByteArray valueList(int count)
{
    QList<QByteArray> values;
    for (int i = 0; i < count; ++i)
        values.append("v" + QByteArray::number(i));
    return "GL 1A [" + values.join(',') + "]";
}

// The protocol on an online recording transport, with one control's
// attribute block, node and transform.
struct Rig
{
    FakeHardwareNode chassis;
    ChannelNode node;
    CControl control;
    RecordingTransform transform;
    RecordingInterface transport;
    PVKDProtocol protocol;

    // The default label matches the "Mixer 1" in the GA replies. Tests call attribute() after
    // construction and expect the transform to act on those attributes, so the transform must see
    // the control's attribute block rather than a snapshot taken here. The transport is put online
    // last, once the protocol has been attached to it.
    explicit Rig(const QString &label = QStringLiteral("Mixer 1")) : node(label)
    {
        chassis.setTitle(QStringLiteral("KOR-310"));
        node.setTitle(QStringLiteral("Input 5"));
        node.setParent(&chassis);
        control.setNode(&node);
        transform.setAttributes(control.getAttributes());
        transform.setNode(&node);
        protocol.setInterface(&transport);
        transport.setStatus(true);
    }

    // processAttributes takes its keyword and name by non-const reference, so they are held in
    // local copies; every attribute here goes in under the keyword "list".
    void attribute(const QString &key, const QString &value)
    {
        QString keyword = QStringLiteral("list");
        QString name = key;
        control.processAttributes(keyword, name, value);
    }
};
} // namespace

// How device replies become transform values: the parser of each command
// structure, the meter lists, room combining, the subscription probe, and the
// routing of reply lines through the request table.
class TestPVKDProtocolReplies : public QObject
{
    Q_OBJECT

private slots:
    // Runs the deferred deletions a test has posted, so objects given to deleteLater are destroyed
    // before the next test's Rig is built.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Structure picks the parser, label is the node's label, channel (when not empty) becomes the
    // channelLabel attribute, and result is what processReply must return for that reply.
    void parsers_data()
    {
        QTest::addColumn<int>("structure");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("result");

        const QString mixer = QStringLiteral("Mixer 1");
        const QString none;
        // ASCII ACK and NAK. An ACK where a value belongs reaches the transform as "SYNC_ERROR"
        // and the call still returns false. A NAK hands over nothing.
        const QByteArray ack(1, 0x06);
        const QByteArray nak(1, 0x15);

        QTest::newRow("module value")
            << 1 << mixer << none << QByteArray("GA\"Mixer 1\">3=-10.5") << QStringList{"-10.5"} << true;
        // Structure 0 must give the same result as structure 1 for the same reply.
        QTest::newRow("structure 0 reads as 1")
            << 0 << mixer << none << QByteArray("GA\"Mixer 1\">3=-10.5") << QStringList{"-10.5"} << true;
        QTest::newRow("CR and ';' tail dropped")
            << 1 << mixer << none << QByteArray("GA\"Mixer 1\">3=7;8\r") << QStringList{"7"} << true;
        // The explicit length of 18 keeps the embedded NUL and the "=9" after it in the array;
        // without it the QByteArray would stop at the NUL and the row would test nothing.
        QTest::newRow("text after a NUL dropped")
            << 1 << mixer << none << QByteArray("GA\"Mixer 1\">3=7\0=9", 18) << QStringList{"7"} << true;
        // With no '=' the reply is accepted but no value is handed on, so `replies` stays empty
        // while the result is true.
        QTest::newRow("no '=': accepted, no value")
            << 1 << mixer << none << QByteArray("GA\"Mixer 1\">3") << QStringList{} << true;
        QTest::newRow("ACK is a sync error")
            << 1 << mixer << none << ack << QStringList{"SYNC_ERROR"} << false;
        // On the dialer structure an ACK followed by more text is still read as a sync error.
        QTest::newRow("ACK on the dialer")
            << 8 << "Dialer" << none << ack + "GA" << QStringList{"SYNC_ERROR"} << false;
        QTest::newRow("NAK gives nothing") << 1 << mixer << none << nak << QStringList{} << false;
        QTest::newRow("empty reply") << 1 << mixer << none << QByteArray() << QStringList{} << false;
        QTest::newRow("another label")
            << 1 << mixer << none << QByteArray("GA\"Mixer 2\">3=1") << QStringList{} << false;
        // Structure 1 takes exactly one index after the label; a second index makes the reply fail
        // to match. Structure 2 needs exactly two.
        QTest::newRow("one index too many")
            << 1 << mixer << none << QByteArray("GA\"Mixer 1\">3>4=1") << QStringList{} << false;
        QTest::newRow("two indexes") << 2 << mixer << none << QByteArray("GA\"Mixer 1\">3>4=1")
                                     << QStringList{"1"} << true;
        QTest::newRow("two indexes expected, one given")
            << 2 << mixer << none << QByteArray("GA\"Mixer 1\">3=1") << QStringList{} << false;
        QTest::newRow("linked name") << 3 << mixer << none << QByteArray("GA \"Mixer 1\">Input 1>4=on")
                                     << QStringList{"on"} << true;
        QTest::newRow("not a module reply")
            << 1 << mixer << none << QByteArray("SA\"Mixer 1\">3=1") << QStringList{} << false;
        // Labels holding '>' or a quote are refused even when the reply repeats them exactly,
        // since those characters end the label in the reply.
        QTest::newRow("label with '>' never matches")
            << 1 << "A>B" << none << QByteArray("GA\"A>B\">1=5") << QStringList{} << false;
        QTest::newRow("label with a quote never matches")
            << 1 << "A\"B" << none << QByteArray("GA\"A\"B\">1=5") << QStringList{} << false;
        QTest::newRow("quote first") << 1 << mixer << none << QByteArray("\"Mixer 1\">3=1") << QStringList{}
                                     << false;
        // Structure 7 matches the channelLabel attribute, not the node's label; the next row shows
        // the node label alone is refused.
        QTest::newRow("channel label")
            << 7 << mixer << "Mic 2" << QByteArray("GA\"Mic 2\">5=-6") << QStringList{"-6"} << true;
        QTest::newRow("channel label, node label given")
            << 7 << mixer << "Mic 2" << QByteArray("GA\"Mixer 1\">5=-6") << QStringList{} << false;
        QTest::newRow("dialer") << 8 << "Dialer" << none << QByteArray("GA\"Dialer\">0>12=x")
                                << QStringList{"x"} << true;
        // Structure 4 hands the value on with "0x" in front ("S 1f" gives "0x1f") and refuses the
        // "GS" echo of its own query.
        QTest::newRow("parameter set")
            << 4 << mixer << none << QByteArray("S 1f") << QStringList{"0x1f"} << true;
        QTest::newRow("parameter set, query echoed")
            << 4 << mixer << none << QByteArray("GS 1f") << QStringList{} << false;
        // Structures 5 and 6 each take a GG or a GN line and hand on what follows the comma. A
        // line without a comma is refused.
        QTest::newRow("group") << 5 << mixer << none << QByteArray("GG 1a,-3.5") << QStringList{"-3.5"}
                               << true;
        QTest::newRow("group name") << 6 << mixer << none << QByteArray("GN 1a,Lobby") << QStringList{"Lobby"}
                                    << true;
        QTest::newRow("either group prefix")
            << 5 << mixer << none << QByteArray("GN 1a,2") << QStringList{"2"} << true;
        QTest::newRow("group without comma")
            << 5 << mixer << none << QByteArray("GG 1a") << QStringList{} << false;
        // Pass-through structure 9 treats ACK and NAK like the module parsers and passes neither
        // to the node.
        QTest::newRow("pass-through ACK") << 9 << mixer << none << ack << QStringList{"SYNC_ERROR"} << false;
        QTest::newRow("pass-through NAK") << 9 << mixer << none << nak << QStringList{} << false;
        // Structure 11 has no parser, so even a well-formed module reply is refused.
        QTest::newRow("unknown structure")
            << 11 << mixer << none << QByteArray("GA\"Mixer 1\">3=1") << QStringList{} << false;
    }

    // Checks return value and handed values together, and that none of these rows, structure 9
    // included, passes anything whole to the node.
    void parsers()
    {
        QFETCH(int, structure);
        QFETCH(QString, label);
        QFETCH(QString, channel);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, values);
        QFETCH(bool, result);

        Rig rig(label);
        if (!channel.isEmpty())
            rig.attribute(QStringLiteral("channelLabel"), channel);
        QCOMPARE(rig.protocol.processReply(reply, uint(structure), &rig.transform), result);
        QCOMPARE(rig.transform.replies, values);
        QVERIFY(rig.transform.passedReplies.isEmpty());
    }

    // Expected response indexes after a dialer reply; -1 means processReply reset the index
    // instead of reading one.
    void dialerRepliesCarryTheirIndexes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("queried");
        QTest::addColumn<int>("index1");
        QTest::addColumn<int>("index2");

        // Only the first character of the third part is read, so ">0>12" gives 0 and 1. Non-digits
        // or an empty part give -1.
        QTest::newRow("only the first digit counts") << QByteArray("GA\"Dialer\">0>12=x") << true << 0 << 1;
        QTest::newRow("call state") << QByteArray("GA\"Dialer\">3>2=5551234") << true << 3 << 2;
        QTest::newRow("not numbers") << QByteArray("GA\"Dialer\">a>b=x") << true << -1 << -1;
        QTest::newRow("empty third part") << QByteArray("GA\"Dialer\">4>=x") << true << 4 << -1;
        // The indexes are stored even though the label "Other" makes the reply itself fail to
        // match.
        QTest::newRow("stored even when refused") << QByteArray("GA\"Other\">5>6=x") << true << 5 << 6;
        QTest::newRow("one index only") << QByteArray("GA\"Dialer\">5=x") << true << -1 << -1;
        // Without a prior receive there is nothing queried, and both indexes come back as -1.
        QTest::newRow("nothing queried yet") << QByteArray("GA\"Dialer\">0>2=x") << false << -1 << -1;
    }

    void dialerRepliesCarryTheirIndexes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, queried);
        QFETCH(int, index1);
        QFETCH(int, index2);

        Rig rig(QStringLiteral("Dialer"));
        rig.attribute(QStringLiteral("struct"), QStringLiteral("8"));
        if (queried)
            QVERIFY(rig.protocol.receive(&rig.transform));
        // Both indexes are preset to 99 so a reset to -1 can be told apart from an index left
        // untouched.
        rig.transform.setResponseIndex1(99);
        rig.transform.setResponseIndex2(99);
        // The return value does not matter here; only the indexes written into the transform are
        // checked.
        rig.protocol.processReply(reply, 8, &rig.transform);
        QCOMPARE(rig.transform.getResponseIndex1(), index1);
        QCOMPARE(rig.transform.getResponseIndex2(), index2);
    }

    // Structure 9 lines go whole to the node through passedReplies. A CR and anything from the
    // first ';' are cut, so "GRC 1,[1,3];GRC 2,\r" passes as "GRC 1,[1,3]".
    void passThroughRepliesGoWholeToTheNode_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("passed");

        QTest::newRow("combinations") << QByteArray("GRC 2,[1,2][3,4,5]") << "GRC 2,[1,2][3,4,5]";
        QTest::newRow("no combination") << QByteArray("GRC 2,") << "GRC 2,";
        QTest::newRow("CR and ';' tail dropped") << QByteArray("GRC 1,[1,3];GRC 2,\r") << "GRC 1,[1,3]";
    }

    void passThroughRepliesGoWholeToTheNode()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, passed);

        Rig rig;
        // processReply returns false even when the line was passed on, and hands the transform no
        // value.
        QVERIFY(!rig.protocol.processReply(reply, 9, &rig.transform));
        QCOMPARE(rig.transform.passedReplies, QStringList{passed});
        QVERIFY(rig.transform.replies.isEmpty());
    }

    // Meter replies, structure 10. The node's title picks the rule and the chassis title tells the
    // processor from the amplifiers. Port, pin, offset, card pin and channel name then choose one
    // index into the bracketed list. A value that is not in the list, or an out-of-range index,
    // gives either the whole reply or a warning and nothing.
    void meterLists_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("chassisTitle");
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<int>("pinIndex");
        QTest::addColumn<int>("indexOffset");
        QTest::addColumn<int>("cardPin");
        QTest::addColumn<QString>("channelName");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("warning"); // what an ignored reply logs

        const QString kor = QStringLiteral("KOR-310");
        const QByteArray four("GL 1A [-20,-30,-40,-50]");
        const QByteArray two("GL 3 [-12,-40]");

        // On the processor, ports 5 and 6 pick the second and third of four values (-30 and -40).
        // Port 17 gets no single value: the whole reply is handed on.
        QTest::newRow("four values, port 5")
            << "Input 5"
            << "In 5" << kor << 5 << 0 << 0 << 0 << "" << four << QStringList{"-30"} << QString();
        QTest::newRow("four values, port 17: whole reply")
            << "Input 5"
            << "In 5" << kor << 17 << 0 << 0 << 0 << "" << four << QStringList{QString::fromLatin1(four)}
            << QString();
        // A two-value PSTN reply gives In the first value (-12) and Out the second (-40).
        QTest::newRow("PSTN In") << "PSTN In"
                                 << "Phone" << kor << 0 << 0 << 0 << 0 << "" << two << QStringList{"-12"}
                                 << QString();
        QTest::newRow("PSTN Out") << "PSTN Out"
                                  << "Phone" << kor << 0 << 0 << 0 << 0 << "" << two << QStringList{"-40"}
                                  << QString();
        // USB Out reads index offset + 4: offset 1 picks v5, and offset 4 asks for index 8 in an
        // 8-value list and is refused with a warning. USB In reads the offset itself: offset 2
        // picks v2, and -1 is refused.
        QTest::newRow("USB Out, offset 1")
            << "USB Out"
            << "USB" << kor << 0 << 0 << 1 << 0 << "" << valueList(8) << QStringList{"v5"} << QString();
        QTest::newRow("USB Out, offset too large")
            << "USB Out"
            << "USB" << kor << 0 << 0 << 4 << 0 << "" << valueList(8) << QStringList{}
            << QString("Bad USB Out offset: 8 - meter reply of 8 values ignored for USB");
        QTest::newRow("USB In, offset 2")
            << "USB In"
            << "USB" << kor << 0 << 0 << 2 << 0 << "" << valueList(8) << QStringList{"v2"} << QString();
        QTest::newRow("USB In, negative offset")
            << "USB In"
            << "USB" << kor << 0 << 0 << -1 << 0 << "" << valueList(8) << QStringList{}
            << QString("Bad USB In offset: -1 - meter reply of 8 values ignored for USB");
        // VoIP In reads the pin and VoIP Out reads pin + 2: In pin 1 picks -30, Out pins 0 and 1
        // pick -40 and -50. Any other pin, such as 5, hands on "0".
        QTest::newRow("VoIP In, pin 1")
            << "VoIP In"
            << "VoIP" << kor << 0 << 1 << 0 << 0 << "" << four << QStringList{"-30"} << QString();
        QTest::newRow("VoIP Out, pin 0")
            << "VoIP Out"
            << "VoIP" << kor << 0 << 0 << 0 << 0 << "" << four << QStringList{"-40"} << QString();
        QTest::newRow("VoIP Out, pin 1")
            << "VoIP Out"
            << "VoIP" << kor << 0 << 1 << 0 << 0 << "" << four << QStringList{"-50"} << QString();
        QTest::newRow("VoIP, other pin")
            << "VoIP In"
            << "VoIP" << kor << 0 << 5 << 0 << 0 << "" << four << QStringList{"0"} << QString();
        // On amplifier chassis an input reads its pin index, and pin 9 of 8 values is refused. The
        // same "Analog In" on the processor follows the port rule instead.
        QTest::newRow("amplifier analog input, pin 2")
            << "Analog In"
            << "In"
            << "DV-4100" << 0 << 2 << 0 << 0 << "" << valueList(8) << QStringList{"v2"} << QString();
        QTest::newRow("networked amplifier input, pin out of list")
            << "Digital In"
            << "In"
            << "VXQ-8" << 0 << 9 << 0 << 0 << "" << valueList(8) << QStringList{}
            << QString("Invalid channel index: 9 - meter reply of 8 values ignored for In");
        QTest::newRow("processor analog input takes the port rule")
            << "Analog In"
            << "In" << kor << 6 << 2 << 0 << 0 << "" << four << QStringList{"-40"} << QString();
        QTest::newRow("amplifier output, by port")
            << "Amp Output"
            << "Amp Out"
            << "VT-2" << 6 << 0 << 0 << 0 << "" << valueList(8) << QStringList{"v6"} << QString();
        // With eight values and a channel name, the part after the hyphen is looked up among the
        // node's channels: "Out-C" finds C at 2 and picks v2. "Out-Z" and a bare "Out" both give
        // -1 and are refused.
        QTest::newRow("eight values, by channel name")
            << "Output 1"
            << "Out" << kor << 0 << 0 << 0 << 0 << "Out-C" << valueList(8) << QStringList{"v2"} << QString();
        QTest::newRow("eight values, unknown channel")
            << "Output 1"
            << "Out" << kor << 0 << 0 << 0 << 0 << "Out-Z" << valueList(8) << QStringList{}
            << QString("Invalid channel index: -1 - meter reply of 8 values ignored for Out");
        QTest::newRow("eight values, no channel name")
            << "Output 1"
            << "Out" << kor << 0 << 0 << 0 << 0 << "Out" << valueList(8) << QStringList{}
            << QString("Invalid channel index: -1 - meter reply of 8 values ignored for Out");
        // With 64 values Dante Out reads card pin + 32 and Dante In reads the card pin, so pin 3
        // picks v35 and v3. With 16 values there is no shift, pin 40 asks for index 72, and pin -1
        // is refused.
        QTest::newRow("Dante Out, 64 values, pin 3")
            << "Dante Out"
            << "Dante" << kor << 0 << 0 << 0 << 3 << "" << valueList(64) << QStringList{"v35"} << QString();
        QTest::newRow("Dante In, 64 values, pin 3")
            << "Dante In"
            << "Dante" << kor << 0 << 0 << 0 << 3 << "" << valueList(64) << QStringList{"v3"} << QString();
        QTest::newRow("Dante Out, 16 values: no shift")
            << "Dante Out"
            << "Dante" << kor << 0 << 0 << 0 << 3 << "" << valueList(16) << QStringList{"v3"} << QString();
        QTest::newRow("Dante, pin beyond the list")
            << "Dante Out"
            << "Dante" << kor << 0 << 0 << 0 << 40 << "" << valueList(64) << QStringList{}
            << QString("Invalid channel index: 72 - meter reply of 64 values ignored for Dante");
        QTest::newRow("Dante, no pin")
            << "Dante In"
            << "Dante" << kor << 0 << 0 << 0 << -1 << "" << valueList(16) << QStringList{}
            << QString("Invalid channel index: -1 - meter reply of 16 values ignored for Dante");
        // A count that no rule knows (3 values) hands on the whole reply.
        QTest::newRow("other count: whole reply")
            << "Input 5"
            << "In" << kor << 0 << 0 << 0 << 0 << "" << valueList(3)
            << QStringList{QString::fromLatin1(valueList(3))} << QString();
        // A list with no brackets, a missing list or a lone '[' gives nothing and no warning,
        // while "[]" is handed on whole.
        QTest::newRow("no brackets") << "Input 5"
                                     << "In" << kor << 5 << 0 << 0 << 0 << "" << QByteArray("GL 1A -20,-30")
                                     << QStringList{} << QString();
        QTest::newRow("empty brackets") << "Input 5"
                                        << "In" << kor << 5 << 0 << 0 << 0 << "" << QByteArray("GL 1A []")
                                        << QStringList{QStringLiteral("GL 1A []")} << QString();
        QTest::newRow("list missing")
            << "Input 5"
            << "In" << kor << 5 << 0 << 0 << 0 << "" << QByteArray("GL 1A") << QStringList{} << QString();
        QTest::newRow("single bracket")
            << "Input 5"
            << "In" << kor << 5 << 0 << 0 << 0 << "" << QByteArray("GL 1A [") << QStringList{} << QString();
    }

    // processReply must return true exactly when a value is expected. The warning is declared
    // before the call, so an expected warning that is never logged also fails the row.
    void meterLists()
    {
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QString, chassisTitle);
        QFETCH(int, portIndex);
        QFETCH(int, pinIndex);
        QFETCH(int, indexOffset);
        QFETCH(int, cardPin);
        QFETCH(QString, channelName);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, values);
        QFETCH(QString, warning);
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));

        Rig rig(label);
        rig.node.setTitle(title);
        rig.node.setPortIndex(portIndex);
        rig.node.setPinIndex(pinIndex);
        rig.node.channels = QStringList{"A", "B", "C", "D"};
        rig.chassis.setTitle(chassisTitle);
        rig.transform.setIndexOffset(indexOffset);
        rig.transform.setCardPin(cardPin);
        rig.transform.setChannelName(channelName);

        QCOMPARE(rig.protocol.processReply(reply, 10, &rig.transform), !values.isEmpty());
        QCOMPARE(rig.transform.replies, values);
    }

    // Repeats the "offset too large" case, but reads the logged text back through MessageLog
    // instead of declaring the message in advance.
    void meterIndexOutOfListIsReported()
    {
        Rig rig(QStringLiteral("USB"));
        rig.node.setTitle(QStringLiteral("USB Out"));
        rig.transform.setIndexOffset(4);
        MessageLog log;
        QVERIFY(!rig.protocol.processReply(valueList(8), 10, &rig.transform));
        QVERIFY2(log.contains(QStringLiteral("Bad USB Out offset: 8")),
                 qPrintable(log.messages().join('\n')));
    }

    // Any answer but "SUB,yes", "SUB maybe" included, counts as no support. Either way the
    // transport is marked as knowing.
    void probeAnswerSetsSubscriptionSupport_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("supported");
        QTest::newRow("yes") << QByteArray("SUB,yes") << true;
        QTest::newRow("no") << QByteArray("SUB,no") << false;
        QTest::newRow("anything else") << QByteArray("SUB maybe") << false;
    }

    // The probe answer must set the same support flag in the protocol, its subscription manager
    // and the transport.
    void probeAnswerSetsSubscriptionSupport()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, supported);

        Rig rig;
        rig.protocol.readData(answer, QString());
        QCOMPARE(rig.protocol.isSubscriptionSupported(), supported);
        QCOMPARE(rig.protocol.getSubscriptionManager().isSubscriptionSupported(), supported);
        QVERIFY(rig.transport.isSubscriptionSupportKnown());
        QCOMPARE(rig.transport.supportsSubscriptions(), supported);
    }

    // Reply lines find their transforms through the entries the queries
    // registered.
    void routing_data()
    {
        QTest::addColumn<QString>("structure");
        QTest::addColumn<QString>("nodeTitle");
        QTest::addColumn<QString>("chassisTitle");
        QTest::addColumn<bool>("deviceSubscribes");
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("passed");

        const QString input = QStringLiteral("Input 5");
        const QString kor = QStringLiteral("KOR-310");
        using Lines = QList<QByteArray>;

        // A second '=' in the value stops the line from matching; so does another parameter index.
        QTest::newRow("module") << "1" << input << kor << false << Lines{"GA\"Mixer 1\">3=-10.5"}
                                << QStringList{"-10.5"} << QStringList{};
        QTest::newRow("value holding '='")
            << "1" << input << kor << false << Lines{"GA\"Mixer 1\">3=a=b"} << QStringList{} << QStringList{};
        QTest::newRow("another parameter")
            << "1" << input << kor << false << Lines{"GA\"Mixer 1\">4=1"} << QStringList{} << QStringList{};
        // Short or unknown lines, down to a bare "=" or ",", are read without error and reach no
        // transform.
        QTest::newRow("unknown line")
            << "1" << input << kor << false << Lines{"XYZ", "GA", "=", ","} << QStringList{} << QStringList{};
        QTest::newRow("parameter set")
            << "4" << input << kor << false << Lines{"S 1a"} << QStringList{"0x1a"} << QStringList{};
        QTest::newRow("group") << "5" << input << kor << false << Lines{"GG 3,-3.5"} << QStringList{"-3.5"}
                               << QStringList{};
        // Meter lines match their slot letter in either case ("GL A" and "gl a" both arrive), but
        // a line for slot B does not.
        QTest::newRow("meter, upper case")
            << "10"
            << "USB In"
            << "ZQ-3300" << false << Lines{"GL A [-1,-2,-3,-4]"} << QStringList{"-1"} << QStringList{};
        QTest::newRow("meter, lower case")
            << "10"
            << "USB In"
            << "ZQ-3300" << false << Lines{"GL a [-1,-2,-3,-4]", "gl a [-5,-6]"} << QStringList{"-1", "-5"}
            << QStringList{};
        QTest::newRow("meter, another slot")
            << "10"
            << "USB In"
            << "ZQ-3300" << false << Lines{"GL B [-1,-2,-3,-4]"} << QStringList{} << QStringList{};
        QTest::newRow("room combining") << "9" << input << kor << false << Lines{"GRC 2,[1,2][3,4]"}
                                        << QStringList{} << QStringList{"GRC 2,[1,2][3,4]"};
        // For a subscribing device only the line for the registered query, "GRC 2,", reaches the
        // node; "GRC 3,[1,2]" does not.
        QTest::newRow("room combining, subscribing device")
            << "9" << input << kor << true << Lines{"GRC 2,", "GRC 3,[1,2]"} << QStringList{}
            << QStringList{"GRC 2,"};
        // The subscription confirmation line hands over no value; each value the device pushes
        // afterwards is delivered.
        QTest::newRow("pushed value")
            << "1" << input << kor << true
            << Lines{"SUB \"GA\"Mixer 1\">3\",yes", "GA\"Mixer 1\">3=-4", "GA\"Mixer 1\">3=-5"}
            << QStringList{"-4", "-5"} << QStringList{};
    }

    // receive must register the query and write exactly one command to the transport before the
    // replies arrive. Each reply line then goes through readData, which returns false for every
    // one.
    void routing()
    {
        QFETCH(QString, structure);
        QFETCH(QString, nodeTitle);
        QFETCH(QString, chassisTitle);
        QFETCH(bool, deviceSubscribes);
        QFETCH(QList<QByteArray>, replies);
        QFETCH(QStringList, values);
        QFETCH(QStringList, passed);

        Rig rig;
        rig.node.setTitle(nodeTitle);
        rig.chassis.setTitle(chassisTitle);
        rig.attribute(QStringLiteral("struct"), structure);
        rig.attribute(QStringLiteral("index1"), QStringLiteral("3"));
        rig.transform.setQuery(QStringLiteral("GRC 2\r"));
        // Subscription support is made known before receive, so receive runs as it would for a
        // subscribing device.
        if (deviceSubscribes)
            rig.protocol.readData("SUB,yes", QString());
        rig.protocol.receive(&rig.transform);
        QCOMPARE(rig.transport.writes.size(), 1);

        for (const QByteArray &reply : replies)
            QVERIFY(!rig.protocol.readData(reply, QString()));
        QCOMPARE(rig.transform.replies, values);
        QCOMPARE(rig.transform.passedReplies, passed);
    }

    // A bare acknowledgement in place of a value reaches the transform as
    // "SYNC_ERROR"; the value the transform holds stays as it was.
    void syncErrorLeavesRealTransformsAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("warning"); // the transform keeps its value and says so
        QTest::newRow("strV") << "strV" << QByteArray("GA\"Mixer 1\">1=-10.5")
                              << "TStrV: the reply \"SYNC_ERROR\" is no number; keeping \"-10.5\"";
        QTest::newRow("grpV") << "grpV" << QByteArray("GA\"Mixer 1\">1=1a")
                              << "TGrpV: the reply \"SYNC_ERROR\" is no level code; keeping \"1a\"";
        QTest::newRow("bin8") << "bin8" << QByteArray("GA\"Mixer 1\">1=1")
                              << "TBin8: the reply \"SYNC_ERROR\" is no number; keeping 1";
    }

    // Uses real transforms built by the control from its "transform" attribute, not the recording
    // one. A value first arrives through receive and readData. A bare ACK then has to log the
    // transform's warning and leave that value unchanged.
    void syncErrorLeavesRealTransformsAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, reply);
        QFETCH(QString, warning);

        Rig rig;
        rig.attribute(QStringLiteral("struct"), QStringLiteral("1"));
        rig.attribute(QStringLiteral("index1"), QStringLiteral("1"));
        rig.attribute(QStringLiteral("transform"), kind);
        rig.control.loadTransform();
        TTransform *transform = rig.control.getTransform();
        QVERIFY(transform);
        QVERIFY(rig.protocol.receive(transform));

        rig.protocol.readData(reply, QString());
        QString good;
        transform->getReplyData(good);
        // The first reply must have given the transform a value, or comparing afterwards would
        // prove nothing.
        QVERIFY(!good.isEmpty());

        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        // 0x06 is ACK, sent with structure 1 as the registered query uses.
        QVERIFY(!rig.protocol.processReply(QByteArray(1, 0x06), 1, transform));
        QString after;
        transform->getReplyData(after);
        QCOMPARE(after, good);
    }

    // Three transforms built on the same attributes share one query key. The third is destroyed
    // after registering, and the reply must still reach the two that remain.
    void oneReplyFeedsEveryTransformOfItsKey()
    {
        Rig rig;
        rig.attribute(QStringLiteral("struct"), QStringLiteral("1"));
        rig.attribute(QStringLiteral("index1"), QStringLiteral("3"));
        RecordingTransform second;
        second.setAttributes(rig.control.getAttributes());
        second.setNode(&rig.node);
        auto third = std::make_unique<RecordingTransform>();
        third->setAttributes(rig.control.getAttributes());
        third->setNode(&rig.node);

        rig.protocol.receive(&rig.transform);
        rig.protocol.receive(&second);
        rig.protocol.receive(third.get());
        third.reset(); // a control that is gone

        rig.protocol.readData("GA\"Mixer 1\">3=-2", QString());
        QCOMPARE(rig.transform.replies, QStringList{"-2"});
        QCOMPARE(second.replies, QStringList{"-2"});
    }

    // The second transform's listener takes the protocol offline while the reply is being
    // delivered to it. The same reply must still reach rig.transform, and the subscription table
    // must be empty afterwards.
    void aListenerMayClearTheTableWhileAReplyIsDelivered()
    {
        Rig rig;
        rig.attribute(QStringLiteral("struct"), QStringLiteral("1"));
        rig.attribute(QStringLiteral("index1"), QStringLiteral("3"));
        RecordingTransform second;
        second.setAttributes(rig.control.getAttributes());
        second.setNode(&rig.node);
        rig.protocol.receive(&rig.transform);
        rig.protocol.receive(&second);

        // Going offline inside the first delivery empties the table.
        connect(&second, &TTransform::replyValueReady, &rig.protocol,
                [&rig] { rig.protocol.onOnlineStateChanged(false); });
        rig.protocol.readData("GA\"Mixer 1\">3=-2", QString());
        QCOMPARE(second.replies, QStringList{"-2"});
        QCOMPARE(rig.transform.replies, QStringList{"-2"});
        QVERIFY(rig.protocol.getSubscriptionManager().isEmpty());
    }
};

VANTOR_TEST_MAIN(TestPVKDProtocolReplies)
#include "tst_PVKDProtocolReplies.moc"
