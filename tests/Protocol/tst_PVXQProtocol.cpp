#include "Interface/IInterface.h"
#include "Interface/IWebSocketClient.h"
#include "MessageLog.h"
#include "Protocol/PVXQProtocol.h"
#include "Rest/VxqModelRepository.h"
#include "TestEnvironment.h"
#include "Transforms/TText.h"
#include "WebSocketTestServer.h"

#include <QApplication>
#include <QtTest>

namespace {
const QString MetersFrame =
        R"(42["readings",{"payload":{"readings":{"meters":{"dsp_tskmgr":{"dsp_load_avg":0.5}}}}}])";
const QString SlowsFrame = R"(42["readings",{"payload":{"readings":{"slows":{"ext_state":{"standby":1}}}}}])";
const QString BothFrame =
        R"(42["x",{"payload":{"readings":{"meters":{"dsp_tskmgr":{}},"slows":{"ext_state":{}}}}}])";
} // namespace

class TestPVXQProtocol : public QObject
{
    Q_OBJECT

private slots:
    void keepsNoTransportOrModel()
    {
        PVXQProtocol protocol;
        IInterface transport;
        protocol.setInterface(&transport);
        QVERIFY(!protocol.getInterface());
        QCOMPARE(protocol.getProtocolName(), QString("VXQProtocol"));
        QVERIFY(protocol.getRestApiClient());
        protocol.setAddress("127.0.0.9");
        QCOMPARE(protocol.getAddress(), QString("127.0.0.9"));
    }

    void requestEnvelope()
    {
        const QJsonArray values{QJsonObject{{"id", "/Device/Audio/Presets/Live/InputMatrix"}}};
        const QJsonObject read =
                PVXQProtocol::createJsonReadRequest(values, PVXQProtocol::READ, "MatrixSelection").object();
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
        QTest::addColumn<QString>("warning");
        QTest::newRow("socket.io ping") << "2" << false << false << "";
        QTest::newRow("socket.io connect") << "40" << false << false << "";
        QTest::newRow("invalid JSON")
                << "42[nonsense" << false << false << "Invalid JSON Received from WebSocket: ";
        QTest::newRow("single element") << R"(42["readings"])" << false << false
                                        << "Unexpected JSON structure obtained from WebSocket: ";
        QTest::newRow("no payload") << R"(42["r",{}])" << false << false
                                    << "WebSocket JSON does not have payload member: ";
        QTest::newRow("payload not an object") << R"(42["r",{"payload":1}])" << false << false
                                               << "WebSocket payload member is not an object: ";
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
        PVXQProtocol protocol;
        MessageLog log;
        protocol.onReceiveWebsocketDataSuccess(frame);
        QCOMPARE(protocol.isMetersReceived(), meters);
        QCOMPARE(protocol.isSlowsReceived(), slows);
        QCOMPARE(protocol.isWaitingForFirstReadings(), !(meters || slows));
        if (warning.isEmpty())
            QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join('\n')));
        else
            QVERIFY2(log.contains(warning), qPrintable(log.messages().join('\n')));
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
        protocol.connectWithWebsocketInstance(&client);
        meters.connectWithWebsocketInstance(&client);
        QSignalSpy levels(&meters, &VxqModelRepository::audioModelUpdate);
        QSignalSpy protocolDisconnect(&protocol, &PVXQProtocol::websocketDisconnect);
        QSignalSpy metersDisconnect(&meters, &VxqModelRepository::websocketDisconnect);

        client.open("127.0.0.1");
        QTRY_COMPARE(server.clientCount(), 1);
        server.sendText(R"(42["r",{"payload":{"readings":{"meters":{"source_selection":[{"meter_peak_0":1}],)"
                        R"("output_process":[{"meter_v_post_rms":40}]}}}}])");
        server.sendText(SlowsFrame);
        QTRY_VERIFY(protocol.isSlowsReceived());
        QVERIFY(protocol.isMetersReceived());
        QCOMPARE(levels.count(), 1);

        server.closeClients();
        QTRY_COMPARE(protocolDisconnect.count(), 1);
        QCOMPARE(metersDisconnect.count(), 1);
        QVERIFY(!protocol.isMetersReceived());
        QVERIFY(!protocol.isSlowsReceived());
        QVERIFY(protocol.getLastMeters().isEmpty());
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
        QTRY_COMPARE(server.clientCount(), 1);
        server.closeClients();
        QTRY_VERIFY(!client.getIsRunning());

        TText request;
        request.setRequestType(1);
        QVERIFY(!protocol.send(&request)); // the status fetch is not there yet
        QVERIFY(client.getIsRunning());
        QTRY_COMPARE(server.requestedPaths().size(), 2);
        TTransform notAText;
        QVERIFY(!protocol.send(&notAText));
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
            QTRY_COMPARE(server.clientCount(), 1);
        }
        QStringList after;
        client.setSecondSuccessCallBack([&after](const QString &message) { after << message; });
        server.sendText(MetersFrame);
        QTRY_COMPARE(after.size(), 1);
    }
};

VANTOR_TEST_MAIN(TestPVXQProtocol)
#include "tst_PVXQProtocol.moc"
