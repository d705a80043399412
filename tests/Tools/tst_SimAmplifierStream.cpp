// The simulated amplifier's WebSocket stream, seen from a plain WebSocket
// client: the socket.io handshake, readings frames at their rates, level
// commands, stopping, closing and dropping; sharing one port with an HTTP
// (REST) server; and the program's command line.

#include "Patience.h"
#include "SimAmplifierStream.h"
#include "SimCommandLog.h"

#include "EventMarkers.h"
#include "LoopClock.h"
#include "TestEnvironment.h"

#include "Interface/IWebSocketClient.h"
#include "Rest/VxqModelRepository.h"

#include <QApplication>
#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QWebSocket>
#include <QtTest>

namespace {

// A WebSocket client that keeps every text it receives.
class StreamReader : public QObject
{
public:
    // The socket opens asynchronously; every text message is appended to texts in arrival order.
    // The path defaults to the socket.io endpoint, and other paths are used to test refusal.
    explicit StreamReader(quint16 port, const QString &path = QStringLiteral("/socket.io"))
    {
        socket.setProxy(QNetworkProxy::NoProxy);
        connect(&socket, &QWebSocket::textMessageReceived, this,
                [this](const QString &text) { texts.append(text); });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(path)));
    }

    // The readings objects of the event frames received so far, of one kind.
    QList<QJsonObject> readings(const QString &kind) const
    {
        // Only socket.io event packets ("42" followed by a JSON array) are parsed; handshake,
        // connect and pong texts are skipped. For a frame like
        // 42["x",{"payload":{"readings":{"meters":{...}}}}], mid(2) leaves the array, element 1
        // holds payload.readings, and only frames whose readings contain the requested kind
        // contribute.
        QList<QJsonObject> result;
        for (const QString &text : texts) {
            if (!text.startsWith(QLatin1String("42[")))
                continue;
            const QJsonArray frame = QJsonDocument::fromJson(text.mid(2).toUtf8()).array();
            const QJsonObject readings = frame.at(1)
                                             .toObject()
                                             .value(QStringLiteral("payload"))
                                             .toObject()
                                             .value(QStringLiteral("readings"))
                                             .toObject();
            if (readings.contains(kind))
                result.append(readings.value(kind).toObject());
        }
        return result;
    }

    QWebSocket socket;
    QStringList texts;
};

double firstOutputLevel(const QJsonObject &meters, int channel)
{
    return meters.value(QStringLiteral("output_process"))
        .toArray()
        .at(channel)
        .toObject()
        .value(QStringLiteral("meter_v_post_rms"))
        .toDouble();
}

} // namespace

class TestSimAmplifierStream : public QObject
{
    Q_OBJECT

private slots:
    void handshakeThenReadingsAtTheirRates()
    {
        SimCommandLog log;
        SimAmplifierStream stream(&log);
        // Defaults before any setter: meters every 100 ms, slows every 1000 ms.
        QCOMPARE(stream.metersInterval(), 100);
        QCOMPARE(stream.slowsInterval(), 1000);
        QVERIFY(stream.listen(QHostAddress::LocalHost));
        const int metersMs = 50;
        stream.setMetersInterval(metersMs);
        stream.setSlowsInterval(200);

        StreamReader reader(stream.port());
        // The first two texts expected are the engine.io open packet and the socket.io connect
        // packet.
        QTRY_VERIFY_WITH_TIMEOUT(reader.texts.size() >= 2, patience());
        // engine.io open, then the socket.io connect of the default namespace.
        QVERIFY(reader.texts.at(0).startsWith(QLatin1String("0{")));
        // mid(1) strips the packet type '0' and leaves the JSON handshake object.
        const QJsonObject open = QJsonDocument::fromJson(reader.texts.at(0).mid(1).toUtf8()).object();
        QVERIFY(!open.value(QStringLiteral("sid")).toString().isEmpty());
        QCOMPARE(open.value(QStringLiteral("pingInterval")).toInt(), 25000);
        QVERIFY(reader.texts.at(1).startsWith(QLatin1String("40")));
        // The log records exactly one connect for the socket.io path.
        QCOMPARE(log.count("connect /socket.io"), 1);

        // Meters every 50 ms, slows every 200 ms, counted on the sender's
        // clock: the pace of the loop that runs the stream's timers (a
        // precise timer of the same period beside them). A loaded machine
        // that holds the loop up fires each late timer once, the stream's and
        // the clock's alike, so it does not change the count; a meter interval
        // three times too long brings a third of the meters.
        const int metersBefore = int(reader.readings(QStringLiteral("meters")).size());
        const int slowsBefore = int(reader.readings(QStringLiteral("slows")).size());
        const LoopClock clock(metersMs);
        const int periods = 40;
        // Forty meter periods are 2000 ms on the loop clock; the timeout allows up to three times
        // that before failing.
        QVERIFY(QTest::qWaitFor([&clock] { return clock.elapsed() >= periods * metersMs; },
                                patience(periods * metersMs * 3)));
        // The frames sent on the clock's last turns are read on the next ones.
        QVERIFY(waitPastPostedEvents());
        const qint64 ran = clock.elapsed();
        const int meters = int(reader.readings(QStringLiteral("meters")).size()) - metersBefore;
        const int slows = int(reader.readings(QStringLiteral("slows")).size()) - slowsBefore;
        const QString counts = QStringLiteral("%1 meters and %2 slows in %3 ms of the stream's loop")
                                   .arg(meters)
                                   .arg(slows)
                                   .arg(ran);
        qDebug().noquote() << counts;
        // A coarse timer may run 5 % slow: a fifth less is allowed, a third is not.
        QVERIFY2(meters >= ran / metersMs * 4 / 5, qPrintable(counts));
        // At 200 ms, slows come about a quarter as often as meters at 50 ms, so there must be at
        // least one and fewer than meters.
        QVERIFY2(slows >= 1 && meters > slows, qPrintable(counts));

        const QJsonObject frame = reader.readings(QStringLiteral("meters")).last();
        // Each meters frame carries four source_selection and four output_process entries; each
        // slows frame carries two ampli entries.
        QCOMPARE(frame.value(QStringLiteral("source_selection")).toArray().size(), 4);
        QCOMPARE(frame.value(QStringLiteral("output_process")).toArray().size(), 4);
        const QJsonObject slowsFrame = reader.readings(QStringLiteral("slows")).last();
        QCOMPARE(slowsFrame.value(QStringLiteral("ampli")).toArray().size(), 2);
        QVERIFY(slowsFrame.value(QStringLiteral("ext_state"))
                    .toObject()
                    .contains(QStringLiteral("output_channels")));

        // A ping from the peer is answered.
        reader.socket.sendTextMessage(QStringLiteral("2"));
        // "3" is the engine.io pong sent back for the ping "2".
        QTRY_VERIFY_WITH_TIMEOUT(reader.texts.contains(QStringLiteral("3")), patience());
    }

    void levelsStopResumeCloseAndDrop()
    {
        SimAmplifierStream stream;
        QVERIFY(stream.listen(QHostAddress::LocalHost));
        stream.setMetersInterval(30);
        StreamReader reader(stream.port());
        // Retries until the server has registered the connection, so the level setters below reach
        // a counted client.
        QTRY_COMPARE_WITH_TIMEOUT(stream.clientCount(), 1, patience());

        stream.setOutputLevel(1, 10.0);
        stream.setInputLevel(2, 4.0);
        // Frames sent before the setters still carry old values, so this retries until the last
        // frame shows 10.0 on output channel 1.
        QTRY_VERIFY_WITH_TIMEOUT(!reader.readings(QStringLiteral("meters")).isEmpty() &&
                                     firstOutputLevel(reader.readings(QStringLiteral("meters")).last(), 1) ==
                                         10.0,
                                 patience());
        const QJsonObject source = reader.readings(QStringLiteral("meters"))
                                       .last()
                                       .value(QStringLiteral("source_selection"))
                                       .toArray()
                                       .at(2)
                                       .toObject();
        // The input level set for channel 2 appears as both peaks of source_selection entry 2.
        QCOMPARE(source.value(QStringLiteral("meter_peak_0")).toDouble(), 4.0);
        QCOMPARE(source.value(QStringLiteral("meter_peak_1")).toDouble(), 4.0);

        // Stopped: the stream stays, the frames stop. The answer to a ping
        // comes after every frame sent before it.
        const auto frames = [&reader]() { return int(reader.texts.size() - reader.texts.count("3")); };
        // Sends a ping and waits for one more pong than before; because the pong follows every
        // frame sent earlier, afterwards no earlier frame is still in flight.
        const auto pingAnswered = [&reader]() {
            const qsizetype answers = reader.texts.count("3");
            reader.socket.sendTextMessage(QStringLiteral("2"));
            return QTest::qWaitFor([&]() { return reader.texts.count("3") > answers; }, patience());
        };
        stream.setStreaming(false);
        QVERIFY(pingAnswered());
        // Snapshot taken after the first pong, so frames sent before the stop are already counted.
        const int stopped = frames();
        // Both frame timers keep running and have had their turn since.
        QVERIFY(waitPastTimersDueWithin(qMax(stream.metersInterval(), stream.slowsInterval())));
        QVERIFY(pingAnswered());
        QCOMPARE(frames(), stopped);
        QCOMPARE(stream.clientCount(), 1);
        stream.setStreaming(true);
        // After resuming, new frames push the count past the snapshot.
        QTRY_VERIFY_WITH_TIMEOUT(reader.texts.size() > stopped, patience());

        // A clean close carries code 1000.
        QSignalSpy closed(&reader.socket, &QWebSocket::disconnected);
        // closeClients performs the WebSocket closing handshake.
        stream.closeClients();
        QVERIFY(closed.wait(patience()));
        QCOMPARE(reader.socket.closeCode(), QWebSocketProtocol::CloseCodeNormal);

        // A drop ends the stream without a closing handshake.
        StreamReader second(stream.port());
        QTRY_COMPARE_WITH_TIMEOUT(stream.clientCount(), 1, patience());
        QSignalSpy dropped(&second.socket, &QWebSocket::disconnected);
        // dropClients cuts the connection, so the client sees a disconnect without a close frame;
        // the server count then falls to 0.
        stream.dropClients();
        QVERIFY(dropped.wait(patience()));
        QTRY_COMPARE_WITH_TIMEOUT(stream.clientCount(), 0, patience());
    }

    void otherPathsAreRefused()
    {
        SimAmplifierStream stream;
        QVERIFY(stream.listen(QHostAddress::LocalHost));
        StreamReader reader(stream.port(), QStringLiteral("/other"));
        QSignalSpy closed(&reader.socket, &QWebSocket::disconnected);
        QVERIFY(closed.wait(patience()));
        // A path other than the socket.io one is closed with code 1008 and never counted as a
        // client.
        QCOMPARE(reader.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QCOMPARE(stream.clientCount(), 0);
    }

    void onlyLoopbackAddresses()
    {
        SimAmplifierStream stream;
        // listen returns false for a non-loopback address.
        QVERIFY(!stream.listen(QHostAddress(QHostAddress::AnyIPv4)));
    }

    // The amplifier's REST interface and its stream on one port: the stream
    // takes the WebSocket upgrades of the HTTP server.
    void sharesAPortWithAnHttpServer()
    {
        QHttpServer http;
        http.route(QStringLiteral("/am"), QHttpServerRequest::Method::Post, [](const QHttpServerRequest &) {
            return QJsonObject{{QStringLiteral("ok"), true}};
        });
        SimAmplifierStream stream;
        // listenWith serves through the HTTP server's port and returns it, or 0 on failure; port()
        // then reports the same value.
        const quint16 port = stream.listenWith(&http, QHostAddress::LocalHost);
        QVERIFY(port != 0);
        QCOMPARE(stream.port(), port);
        stream.setMetersInterval(30);

        StreamReader reader(port);
        QTRY_VERIFY_WITH_TIMEOUT(!reader.readings(QStringLiteral("meters")).isEmpty(), patience());
        // On the shared port the WebSocket still gets the engine.io open packet first.
        QVERIFY(reader.texts.first().startsWith(QLatin1String("0{")));

        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/am").arg(port)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // The plain POST goes to the HTTP route, not to the stream, on the same port.
        QNetworkReply *reply = manager.post(request, QByteArray("{}"));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(patience()));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("ok")).toBool(),
                 true);
        reply->deleteLater();
    }

    // The application's own stream client and meter feed read the frames.
    void theMeterFeedReadsTheFrames()
    {
        SimAmplifierStream stream;
        QVERIFY(stream.listen(QHostAddress::LocalHost));
        stream.setMetersInterval(30);
        // The test expects output 40.0 to read as normalized 1.0 and input 4.0 as about 0.849 on
        // channel 0.
        stream.setOutputLevel(0, 40.0);
        stream.setInputLevel(0, 4.0);

        IWebSocketClient client;
        client.setPort(stream.port());
        VxqModelRepository repository;
        repository.connectWithWebsocketInstance(&client);
        QSignalSpy updates(&repository, &VxqModelRepository::audioModelUpdate);
        QSignalSpy disconnects(&repository, &VxqModelRepository::websocketDisconnect);
        client.open(QStringLiteral("127.0.0.1"));
        QVERIFY(updates.wait(patience()));
        // The newest emitted model reflects frames sent after both setters.
        const auto model = updates.last().at(0).value<VxqWebSocketModel>();
        QCOMPARE(model.normalizedOutputLevels.size(), 4);
        QCOMPARE(model.normalizedOutputLevels.at(0), 1.0);
        QVERIFY(std::abs(model.normalizedAnalogInputLevels.at(0) - 0.849) < 0.001);

        // Declares the two info lines the drop is expected to log; Qt Test suppresses them and
        // reports a failure if either is not logged.
        QTest::ignoreMessage(QtInfoMsg, "WebSocket Error: Abnormal disconnection");
        QTest::ignoreMessage(QtInfoMsg, "WebSocket Client Error: The remote host closed the connection");
        stream.dropClients();
        QVERIFY(disconnects.wait(patience()));
        // After the disconnect, the repository's last model no longer holds output levels.
        QVERIFY(repository.getLastModel().normalizedOutputLevels.isEmpty());
    }

    void programTakesAmplifierCommands()
    {
        const QString program = QStringLiteral(VANTOR_BINARY_DIR "/tools/devicesim/vantor-devicesim");
        QProcess sim;
        sim.start(program, {QStringLiteral("--tcp-port"), QStringLiteral("0"), QStringLiteral("--udp-port"),
                            QStringLiteral("0"), QStringLiteral("--amp-port"), QStringLiteral("0"),
                            QStringLiteral("--still"), QStringLiteral("--quiet")});
        QVERIFY2(sim.waitForStarted(5000), qPrintable(sim.errorString()));
        QByteArray out;
        // As in the REST test, output is accumulated until the ready line, then the amp port is
        // parsed from it.
        QTRY_VERIFY_WITH_TIMEOUT((out += sim.readAllStandardOutput()).contains("ready\n"), patience());
        const QRegularExpressionMatch port =
            QRegularExpression(QStringLiteral("amp 127\\.0\\.0\\.1:(\\d+)")).match(QString::fromUtf8(out));
        QVERIFY(port.hasMatch());

        StreamReader reader(quint16(port.captured(1).toUInt()));
        QTRY_VERIFY_WITH_TIMEOUT(reader.socket.state() == QAbstractSocket::ConnectedState, patience());
        // Two commands in one write; each answers with its own "ok" line, hence the endsWith
        // check.
        sim.write("amp out 2 12.5\namp rate 40 500\n");
        QTRY_VERIFY_WITH_TIMEOUT((out += sim.readAllStandardOutput()).endsWith("ok\nok\n"), patience());
        // Retries until a meters frame shows the level 12.5 set for output channel 2.
        QTRY_VERIFY_WITH_TIMEOUT(!reader.readings(QStringLiteral("meters")).isEmpty() &&
                                     firstOutputLevel(reader.readings(QStringLiteral("meters")).last(), 2) ==
                                         12.5,
                                 patience());

        sim.write("amp bogus\n");
        // An unknown amp subcommand is reported on standard output rather than ending the program.
        QTRY_VERIFY_WITH_TIMEOUT((out += sim.readAllStandardOutput()).contains("not an amplifier command"),
                                 patience());

        QSignalSpy dropped(&reader.socket, &QWebSocket::disconnected);
        // "amp drop" cuts the stream connection just as dropClients does.
        sim.write("amp drop\n");
        QVERIFY(dropped.wait(patience()));

        sim.write("quit\n");
        QVERIFY(sim.waitForFinished(5000));
        // A clean quit ends the program with exit code 0.
        QCOMPARE(sim.exitCode(), 0);
    }
};

VANTOR_TEST_MAIN(TestSimAmplifierStream)
#include "tst_SimAmplifierStream.moc"
