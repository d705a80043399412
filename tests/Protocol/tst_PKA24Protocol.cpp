/*
 * Tests how the KA24 protocol turns dashboard request types into text commands and routes the text
 * replies back to the right requests. RecordingTransport stands in for the real transport: it
 * keeps every writeData call and returns 0 as if the data were queued. This lets the tests check
 * the exact bytes, wait mode, expected reply and timeout handed over for each request type, single
 * or in a batch. Replies are then fed to readData together with a key, and the tests check which
 * waiting text gets the line, its error text and the number of pending requests. The last tests
 * run against a DeviceSimulator over UDP and check how the online state opens and closes the
 * transport.
 */
#include "DeviceSimulator.h"
#include "Interface/IInterface.h"
#include "Interface/IUDPClient.h"
#include "MessageLog.h"
#include "Patience.h"
#include "Protocol/PKA24Protocol.h"
#include "TestEnvironment.h"
#include "Transforms/TText.h"

#include <QApplication>
#include <QtTest>

namespace {
// A transport that records what the protocol hands it and queues (returns 0)
// like the UDP transport does.
class RecordingTransport : public IInterface
{
public:
    // One captured writeData call, with the arguments exactly as the protocol passed them.
    struct Write
    {
        QByteArray bytes;
        WaitType waitType;
        QByteArray expected;
        int timeout;
    };

    int writeData(const char *data, uint length, WaitType waitType, const char *expected,
                  int timeout) override
    {
        // Each argument is copied, so the caller's buffers may go away; expected is read as a
        // NUL-terminated string.
        writes.append({QByteArray(data, int(length)), waitType, QByteArray(expected), timeout});
        return 0;
    }
    bool open() override
    {
        // Counted so a test can check the online-state switch opens and closes the transport
        // exactly once each.
        ++opens;
        return true;
    }
    bool close() override
    {
        ++closes;
        return true;
    }

    QList<Write> writes;
    int opens = 0;
    int closes = 0;
};

// A request as the dashboard makes one.
std::unique_ptr<TText> request(int type, const QString &data = QString())
{
    auto text = std::make_unique<TText>();
    text->setRequestType(type);
    // A null string leaves the text without data, while an empty but non-null one would still be
    // set.
    if (!data.isNull())
        text->setData(data);
    return text;
}

QString replyOf(TText *text)
{
    QString reply;
    // The reply is handed out through an out-parameter.
    text->getReplyData(reply);
    return reply;
}
} // namespace

class TestPKA24Protocol : public QObject
{
    Q_OBJECT

private slots:
    void singleRequestsOnTheWire_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        // In each row, the sent command has a trailing carriage return, and the expected value is
        // the reply prefix without it.
        QTest::newRow("1 array count") << 1 << QString() << QByteArray("ARRAY\r") << QByteArray("ARRAY");
        QTest::newRow("8 preset") << 8 << QString() << QByteArray("GCP\r") << QByteArray("GCP");
        QTest::newRow("9 fault status")
            << 9 << QString() << QByteArray("STATUS 1 1\r") << QByteArray("STATUS 1 1");
        QTest::newRow("13 warning status")
            << 13 << QString() << QByteArray("STATUS 2 0\r") << QByteArray("STATUS 2 0");
        QTest::newRow("17 driver faults")
            << 17 << QString() << QByteArray("DRIVERFAULTS 3\r") << QByteArray("DRIVERFAULTS 3");
        // Version is the only row where the expected prefix differs from the command: "VERSION 2"
        // is sent, but "FW VERSION 2" is awaited.
        QTest::newRow("19 version") << 19 << QString() << QByteArray("VERSION 2\r")
                                    << QByteArray("FW VERSION 2");
        QTest::newRow("27 temperature")
            << 27 << QString() << QByteArray("TEMPERATURE 2 3\r") << QByteArray("TEMPERATURE 2 3");
        QTest::newRow("32 temperature")
            << 32 << QString() << QByteArray("TEMPERATURE 3 4\r") << QByteArray("TEMPERATURE 3 4");
        // The data "7" is filled into the query "GDESC 1 \r", which gives "GDESC 1 7\r".
        QTest::newRow("33 description") << 33 << "7" << QByteArray("GDESC 1 7\r") << QByteArray("GDESC 1 7");
        QTest::newRow("34 reboot") << 34 << QString() << QByteArray("REBOOT\r") << QByteArray("REBOOT");
        QTest::newRow("35 preset data")
            << 35 << QString() << QByteArray("GDATA 1 0\r") << QByteArray("GDATA 1 0");
        QTest::newRow("50 preset data")
            << 50 << QString() << QByteArray("GDATA 2 5\r") << QByteArray("GDATA 2 5");
        QTest::newRow("64 preset data")
            << 64 << QString() << QByteArray("GDATA 3 9\r") << QByteArray("GDATA 3 9");
        // The wildcard query is just "GDATA ", so the request data gives the rest of the command,
        // here "2 4".
        QTest::newRow("65 wildcard") << 65 << "2 4" << QByteArray("GDATA 2 4\r") << QByteArray("GDATA 2 4");
    }

    void singleRequestsOnTheWire()
    {
        QFETCH(int, type);
        QFETCH(QString, data);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        PKA24Protocol protocol;
        RecordingTransport transport;
        protocol.setInterface(&transport);
        auto text = request(type, data);
        // Returns true because the transport took the write and queued it.
        QVERIFY(protocol.send(text.get())); // queued
        QCOMPARE(transport.writes.size(), 1);
        QCOMPARE(transport.writes[0].bytes, bytes);
        // A reboot is never repeated by the transport.
        QCOMPARE(transport.writes[0].waitType, type == 34 ? WaitForResponseOnce : WaitForResponse);
        QCOMPARE(transport.writes[0].expected, expected);
        QCOMPARE(transport.writes[0].timeout, 200);
        // send also stores the reply prefix on the text so the reply can find it later.
        QCOMPARE(text->getReplyPrefix(), QString::fromUtf8(expected));
        // The queued request stays pending until its reply or a timeout arrives.
        QCOMPARE(protocol.pendingRequestCount(), 1);
    }

    void requestsThatSendNothing_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("result");
        // Types 0 and 66 have no query: send reports success but writes nothing.
        QTest::newRow("type 0") << 0 << QString() << true;
        QTest::newRow("type 66") << 66 << QString() << true;
        // A carriage return in the data would put a second command on the wire, so the request is
        // refused and nothing is written.
        QTest::newRow("line break in the text") << 33 << "7\rREBOOT" << false;
        QTest::newRow("NUL in the text") << 65 << QString("2") + QChar(0) << false;
    }

    void requestsThatSendNothing()
    {
        QFETCH(int, type);
        QFETCH(QString, data);
        QFETCH(bool, result);
        PKA24Protocol protocol;
        RecordingTransport transport;
        protocol.setInterface(&transport);
        auto text = request(type, data);
        if (!result)
            QTest::ignoreMessage(QtWarningMsg,
                                 "KA24: refusing a request text that holds a line break or NUL.");
        QCOMPARE(protocol.send(text.get()), result);
        QVERIFY(transport.writes.isEmpty());
        QCOMPARE(protocol.pendingRequestCount(), 0);

        TTransform notAText;
        // A transform that is not a text, or a null pointer, counts as handled without any write.
        QVERIFY(protocol.send(&notAText));
        QVERIFY(protocol.send(static_cast<TTransform *>(nullptr)));
        QVERIFY(transport.writes.isEmpty());
    }

    void withoutTransportNothingIsSent()
    {
        PKA24Protocol protocol;
        auto text = request(6);
        QVERIFY(!protocol.send(text.get()));
        // The reply prefix is set before send finds it has no transport.
        QCOMPARE(text->getReplyPrefix(), QString("GETSBST"));
        QCOMPARE(protocol.pendingRequestCount(), 0);
        // A batch fails the same way.
        QVERIFY(!protocol.send(QList<TTransform *>{text.get()}));
    }

    void batchIsOneDatagramAndEveryTextHearsTheTimeout()
    {
        PKA24Protocol protocol;
        RecordingTransport transport;
        protocol.setInterface(&transport);
        std::vector<std::unique_ptr<TText>> texts;
        QList<TTransform *> batch;
        // The six queries are joined in order, each ending with its own carriage return.
        for (int type : {4, 5, 2, 6, 7, 8}) {
            texts.push_back(request(type));
            batch.append(texts.back().get());
        }
        TTransform notAText;
        // The non-text inserted at index 2 leaves no gap in the bytes sent.
        batch.insert(2, &notAText); // skipped silently

        QVERIFY(protocol.send(batch));
        QCOMPARE(transport.writes.size(), 1);
        QCOMPARE(transport.writes[0].bytes,
                 QByteArray("GBKSTG\rGINPUT\rAUDIOLEVEL\rGETSBST\rGETSBTIME\rGCP\r"));
        // For a batch, the expected value is the whole joined request.
        QCOMPARE(transport.writes[0].expected, transport.writes[0].bytes);
        QCOMPARE(transport.writes[0].waitType, WaitForMultiResponse);
        QCOMPARE(transport.writes[0].timeout, 200);

        QList<int> answered(6, 0);
        for (int i = 0; i < 6; ++i)
            connect(texts[size_t(i)].get(), &TTransform::replyValueReady, this,
                    [&answered, i]() { ++answered[i]; });
        // The transport gives up: the reply and key it then hands over.
        protocol.readData("Timeout occoured",
                          "IDS_NETWORK_ERROR" + QString::fromUtf8(transport.writes[0].expected));
        QCOMPARE(answered, QList<int>(6, 1));
        for (const auto &text : texts) {
            QCOMPARE(replyOf(text.get()), QString("Timeout occoured"));
            QCOMPARE(text->getErrorText(), QString("IDS_NETWORK_ERROR"));
        }
        // All six leave the pending list.
        QCOMPARE(protocol.pendingRequestCount(), 0);
    }

    void repliesReachTheirTexts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("errorText");
        QTest::newRow("plain answer") << 9 << QByteArray("STATUS 1 1 0 0") << "STATUS 1 1"
                                      << "";
        QTest::newRow("version under FW") << 19 << QByteArray("FW VERSION 2 1.4.7") << "FW VERSION 2"
                                          << "";
        QTest::newRow("version key without FW") << 19 << QByteArray("VERSION 2 1.4.7") << "VERSION 2"
                                                << "";
        // A carriage return at the end of the key still matches the waiting GCP entry.
        QTest::newRow("key with carriage return") << 8 << QByteArray("GCP 3") << "GCP\r"
                                                  << "";
        // A key starting with IDS_NACK_RECEIVED names the refused command after it; that marker
        // becomes the text's error text.
        QTest::newRow("NACK") << 6 << QByteArray("GETSBST") << "IDS_NACK_RECEIVEDGETSBST"
                              << "IDS_NACK_RECEIVED";
        // The key names GETSBST, but the waiting type-8 text is found through the reply line's own
        // prefix, GCP.
        QTest::newRow("unexpected line found by its own prefix")
            << 8 << QByteArray("GCP 3") << "IDS_UNKNOWN_RECEIVEDGETSBST"
            << "IDS_UNKNOWN_RECEIVED";
        // "GDATA 1 3 preset" also starts with type 65's prefix "GDATA "; searching in ascending
        // order finds the type-38 entry first.
        QTest::newRow("own prefix search is ascending")
            << 38 << QByteArray("GDATA 1 3 preset") << "IDS_UNKNOWN_RECEIVEDGBKSTG"
            << "IDS_UNKNOWN_RECEIVED";
    }

    void repliesReachTheirTexts()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, reply);
        QFETCH(QString, key);
        QFETCH(QString, errorText);
        PKA24Protocol protocol;
        RecordingTransport transport;
        protocol.setInterface(&transport);
        auto text = request(type);
        // The return value is not needed; the recording transport always queues.
        protocol.send(text.get());
        QSignalSpy answered(text.get(), &TTransform::replyValueReady);
        QVERIFY(protocol.readData(reply, key));
        QCOMPARE(answered.count(), 1);
        QCOMPARE(replyOf(text.get()), QString::fromUtf8(reply)); // the whole line, prefix included
        QCOMPARE(text->getErrorText(), errorText);
        QCOMPARE(protocol.pendingRequestCount(), 0);
    }

    // Entries of one prefix: first in, first out; a reply releases only the
    // request it answers.
    void samePrefixTwiceIsAnsweredInOrder()
    {
        PKA24Protocol protocol;
        RecordingTransport transport;
        protocol.setInterface(&transport);
        auto first = request(6);
        auto second = request(6);
        protocol.send(first.get());
        protocol.send(second.get());
        QSignalSpy firstAnswered(first.get(), &TTransform::replyValueReady);
        QSignalSpy secondAnswered(second.get(), &TTransform::replyValueReady);

        // Both requests wait under GETSBST; the first one sent gets the first reply.
        protocol.readData("GETSBST 1", "GETSBST");
        QCOMPARE(firstAnswered.count(), 1);
        QCOMPARE(secondAnswered.count(), 0);
        QCOMPARE(replyOf(first.get()), QString("GETSBST 1"));
        // Only the answered request is released.
        QCOMPARE(protocol.pendingRequestCount(), 1);
        protocol.readData("GETSBST 0", "GETSBST");
        QCOMPARE(firstAnswered.count(), 1);
        QCOMPARE(secondAnswered.count(), 1);
        QCOMPARE(replyOf(second.get()), QString("GETSBST 0"));

        // Nobody waits any more: a normal event, logged at debug level (the
        // test environment fails a test on any critical message).
        protocol.readData("GETSBST 1", "GETSBST");
        // The third reply reaches neither text.
        QCOMPARE(firstAnswered.count() + secondAnswered.count(), 2);
    }

    // A requester may release its text while the request waits.
    void releasedTextIsNeverTouched()
    {
        PKA24Protocol protocol;
        RecordingTransport transport;
        protocol.setInterface(&transport);
        auto text = request(2);
        protocol.send(text.get());
        // The text is destroyed while its request is still pending.
        text.reset();
        MessageLog log;
        // The reply is still accepted, but nothing is delivered.
        QVERIFY(protocol.readData("AUDIOLEVEL 3", "AUDIOLEVEL"));
        // A late reply is an ordinary event: debug, not a warning.
        QCOMPARE(log.count(QStringLiteral("vantor.protocol"), QtDebugMsg, "No request waits for this reply"),
                 1);
        // The entry of the destroyed text is gone too.
        QCOMPARE(protocol.pendingRequestCount(), 0);
    }

    void replyPrefixesOfTheQueryMap()
    {
        PKA24Protocol protocol;
        // The type-33 query has a blank where the request data goes.
        QCOMPARE(protocol.getQueryForRequestType(33), QString("GDESC 1 \r"));
        QCOMPARE(protocol.getQueryForReplyPrefixForRequestType(33), QString("GDESC 1 "));
        QCOMPARE(protocol.getQueryForReplyPrefixForRequestType(65), QString("GDATA "));
        QCOMPARE(protocol.getQueryForReplyPrefixForRequestType(18), QString("FW VERSION 1"));
        // Type 66 has no entry, so a null string comes back.
        QVERIFY(protocol.getQueryForRequestType(66).isNull());
        // Every mapped type from 1 to 65 ends its query with a carriage return.
        for (int type = 1; type <= 65; ++type)
            QVERIFY2(protocol.getQueryForRequestType(type).endsWith('\r'), qPrintable(QString::number(type)));
    }

    // Over loopback against the simulated array, through the UDP transport.
    void talksToAnArrayOverUdp()
    {
        DeviceSimulator sim;
        QVERIFY(sim.start());
        // The simulator answers with the key, a space and the value, so the status reply becomes
        // "STATUS 1 1 0 0".
        sim.array().setValue("STATUS 1 1", "0 0");
        sim.array().setValue("VERSION 2", "2.1.0");
        sim.array().setValue("GCP", "3");
        PKA24Protocol protocol;
        IUDPClient transport;
        transport.setProtocol(&protocol);
        transport.setAddress(QHostAddress(QHostAddress::LocalHost));
        transport.setPort(sim.udpPort());
        protocol.setInterface(&transport);
        // Going online opens the transport, which is needed before anything reaches the simulator.
        protocol.onOnlineStateChanged(true);

        auto status = request(9);
        auto version = request(19);
        QSignalSpy statusAnswered(status.get(), &TTransform::replyValueReady);
        QSignalSpy versionAnswered(version.get(), &TTransform::replyValueReady);
        protocol.send(status.get());
        protocol.send(version.get());
        // The two replies may arrive in either order.
        QTRY_COMPARE_WITH_TIMEOUT(statusAnswered.count() + versionAnswered.count(), 2, patience());
        QCOMPARE(replyOf(status.get()), QString("STATUS 1 1 0 0"));
        QCOMPARE(replyOf(version.get()), QString("FW VERSION 2 2.1.0"));
        QCOMPARE(status->getErrorText(), QString());

        std::vector<std::unique_ptr<TText>> texts;
        QList<TTransform *> batch;
        for (int type : {4, 5, 8}) {
            texts.push_back(request(type));
            batch.append(texts.back().get());
        }
        // The test waits only for the last text; the first text's reply is then checked as well.
        QSignalSpy lastAnswered(texts.back().get(), &TTransform::replyValueReady);
        protocol.send(batch);
        QTRY_COMPARE_WITH_TIMEOUT(lastAnswered.count(), 1, patience());
        QCOMPARE(replyOf(texts.back().get()), QString("GCP 3"));
        QCOMPARE(replyOf(texts.front().get()), QString("GBKSTG 0"));
        QCOMPARE(protocol.pendingRequestCount(), 0);

        // A silent array: the request hears the timeout once the transport gives up.
        sim.setFault(SimFault::Silent);
        auto silent = request(2);
        QSignalSpy silentAnswered(silent.get(), &TTransform::replyValueReady);
        protocol.send(silent.get());
        QTRY_COMPARE_WITH_TIMEOUT(silentAnswered.count(), 1, patience());
        QCOMPARE(replyOf(silent.get()), QString("Timeout occoured"));
        QCOMPARE(silent->getErrorText(), QString("IDS_NETWORK_ERROR"));
        // Going offline closes the UDP transport before the simulator is destroyed.
        protocol.onOnlineStateChanged(false);
    }

    void onlineStateOpensAndClosesTheTransport()
    {
        PKA24Protocol protocol;
        RecordingTransport transport;
        protocol.setInterface(&transport);
        QSignalSpy online(&protocol, &PProtocol::onlineStateChanged);
        // Both calls return false, yet the transport is opened and closed once each, and the
        // signal fires with true and then false.
        QVERIFY(!protocol.onOnlineStateChanged(true));
        QVERIFY(!protocol.onOnlineStateChanged(false));
        QCOMPARE(transport.opens, 1);
        QCOMPARE(transport.closes, 1);
        QCOMPARE(online.count(), 2);
        QCOMPARE(online[0][0].toBool(), true);
        QCOMPARE(online[1][0].toBool(), false);
        QCOMPARE(protocol.getProtocolName(), QString("KA24"));
        // A null transform given to receive is refused.
        QVERIFY(!protocol.receive(static_cast<TTransform *>(nullptr)));
    }
};

VANTOR_TEST_MAIN(TestPKA24Protocol)
#include "tst_PKA24Protocol.moc"
