/*
 * Tests the repository that turns meter frames from a WebSocket client into an audio model and
 * announces each with audioModelUpdate. A frame is "42" followed by a JSON array of an event name
 * and an object whose payload.readings.meters holds a source_selection array and an output_process
 * array; metersFrame builds one, and deliver calls the client's message slot by name, so no socket
 * is needed. The tests cover the level conversion, frames ignored with or without a warning, a
 * frame with broken outputs, and start, stop and reconnection against a local test server.
 */
#include "Interface/IWebSocketClient.h"
#include "MessageLog.h"
#include "Patience.h"
#include "Rest/VxqModelRepository.h"
#include "TestEnvironment.h"
#include "WebSocketTestServer.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
// One meters frame of the stream with these source and output entries.
QString metersFrame(const QJsonArray &sources, const QJsonArray &outputs)
{
    // Other tests use r as the event name and their inputs are still read, so the name in the
    // array does not mark a meters frame.
    const QJsonObject meters{{"source_selection", sources}, {"output_process", outputs}};
    const QJsonObject event{{"payload", QJsonObject{{"readings", QJsonObject{{"meters", meters}}}}}};
    return "42" +
           QString::fromUtf8(QJsonDocument(QJsonArray{"readings", event}).toJson(QJsonDocument::Compact));
}

// Hands a frame to the client as its socket would.
void deliver(IWebSocketClient &client, const QString &frame)
{
    // QVERIFY fails the test when the client has no invokable member of that name.
    QVERIFY(QMetaObject::invokeMethod(&client, "onMesssageReceived", Q_ARG(QString, frame)));
}
} // namespace

class TestVxqModelRepository : public QObject
{
    Q_OBJECT

private slots:
    void levelsOfOneFrame_data()
    {
        QTest::addColumn<QJsonObject>("source");
        QTest::addColumn<double>("analog");
        QTest::addColumn<double>("normalizedAnalog");
        QTest::addColumn<double>("digital");
        QTest::addColumn<double>("normalizedDigital");
        // From the rows, the digital level follows meter_peak_0 and the analog level the
        // higher-numbered peaks, at 2.5 times the reading: 0.4 gives 1, 4 gives 10, 16 gives 40,
        // 20 gives 50. A zero or non-number reading gives -1 with normalized 0; normalized values
        // read 0.516 at 1, 0.849 at 10 and 1 from 40 on.
        QTest::newRow("analog from the second input, no digital")
            << QJsonObject{{"meter_peak_1", 0}, {"meter_peak_2", 0.4}} << 1.0 << 0.516 << -1.0 << 0.0;
        QTest::newRow("full scale") << QJsonObject{{"meter_peak_0", 16.0}, {"meter_peak_1", 20.0}} << 50.0
                                    << 1.0 << 40.0 << 1.0;
        QTest::newRow("a quarter of full scale")
            << QJsonObject{{"meter_peak_0", 4.0}, {"meter_peak_3", 4.0}} << 10.0 << 0.849 << 10.0 << 0.849;
        QTest::newRow("silence") << QJsonObject{{"meter_peak_0", 0}, {"meter_peak_1", 0}} << -1.0 << 0.0
                                 << -1.0 << 0.0;
        QTest::newRow("not a number") << QJsonObject{{"meter_peak_0", "loud"}} << -1.0 << 0.0 << -1.0 << 0.0;
    }

    void levelsOfOneFrame()
    {
        QFETCH(QJsonObject, source);
        QFETCH(double, analog);
        QFETCH(double, normalizedAnalog);
        QFETCH(double, digital);
        QFETCH(double, normalizedDigital);
        IWebSocketClient client;
        VxqModelRepository repository;
        repository.connectWithWebsocketInstance(&client);
        QSignalSpy updates(&repository, &VxqModelRepository::audioModelUpdate);
        // Every row has the same output entry, 10, which normalizes to 0.849 like an input of 10.
        deliver(client, metersFrame(QJsonArray{source}, QJsonArray{QJsonObject{{"meter_v_post_rms", 10.0}}}));
        QCOMPARE(updates.count(), 1);
        const auto model = updates.first().first().value<VxqWebSocketModel>();
        QCOMPARE(model.analogInputLevels.size(), 1);
        // Levels must match exactly; normalized values only to the three places the table gives.
        QVERIFY(qAbs(model.analogInputLevels[0] - analog) < 1e-9);
        QVERIFY(qAbs(model.normalizedAnalogInputLevels[0] - normalizedAnalog) < 0.001);
        QVERIFY(qAbs(model.digitalInputLevels[0] - digital) < 1e-9);
        QVERIFY(qAbs(model.normalizedDigitalInputLevels[0] - normalizedDigital) < 0.001);
        QCOMPARE(model.outputLevels, QList<double>{10.0});
        QVERIFY(qAbs(model.normalizedOutputLevels[0] - 0.849) < 0.001);
    }

    void listsFollowTheFrame()
    {
        IWebSocketClient client;
        VxqModelRepository repository;
        repository.connectWithWebsocketInstance(&client);
        QJsonArray sources;
        // Four sources give four entries in each input list; both outputs, 40 and 400, normalize
        // to 1, so values past 40 stay at 1.
        for (int i = 0; i < 4; ++i)
            sources.append(QJsonObject{{"meter_peak_0", 1.0}});
        deliver(client, metersFrame(sources, QJsonArray{QJsonObject{{"meter_v_post_rms", 40.0}},
                                                        QJsonObject{{"meter_v_post_rms", 400.0}}}));
        const VxqWebSocketModel model = repository.getLastModel();
        QCOMPARE(model.digitalInputLevels.size(), 4);
        QCOMPARE(model.normalizedAnalogInputLevels.size(), 4);
        QCOMPARE(model.normalizedOutputLevels, (QList<double>{1.0, 1.0}));
    }

    // Frames that are no meters frame change nothing and announce nothing.
    void framesThatAnnounceNothing_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("warning");
        // Ping and connect frames and a readings event with only slows pass without any message.
        QTest::newRow("ping") << "2"
                              << "";
        QTest::newRow("connect") << "40"
                                 << "";
        QTest::newRow("slows only") << R"(42["r",{"payload":{"readings":{"slows":{}}}}])"
                                    << "";
        // The excerpt and the parse error, both.
        QTest::newRow("invalid JSON")
            << "42[{"
            << "Invalid JSON Received from WebSocket: [{ (unterminated object at offset 2)";
        // The warning is checked as part of a logged message, so rows ending in ": " match when
        // the frame text follows.
        QTest::newRow("single element") << R"(42["r"])"
                                        << "Unexpected JSON structure obtained from WebSocket: ";
        QTest::newRow("meters not an object") << R"(42["r",{"payload":{"readings":{"meters":3}}}])"
                                              << "WebSocket meters member is not an object";
        QTest::newRow("no sources") << R"(42["r",{"payload":{"readings":{"meters":{}}}}])"
                                    << "WebSocket meters does not contain source_selection member: ";
        QTest::newRow("sources not an array")
            << R"(42["r",{"payload":{"readings":{"meters":{"source_selection":{}}}}}])"
            << "WebSocket source_selection member is not an array: ";
        QTest::newRow("no outputs")
            << R"(42["r",{"payload":{"readings":{"meters":{"source_selection":[]}}}}])"
            << "WebSocket meters does not contain output_process member: ";
    }

    void framesThatAnnounceNothing()
    {
        QFETCH(QString, frame);
        QFETCH(QString, warning);
        IWebSocketClient client;
        VxqModelRepository repository;
        repository.connectWithWebsocketInstance(&client);
        QSignalSpy updates(&repository, &VxqModelRepository::audioModelUpdate);
        // The log records from here on, so only what this delivery logs is checked.
        MessageLog log;
        deliver(client, frame);
        QCOMPARE(updates.count(), 0);
        if (warning.isEmpty())
            QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join('\n')));
        else
            QVERIFY2(log.contains(warning), qPrintable(log.messages().join('\n')));
    }

    // A frame whose outputs are broken still brings its inputs.
    void inputsOfAFrameWithBrokenOutputsAreKept()
    {
        IWebSocketClient client;
        VxqModelRepository repository;
        repository.connectWithWebsocketInstance(&client);
        // The warning quotes the frame without its 42 prefix, and ignoreMessage needs the exact
        // text.
        QTest::ignoreMessage(QtWarningMsg,
                             R"(WebSocket output_process is not an array: ["r",{"payload":{"readings":)"
                             R"({"meters":{"source_selection":[{"meter_peak_0":4}],"output_process":7}}}}])");
        deliver(client, R"(42["r",{"payload":{"readings":{"meters":{"source_selection":[{"meter_peak_0":4}],)"
                        R"("output_process":7}}}}])");
        // The meter_peak_0 of 4 still becomes a digital level of 10, though the frame's outputs
        // are no array.
        QCOMPARE(repository.getLastModel().digitalInputLevels, QList<double>{10.0});
        QVERIFY(repository.getLastModel().outputLevels.isEmpty());
    }

    void disconnectionEmptiesTheModel()
    {
        WebSocketTestServer server;
        IWebSocketClient client;
        client.setPort(server.port());
        VxqModelRepository repository;
        repository.connectWithWebsocketInstance(&client);
        QSignalSpy updates(&repository, &VxqModelRepository::audioModelUpdate);
        QSignalSpy disconnected(&repository, &VxqModelRepository::websocketDisconnect);

        // A start before any open has no address to restart with, so it warns and leaves the
        // repository stopped.
        QTest::ignoreMessage(QtWarningMsg, "WebSocket: restart without an address; nothing to open.");
        repository.start(); // nothing opened yet: restart has no address
        QVERIFY(!repository.isRunning());
        // Opening the client directly makes the repository running, because it follows the
        // client's connection.
        client.open("127.0.0.1");
        QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 1, patience());
        QVERIFY(repository.isRunning());
        repository.start(); // running: nothing happens
        server.sendText(metersFrame(QJsonArray{QJsonObject{{"meter_peak_0", 1.0}}},
                                    QJsonArray{QJsonObject{{"meter_v_post_rms", 1.0}}}));
        QTRY_COMPARE_WITH_TIMEOUT(updates.count(), 1, patience());
        // The second start made no new request: the server has seen one path.
        QCOMPARE(server.requestedPaths().size(), 1);

        // Stop ends the stream, emits websocketDisconnect and empties all six lists of the model.
        repository.stop();
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, patience());
        QVERIFY(!repository.isRunning());
        const VxqWebSocketModel model = repository.getLastModel();
        QVERIFY(model.analogInputLevels.isEmpty() && model.digitalInputLevels.isEmpty() &&
                model.outputLevels.isEmpty() && model.normalizedAnalogInputLevels.isEmpty() &&
                model.normalizedDigitalInputLevels.isEmpty() && model.normalizedOutputLevels.isEmpty());

        repository.start(); // not running: the stream comes back
        // A start after a stop reopens the stream at the address used before, which is a second
        // request.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestedPaths().size(), 2, patience());
        QTRY_VERIFY_WITH_TIMEOUT(repository.isRunning(), patience());
    }

    void withoutAStreamNothingBreaks()
    {
        // With no client connected, start and restart each warn, and stop says nothing.
        VxqModelRepository repository;
        QTest::ignoreMessage(QtWarningMsg, "VXQ meter feed: no stream to start.");
        QTest::ignoreMessage(QtWarningMsg, "VXQ meter feed: no stream to restart.");
        repository.start();
        repository.stop();
        repository.restartWebSocketClient();
        QVERIFY(!repository.isRunning());
    }
};

VANTOR_TEST_MAIN(TestVxqModelRepository)
#include "tst_VxqModelRepository.moc"
