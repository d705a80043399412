/*
 * Runs the array protocol over a real UDP transport against a simulated array on localhost, and
 * checks what goes out on the wire, in what order, and what each request hears back. Rig starts
 * the simulator, links protocol and transport to each other and puts the protocol online. Request
 * wraps a text transform and records every reply it is signalled, together with its error text.
 * Tests send single requests or batches, wait with QTRY macros for the expected number of answers,
 * then check the replies, the simulator's command log and that nothing is left pending. Faults set
 * on the simulated array (silence, busy answers, NACKs, partial batch answers, going offline)
 * check the retries and the single answer each request gets.
 */
#include "DeviceSimulator.h"
#include "Interface/IUDPClient.h"
#include "Patience.h"
#include "Protocol/PKA24Protocol.h"
#include "RewritingTranslator.h"
#include "TestEnvironment.h"
#include "Transforms/TText.h"

#include <QApplication>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
// Bound for every wait on an answer in this file; the slowest case it has to cover is a silent
// query, written four times before the timeout reply arrives.
const int AnswerTimeoutMs = patience(15000);

// One request as the dashboard makes it, counting its answers.
struct Request
{
    // Sets the request type, and sets the data only when data is not null. The default QString()
    // leaves the transform's data untouched, while an empty but non-null string would still be
    // set.
    explicit Request(int type, const QString &data = QString())
    {
        text->setRequestType(type);
        if (!data.isNull())
            text->setData(data);
        // The slot captures this, so a Request must keep one address for its whole life; that is
        // why Requests holds unique_ptrs. Using the transform as the context object ties the
        // connection to it. Every emission is counted, so a duplicate answer shows up in answers.
        QObject::connect(text.get(), &TTransform::replyValueReady, text.get(), [this]() {
            ++answers;
            QString reply;
            text->getReplyData(reply);
            replies.append(reply);
            // Errors are recorded beside replies, one entry per answer; an answer with no error
            // adds an empty string, which is what QStringList{""} in the tests expects.
            errors.append(text->getErrorText());
        });
    }
    // Created by the default member initializer, so it exists before the constructor body sets it
    // up and connects to it.
    std::unique_ptr<TText> text = std::make_unique<TText>();
    int answers = 0;
    QStringList replies;
    QStringList errors;
};

using Requests = std::vector<std::unique_ptr<Request>>;

// One Request per type, in the given order; tests read results by position, and a batch built from
// them keeps that order on the wire.
Requests makeRequests(const QList<int> &types)
{
    Requests requests;
    for (int type : types)
        requests.push_back(std::make_unique<Request>(type));
    return requests;
}

// Non-owning pointers to the transforms, in the Requests' order; the Requests must outlive the
// send and all its answers.
QList<TTransform *> batchOf(const Requests &requests)
{
    QList<TTransform *> batch;
    for (const auto &request : requests)
        batch.append(request->text.get());
    return batch;
}

// Total answers over a set, polled by the QTRY waits; with one answer per request it reaches the
// set's size, e.g. 8 + 7 = 15 for the two module batches.
int answersOf(const Requests &requests)
{
    int answers = 0;
    for (const auto &request : requests)
        answers += request->answers;
    return answers;
}

// The array protocol on the UDP transport, talking to the simulated array.
struct Rig
{
    // The simulator starts first, so its UDP port is known when the transport is pointed at it;
    // transport and protocol are linked both ways before the protocol is told it is online. A
    // failed start is only recorded in started, which each test checks with QVERIFY.
    Rig()
    {
        started = sim.start();
        // Supplies the replies the tests compare, such as "ARRAY 3" for request type 1.
        sim.array().loadTypicalValues();
        transport.setProtocol(&protocol);
        transport.setAddress(QHostAddress(QHostAddress::LocalHost));
        transport.setPort(sim.udpPort());
        protocol.setInterface(&transport);
        protocol.onOnlineStateChanged(true);
    }
    // Going offline answers whatever still waits (see goingOfflineAnswersWhatWaits) while
    // transport and simulator still exist; the members are then destroyed in reverse order:
    // transport, protocol, simulator.
    ~Rig() { protocol.onOnlineStateChanged(false); }

    // Declared first, so it is built before the protocol and transport and destroyed after them.
    DeviceSimulator sim;
    PKA24Protocol protocol;
    IUDPClient transport;
    bool started = false;
};
} // namespace

class TestPKA24ProtocolOverUdp : public QObject
{
    Q_OBJECT

private slots:
    // A refresh as the dashboard runs it: the array count, one batch per
    // module, the device-level batch, then the preset requests.
    void refreshOrderAndBatches()
    {
        Rig rig;
        QVERIFY(rig.started);

        // Request type 1 is sent alone and answered before anything else goes out, so its command
        // heads the wire log.
        Request count(1);
        QVERIFY(rig.protocol.send(count.text.get()));
        QTRY_COMPARE_WITH_TIMEOUT(count.answers, 1, AnswerTimeoutMs);
        QCOMPARE(count.replies, QStringList{"ARRAY 3"});

        // Module 1 has eight requests and module 2 seven. Both batches are sent before any answer,
        // and the expected wire keeps each batch's commands together in batch order, module 1's
        // before module 2's.
        Requests module1 = makeRequests({9, 12, 15, 18, 21, 22, 23, 24});
        Requests module2 = makeRequests({10, 13, 16, 25, 26, 27, 28});
        QVERIFY(rig.protocol.send(batchOf(module1)));
        QVERIFY(rig.protocol.send(batchOf(module2)));
        QTRY_COMPARE_WITH_TIMEOUT(answersOf(module1) + answersOf(module2), 15, AnswerTimeoutMs);
        // A reply is the device's text and may differ from what was sent: the fourth request of
        // module 1 goes out as "VERSION 1" but hears "FW VERSION 1 1.62 build 7".
        QCOMPARE(module1[0]->replies, QStringList{"STATUS 1 1 0"});
        QCOMPARE(module1[1]->replies, QStringList{"STATUS 1 0 0"});
        QCOMPARE(module1[2]->replies, QStringList{"DRIVERFAULTS 1 0x00000000"});
        QCOMPARE(module1[3]->replies, QStringList{"FW VERSION 1 1.62 build 7"});
        QCOMPARE(module1[5]->replies, QStringList{"TEMPERATURE 1 2 43"});
        QCOMPARE(module2[6]->replies, QStringList{"TEMPERATURE 2 4 44"});

        // The batch is written in the order given, not in type order: 4, 5, 2, 6, 7, 8 go out as
        // GBKSTG, GINPUT, AUDIOLEVEL, GETSBST, GETSBTIME, GCP.
        Requests device = makeRequests({4, 5, 2, 6, 7, 8});
        QVERIFY(rig.protocol.send(batchOf(device)));
        QTRY_COMPARE_WITH_TIMEOUT(answersOf(device), 6, AnswerTimeoutMs);
        QCOMPARE(device[0]->replies, QStringList{"GBKSTG SIGNAL"});
        QCOMPARE(device[4]->replies, QStringList{"GETSBTIME 30"});
        QCOMPARE(device[5]->replies, QStringList{"GCP 3"});

        // Requests with data: the expected wire has "GDESC 1 3" for data "3" and "GDATA 2 3" for
        // data "2 3". Both requests are sent before either is answered.
        Request description(33, "3");
        Request presetData(65, "2 3");
        QVERIFY(rig.protocol.send(description.text.get()));
        QVERIFY(rig.protocol.send(presetData.text.get()));
        QTRY_COMPARE_WITH_TIMEOUT(description.answers + presetData.answers, 2, AnswerTimeoutMs);
        QCOMPARE(description.replies, QStringList{"GDESC 1 3 Main Hall"});
        QCOMPARE(presetData.replies, QStringList{"GDATA 2 3 MDN2:MDC3:BEAM3:TILT-2"});

        const QList<QByteArray> expectedWire{"ARRAY",           "STATUS 1 1",
                                             "STATUS 1 0",      "DRIVERFAULTS 1",
                                             "VERSION 1",       "TEMPERATURE 1 1",
                                             "TEMPERATURE 1 2", "TEMPERATURE 1 3",
                                             "TEMPERATURE 1 4", "STATUS 2 1",
                                             "STATUS 2 0",      "DRIVERFAULTS 2",
                                             "TEMPERATURE 2 1", "TEMPERATURE 2 2",
                                             "TEMPERATURE 2 3", "TEMPERATURE 2 4",
                                             "GBKSTG",          "GINPUT",
                                             "AUDIOLEVEL",      "GETSBST",
                                             "GETSBTIME",       "GCP",
                                             "GDESC 1 3",       "GDATA 2 3"};
        // A reply held up on a loaded machine may make the transport send a
        // message again; the order of first sends is what counts.
        QList<QByteArray> wire;
        // Only commands logged for the udp transport are kept, each at the position of its first
        // send.
        for (const QByteArray &command : rig.sim.log().commands(QStringLiteral("udp"))) {
            if (!wire.contains(command))
                wire.append(command);
        }
        QCOMPARE(wire, expectedWire);
        // No request is left queued once every answer has arrived.
        QCOMPARE(rig.protocol.pendingRequestCount(), 0);
    }

    // Two requests of one prefix: the first asked hears the first answer.
    void onePrefixTwiceIsAnsweredInOrder()
    {
        Rig rig;
        QVERIFY(rig.started);
        int asked = 0;
        // Each time the simulator logs GETSBST, the value for the reply is changed: the first send
        // gives "first", the second "second". The expected replies rely on the log signal coming
        // before the simulator builds its answer.
        connect(&rig.sim.log(), &SimCommandLog::commandLogged, this, [&](const QByteArray &command) {
            if (command == "GETSBST")
                rig.sim.array().setValue("GETSBST", ++asked == 1 ? "first" : "second");
        });
        // Both requests share the GETSBST prefix, so an answer matched by prefix alone could reach
        // either of them; the replies show that the oldest waiting request takes each answer.
        Request first(6);
        Request second(6);
        QVERIFY(rig.protocol.send(first.text.get()));
        QVERIFY(rig.protocol.send(second.text.get()));
        QTRY_COMPARE_WITH_TIMEOUT(first.answers + second.answers, 2, AnswerTimeoutMs);
        QCOMPARE(first.replies, QStringList{"GETSBST first"});
        QCOMPARE(second.replies, QStringList{"GETSBST second"});
        // An empty error string marks an answer that carried no error.
        QCOMPARE(first.errors, QStringList{""});
    }

    // Faults of the array: each request is answered once, after the sends
    // the transport makes for it.
    void faultsOfOneRequest_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("faultCount");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("sends");
        QTest::addColumn<bool>("translated");
        // Stored as ints so the fault column needs no metatype for the enum; faultsOfOneRequest
        // casts them back.
        const int silent = int(SimArray::QueryFault::Silent);
        const int busy = int(SimArray::QueryFault::NackBusy);
        const int nack = int(SimArray::QueryFault::Nack);
        // The markers are keys the protocol matches: a translation installed
        // changes no answer.
        const auto row = [](const char *name, int type, const char *query, int fault, int faultCount,
                            const char *reply, const char *error, int sends) {
            // Each row is added twice, without and with the translator installed, and both copies
            // expect the same reply and error.
            for (const bool translated : {false, true})
                QTest::addRow("%s%s", name, translated ? ", translated" : "")
                    << type << QByteArray(query) << fault << faultCount << QString(reply) << QString(error)
                    << sends << translated;
        };
        // A silent query is written four times in all before the request hears the timeout reply
        // and the network error marker.
        row("silent: four sends, then the timeout", 8, "GCP", silent, 0, "Timeout occoured",
            "IDS_NETWORK_ERROR", 4);
        // A fault count of 1 limits the busy fault to the first query: the second send is answered
        // normally with an empty error, two sends in all. Rows whose fault lasts for ever give 0.
        row("busy once: sent again and answered", 7, "GETSBTIME", busy, 1, "GETSBTIME 30", "", 2);
        row("busy for ever: four sends, then the timeout", 7, "GETSBTIME", busy, 0, "Timeout occoured",
            "IDS_NETWORK_ERROR", 4);
        // A NACK is not retried: one send, and the request still hears the reply text, with the
        // NACK marker as its error.
        row("NACK", 5, "GINPUT", nack, 0, "GINPUT DANTE", "IDS_NACK_RECEIVED", 1);
        // The reboot query is never sent again: answered, silent or busy, it is written once, and
        // when unanswered it ends in the timeout reply.
        row("reboot answered", 34, "REBOOT", int(SimArray::QueryFault::None), 0, "REBOOT", "", 1);
        row("reboot unanswered: written once", 34, "REBOOT", silent, 0, "Timeout occoured",
            "IDS_NETWORK_ERROR", 1);
        row("reboot busy: written once", 34, "REBOOT", busy, 0, "Timeout occoured", "IDS_NETWORK_ERROR", 1);
    }

    void faultsOfOneRequest()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, query);
        QFETCH(int, fault);
        QFETCH(int, faultCount);
        QFETCH(QString, reply);
        QFETCH(QString, error);
        QFETCH(int, sends);
        QFETCH(bool, translated);
        // Declared before the rig, so it is destroyed after the rig and outlives the protocol; it
        // is installed before the protocol is built.
        RewritingTranslator translator;
        if (translated)
            QCoreApplication::installTranslator(&translator);
        Rig rig;
        QVERIFY(rig.started);
        // Faults are keyed by the query text; the count limits how many queries they hit.
        rig.sim.array().setQueryFault(query, SimArray::QueryFault(fault), faultCount);

        Request request(type);
        QVERIFY(rig.protocol.send(request.text.get()));
        QTRY_COMPARE_WITH_TIMEOUT(request.answers, 1, AnswerTimeoutMs);
        QCOMPARE(request.replies, QStringList{reply});
        QCOMPARE(request.errors, QStringList{error});
        // Unanswered messages are sent exactly so often; answered ones may be
        // sent once more when a reply is held up on a loaded machine.
        if (reply == "Timeout occoured")
            QCOMPARE(rig.sim.log().count(query), sends);
        else
            QVERIFY2(rig.sim.log().count(query) >= sends,
                     qPrintable(QString::number(rig.sim.log().count(query))));

        // Nothing more comes: a later request of the same prefix is answered
        // by its own reply alone.
        rig.sim.array().clearQueryFaults();
        // The later request of the same type must get its own reply, and request.answers staying
        // at 1 shows that no late answer from the faulty exchange reached the first request.
        Request later(type);
        QVERIFY(rig.protocol.send(later.text.get()));
        QTRY_COMPARE_WITH_TIMEOUT(later.answers, 1, AnswerTimeoutMs);
        QCOMPARE(request.answers, 1);
        QCOMPARE(later.errors, QStringList{""});
        QCOMPARE(rig.protocol.pendingRequestCount(), 0);
    }

    // An answer that lacks a line of the batch: the batch is sent again, and
    // when no whole answer comes every request hears the timeout once.
    void partialBatchAnswer()
    {
        Rig rig;
        QVERIFY(rig.started);
        // The simulated array now answers a batch with one of its lines missing.
        rig.sim.array().setPartialBatch(true);
        Requests device = makeRequests({4, 5, 2});
        QVERIFY(rig.protocol.send(batchOf(device)));
        // All three requests hear the timeout reply once each; none of them gets a partial result.
        QTRY_COMPARE_WITH_TIMEOUT(answersOf(device), 3, AnswerTimeoutMs);
        for (const auto &request : device) {
            QCOMPARE(request->replies, QStringList{"Timeout occoured"});
            QCOMPARE(request->errors, QStringList{"IDS_NETWORK_ERROR"});
        }
        // The batch's first command is written four times, the same count as a silent single
        // query.
        QCOMPARE(rig.sim.log().count("GBKSTG"), 4);
        QCOMPARE(rig.protocol.pendingRequestCount(), 0);
    }

    // Requests still queued when the array goes offline are answered too.
    void goingOfflineAnswersWhatWaits()
    {
        Rig rig;
        QVERIFY(rig.started);
        // These are the queries of request types 2, 6 and 8; they go unanswered, so the requests
        // stay waiting.
        for (const QByteArray query : {"AUDIOLEVEL", "GETSBST", "GCP"})
            rig.sim.array().setQueryFault(query, SimArray::QueryFault::Silent);
        Requests requests = makeRequests({2, 6, 8});
        for (const auto &request : requests)
            QVERIFY(rig.protocol.send(request->text.get()));
        // Waiting for the first query on the wire makes sure one request is in flight and the
        // other two queued before the protocol goes offline.
        QTRY_VERIFY_WITH_TIMEOUT(rig.sim.log().count("AUDIOLEVEL") >= 1, AnswerTimeoutMs);
        rig.protocol.onOnlineStateChanged(false);
        // Going offline answers both the request in flight and the queued ones with the network
        // error.
        QTRY_COMPARE_WITH_TIMEOUT(answersOf(requests), 3, AnswerTimeoutMs);
        for (const auto &request : requests)
            QCOMPARE(request->errors, QStringList{"IDS_NETWORK_ERROR"});
        QCOMPARE(rig.protocol.pendingRequestCount(), 0);

        // A request to a closed transport is answered the same way.
        Request closed(1);
        // send() still reports true while the protocol is offline; the answer comes later, through
        // the event loop.
        QVERIFY(rig.protocol.send(closed.text.get()));
        QCOMPARE(closed.answers, 0); // never inside send()
        QTRY_COMPARE_WITH_TIMEOUT(closed.answers, 1, AnswerTimeoutMs);
        QCOMPARE(closed.errors, QStringList{"IDS_NETWORK_ERROR"});
    }
};

VANTOR_TEST_MAIN(TestPKA24ProtocolOverUdp)
#include "tst_PKA24ProtocolOverUdp.moc"
