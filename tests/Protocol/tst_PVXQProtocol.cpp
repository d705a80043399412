/*
 * Exercises PVXQProtocol through Qt Test. The tests cover its defaults and readings wait limit,
 * the JSON envelope of REST requests, the parsing of socket.io-style stream frames, and one
 * websocket client shared with VxqModelRepository. They also cover waking a stopped stream on
 * send, the static backup-strategy and priority tables, the rms-to-dBFS level math and the
 * handling of unusable REST replies. Network tests run against local WebSocketTestServer and
 * RestTestServer instances and poll with QTRY macros bounded by patience(). Each table-driven test
 * pairs a _data slot with rows read back through QFETCH.
 */
#include "Interface/IInterface.h"
#include "Interface/IRestAPIClient.h"
#include "Interface/IWebSocketClient.h"
#include "MessageLog.h"
#include "Patience.h"
#include "Protocol/PVXQProtocol.h"
#include "Rest/VxqModelRepository.h"
#include "RestTestServer.h"
#include "TestEnvironment.h"
#include "Transforms/TText.h"
#include "WebSocketTestServer.h"

#include <QApplication>
#include <QtTest>

namespace {
// A socket.io event frame is "42" followed by a JSON array of event name and body; this one
// carries only meters readings.
const QString MetersFrame =
    R"(42["readings",{"payload":{"readings":{"meters":{"dsp_tskmgr":{"dsp_load_avg":0.5}}}}}])";
// Carries only slows, with standby set to 1 so framesOfTheStream can read the value back from
// getLastSlows().
const QString SlowsFrame = R"(42["readings",{"payload":{"readings":{"slows":{"ext_state":{"standby":1}}}}}])";
// Holds both kinds under the event name "x"; its row expects meters alone to be flagged, and it
// shows the event name is not what selects the readings.
const QString BothFrame =
    R"(42["x",{"payload":{"readings":{"meters":{"dsp_tskmgr":{}},"slows":{"ext_state":{}}}}}])";
} // namespace

// Qt Test runs every private slot as a test function; a slot ending in _data supplies the rows for
// the slot of the same name.
class TestPVXQProtocol : public QObject
{
    Q_OBJECT

private slots:
    void keepsNoTransportOrModel()
    {
        PVXQProtocol protocol;
        IInterface transport;
        // The protocol accepts the transport but does not keep it, as the null getInterface() on
        // the next line shows.
        protocol.setInterface(&transport);
        QVERIFY(!protocol.getInterface());
        QCOMPARE(protocol.getProtocolName(), QString("VXQProtocol"));
        // The REST client already exists on a freshly constructed protocol, before any address is
        // set.
        QVERIFY(protocol.getRestApiClient());
        protocol.setAddress("127.0.0.9");
        QCOMPARE(protocol.getAddress(), QString("127.0.0.9"));
    }

    // A fetch waits five seconds for the stream's readings; a test may
    // shorten the wait of the protocols it makes, and put it back.
    void readingsWaitLimit()
    {
        QCOMPARE(PVXQProtocol::ReadingsWaitLimitMs, 5000);
        QCOMPARE(PVXQProtocol::defaultReadingsWaitLimit(), 5000);
        // Made before the default changes, so it keeps 5000 below; the default is read only when a
        // protocol is constructed.
        PVXQProtocol shortened;
        {
            PVXQProtocol::setDefaultReadingsWaitLimit(300);
            // Resetting with 0 restores the built-in 5000 (checked on protocol below), so 0 means
            // no override; the guard runs even if a check in this scope fails.
            const auto restore = qScopeGuard([] { PVXQProtocol::setDefaultReadingsWaitLimit(0); });
            PVXQProtocol made;
            QCOMPARE(made.readingsWaitLimitMs(), 300);
        }
        PVXQProtocol protocol;
        QCOMPARE(protocol.readingsWaitLimitMs(), 5000);
        QCOMPARE(shortened.readingsWaitLimitMs(), 5000);
        // The longest fetch: four REST steps at their limit, the whole wait
        // and its last check.
        QCOMPARE(protocol.longestFetchMs(), 4 * IRestAPIClient::DefaultTimeoutMs + 5000 + 100);
    }

    void requestEnvelope()
    {
        // The values array is passed through untouched, so the comparison below checks that it is
        // embedded as-is.
        const QJsonArray values{QJsonObject{{"id", "/Device/Audio/Presets/Live/InputMatrix"}}};
        const QJsonObject read =
            PVXQProtocol::createJsonReadRequest(values, PVXQProtocol::READ, "MatrixSelection").object();
        // The client id is "VNZ-" followed by the name given to the builder.
        QCOMPARE(read.value("clientId").toString(), QString("VNZ-MatrixSelection"));
        const QJsonObject payload = read.value("payload").toObject();
        QCOMPARE(payload.value("type").toString(), QString("ACTION"));
        QCOMPARE(payload.value("action").toObject().value("type").toString(), QString("READ"));
        QCOMPARE(payload.value("action").toObject().value("values").toArray(), values);
        const QJsonObject write =
            PVXQProtocol::createJsonReadRequest(values, PVXQProtocol::WRITE, "X").object();
        QCOMPARE(write.value("payload").toObject().value("action").toObject().value("type").toString(),
                 QString("WRITE"));
    }

    // Frames only store the latest readings of each kind.
    void framesOfTheStream_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("meters");
        QTest::addColumn<bool>("slows");
        // An empty warning means the frame must log nothing at all.
        QTest::addColumn<QString>("warning");
        // Non-event socket.io frames are ignored silently and leave the protocol still waiting for
        // its first readings.
        QTest::newRow("socket.io ping") << "2" << false << false << "";
        QTest::newRow("socket.io connect") << "40" << false << false << "";
        // The parse error text quotes the body after the "42" prefix, so the prefix is stripped
        // before the JSON is parsed.
        QTest::newRow("invalid JSON")
            << "42[nonsense" << false << false
            << "Invalid JSON Received from WebSocket: [nonsense (illegal value at offset 3)";
        // The malformed rows step through each check in turn: a two-element array, then a payload
        // member, then an object, then readings, then an object again; each one stores nothing.
        QTest::newRow("single element")
            << R"(42["readings"])" << false << false << "Unexpected JSON structure obtained from WebSocket: ";
        QTest::newRow("no payload") << R"(42["r",{}])" << false << false
                                    << "WebSocket JSON does not have payload member: ";
        QTest::newRow("payload not an object")
            << R"(42["r",{"payload":1}])" << false << false << "WebSocket payload member is not an object: ";
        QTest::newRow("no readings") << R"(42["r",{"payload":{}}])" << false << false
                                     << "WebSocket payload does not contain readings member: ";
        QTest::newRow("readings not an object") << R"(42["r",{"payload":{"readings":[]}}])" << false << false
                                                << "WebSocket readings member is not an object.";
        QTest::newRow("meters") << MetersFrame << true << false << "";
        QTest::newRow("slows") << SlowsFrame << false << true << "";
        QTest::newRow("both: meters win") << BothFrame << true << false << "";
    }

    void framesOfTheStream()
    {
        QFETCH(QString, frame);
        QFETCH(bool, meters);
        QFETCH(bool, slows);
        QFETCH(QString, warning);
        // No transport is attached; frames are fed straight into the websocket success handler.
        PVXQProtocol protocol;
        MessageLog log;
        protocol.onReceiveWebsocketDataSuccess(frame);
        QCOMPARE(protocol.isMetersReceived(), meters);
        QCOMPARE(protocol.isSlowsReceived(), slows);
        // Waiting for first readings ends as soon as either kind has arrived.
        QCOMPARE(protocol.isWaitingForFirstReadings(), !(meters || slows));
        if (warning.isEmpty())
            QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join('\n')));
        else
            QVERIFY2(log.count(QStringLiteral("vantor.protocol"), QtWarningMsg, warning) > 0,
                     qPrintable(log.messages().join('\n')));
        if (meters)
            QVERIFY(protocol.getLastMeters().contains("dsp_tskmgr"));
        if (slows)
            QCOMPARE(protocol.getLastSlows().value("ext_state").toObject().value("standby").toInt(), 1);
    }

    // One stream, two readers: the protocol first, the meter feed second; a
    // disconnection clears the protocol's readings but not its first-readings mark.
    void sharesTheChassisStreamWithTheMeterFeed()
    {
        WebSocketTestServer server;
        IWebSocketClient client;
        client.setPort(server.port());
        PVXQProtocol protocol;
        VxqModelRepository meters;
        // Connection order matters here: the protocol is hooked up first and the repository
        // second, on the same client.
        protocol.connectWithWebsocketInstance(&client);
        meters.connectWithWebsocketInstance(&client);
        QSignalSpy levels(&meters, &VxqModelRepository::audioModelUpdate);
        QSignalSpy protocolDisconnect(&protocol, &PVXQProtocol::websocketDisconnect);
        QSignalSpy metersDisconnect(&meters, &VxqModelRepository::websocketDisconnect);

        client.open("127.0.0.1");
        QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 1, patience());
        // An output rms of 40 is the reference level that levelConversion maps to 0 dBFS.
        server.sendText(R"(42["r",{"payload":{"readings":{"meters":{"source_selection":[{"meter_peak_0":1}],)"
                        R"("output_process":[{"meter_v_post_rms":40}]}}}}])");
        server.sendText(SlowsFrame);
        // The slows frame is sent last, so once it is seen the meters frame has been handled too.
        QTRY_VERIFY_WITH_TIMEOUT(protocol.isSlowsReceived(), patience());
        QVERIFY(protocol.isMetersReceived());
        // Only the meters frame updates the audio model; the slows frame adds no second update.
        QCOMPARE(levels.count(), 1);

        // Each reader gets exactly one disconnect signal from the single client.
        server.closeClients();
        QTRY_COMPARE_WITH_TIMEOUT(protocolDisconnect.count(), 1, patience());
        QCOMPARE(metersDisconnect.count(), 1);
        QVERIFY(!protocol.isMetersReceived());
        QVERIFY(!protocol.isSlowsReceived());
        QVERIFY(protocol.getLastMeters().isEmpty());
        // The disconnect empties the readings but does not send the protocol back to waiting for
        // its first readings.
        QVERIFY(!protocol.isWaitingForFirstReadings());
    }

    void sendWakesAStoppedStream()
    {
        WebSocketTestServer server;
        IWebSocketClient client;
        client.setPort(server.port());
        PVXQProtocol protocol;
        protocol.connectWithWebsocketInstance(&client);
        client.open("127.0.0.1");
        QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 1, patience());
        // Once the server closes the connection, the client reports that it is not running, which
        // sets up the wake-up case.
        server.closeClients();
        QTRY_VERIFY_WITH_TIMEOUT(!client.getIsRunning(), patience());

        // A request that is no fetch is refused and released; the stream wakes.
        auto *request = new TText;
        // Type 2 is not a fetch, so send refuses it while still restarting the stream.
        request->setRequestType(2);
        QPointer<TText> released(request);
        QVERIFY(!protocol.send(request));
        // The restart happens inside send, so the client is running before any event loop turn.
        QVERIFY(client.getIsRunning());
        // The refused request is deleted later rather than inside send, so the QPointer is polled
        // until it clears.
        QTRY_VERIFY_WITH_TIMEOUT(released.isNull(), patience());
        // A second connection reaches the server, one from the first open and one from the
        // wake-up.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestedPaths().size(), 2, patience());
        TTransform notAText;
        // A plain TTransform that is not a TText is refused too.
        QVERIFY(!protocol.send(&notAText));
    }

    void backupStrategyTable_data()
    {
        QTest::addColumn<bool>("enable");
        QTest::addColumn<bool>("pilotTone");
        QTest::addColumn<bool>("customThreshold");
        QTest::addColumn<int>("strategy");
        QTest::addColumn<QString>("name");
        // Only these three flag combinations map to a strategy; every other combination yields 0
        // with an empty name.
        QTest::newRow("all off: forced") << false << false << false << 1 << "Force";
        QTest::newRow("signal presence") << true << false << true << 2 << "SignalPresence";
        QTest::newRow("pilot tone") << true << true << false << 3 << "PilotTone";
        QTest::newRow("enable alone") << true << false << false << 0 << "";
        QTest::newRow("all on") << true << true << true << 0 << "";
        QTest::newRow("pilot tone without enable") << false << true << false << 0 << "";
    }

    void backupStrategyTable()
    {
        QFETCH(bool, enable);
        QFETCH(bool, pilotTone);
        QFETCH(bool, customThreshold);
        QFETCH(int, strategy);
        QFETCH(QString, name);
        const SignalSourceObject source =
            PVXQProtocol::createAndSetBackupStrategyForSignalSource(enable, pilotTone, customThreshold);
        QCOMPARE(source.backupStrategy, strategy);
        QCOMPARE(source.backupStrategyName, name);
        // The factory sets only the strategy, never any priorities.
        QVERIFY(source.priorities.isEmpty());
    }

    void priorityNames_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        // -1 is the explicit "None"; ids 1, 3 and 16 fall outside the table and come back as
        // "Undefined".
        QTest::newRow("-1") << -1 << "None";
        QTest::newRow("0") << 0 << "Analog 1";
        QTest::newRow("12") << 12 << "Analog 4";
        QTest::newRow("2") << 2 << "Dante 1";
        QTest::newRow("14") << 14 << "Dante 4";
        QTest::newRow("1") << 1 << "Undefined";
        QTest::newRow("3") << 3 << "Undefined";
        QTest::newRow("16") << 16 << "Undefined";
    }

    void priorityNames()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        const PriorityObject priority = PVXQProtocol::createAndGetPriorityObjectForID(id);
        QCOMPARE(priority.name, name);
        QCOMPARE(priority.id, id);
        // A created priority always starts unselected and keeps the id it was asked for.
        QVERIFY(!priority.isSelected);
    }

    void levelConversion_data()
    {
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("dbfs");
        QTest::addColumn<double>("normalized");
        QTest::newRow("reference") << 40.0 << 0.0 << 1.0;
        // Small, zero and negative rms values all clamp to the -60 dBFS floor instead of heading
        // toward -infinity or NaN, and they normalize to 0.
        QTest::newRow("floor") << 0.01 << -60.0 << 0.0;
        QTest::newRow("zero") << 0.0 << -60.0 << 0.0;
        QTest::newRow("negative") << -3.0 << -60.0 << 0.0;
        // Levels above the reference still give positive dBFS, but the normalized value is capped
        // at 1.
        QTest::newRow("above the reference") << 80.0 << 5.0 << 1.0;
    }

    void levelConversion()
    {
        QFETCH(double, rms);
        QFETCH(double, dbfs);
        QFETCH(double, normalized);
        // The 0.2 dB tolerance absorbs the logarithm's rounding; the normalized value must match
        // almost exactly.
        QVERIFY(qAbs(PVXQProtocol::_rmsToDbfs(rms) - dbfs) < 0.2);
        QVERIFY(qAbs(PVXQProtocol::_rmsToNormalizedValue(rms) - normalized) < 1e-9);
        QCOMPARE(PVXQProtocol::_normalizeDbfs(-25.0), 0.5);
    }

    // Replies the chain cannot use: one error answer, the chain stops.
    void unusableReplies_data()
    {
        // Each row's body is returned for every request, so the fetch chain fails on its first
        // reply.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("warning"); // what the protocol logs of the reply
        // "BackupStategyMode" is spelled as the protocol expects; it is the client id of the first
        // step of the chain.
        QTest::newRow("empty values") << QByteArray(R"({"clientId":"VNZ-BackupStategyMode",)"
                                                    R"("payload":{"action":{"values":[]}}})")
                                      << "Could not parse API response"
                                      << "Values list is empty.";
        QTest::newRow("no payload") << QByteArray(R"({"clientId":"VNZ-BackupStategyMode"})")
                                    << "Could not parse API response"
                                    << "Json object does not contain expected member: payload";
        QTest::newRow("values not a list") << QByteArray(R"({"clientId":"VNZ-BackupStategyMode",)"
                                                         R"("payload":{"action":{"values":{}}}})")
                                           << "Could not parse API response"
                                           << "Json member is not an array: values";
        // A well-formed reply whose client id matches no step fails with its own error text and
        // logs no warning.
        QTest::newRow("client id of nobody") << QByteArray(R"({"clientId":"VNZ-Firmware",)"
                                                           R"("payload":{"action":{"values":[{"id":"x"}]}}})")
                                             << "Client ID not recognized" << QString();
        QTest::newRow("no client id")
            << QByteArray(R"({"payload":{}})") << "Error decoding JSON" << QString();
    }

    void unusableReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(QString, warning);
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        RestTestServer server;
        server.setResponder([body](const QHttpServerRequest &) {
            return QHttpServerResponse(QByteArrayLiteral("application/json"), body);
        });
        PVXQProtocol protocol;
        protocol.setAddress("127.0.0.1");
        protocol.getRestApiClient()->setPort(server.port());
        auto *request = new TText;
        // Type 1 is a fetch, so send accepts it and starts the REST chain.
        request->setRequestType(1);
        int answers = 0;
        QString answeredError;
        // The lambda captures locals by reference; it stays valid because the QTRY below keeps
        // this frame alive until the answer arrives.
        connect(request, &TTransform::replyValueReady, this, [&]() {
            ++answers;
            answeredError = request->getErrorText();
        });
        QVERIFY(protocol.send(request));
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, patience());
        QCOMPARE(answeredError, error);
        // A single request shows the chain stopped after the unusable reply instead of retrying or
        // moving on.
        QCOMPARE(server.requests().size(), 1);
        // A failed chain leaves the last model without any signal sources.
        QVERIFY(protocol.getLastUpdatedModel().signalSources.isEmpty());
    }

    void streamOutlivingTheProtocolCallsNothing()
    {
        WebSocketTestServer server;
        IWebSocketClient client;
        client.setPort(server.port());
        {
            PVXQProtocol protocol;
            protocol.connectWithWebsocketInstance(&client);
            client.open("127.0.0.1");
            QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 1, patience());
        }
        QStringList after;
        // A fresh second callback is installed; the frame reaching it shows the client still
        // delivers data after the protocol is gone.
        client.setSecondSuccessCallBack([&after](const QString &message) { after << message; });
        server.sendText(MetersFrame);
        QTRY_COMPARE_WITH_TIMEOUT(after.size(), 1, patience());
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so the moc output included below is
// needed for its slots.
VANTOR_TEST_MAIN(TestPVXQProtocol)
#include "tst_PVXQProtocol.moc"
