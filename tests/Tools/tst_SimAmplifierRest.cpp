/*
 * Tests the simulated amplifier's REST endpoint. Three tests install SimAmplifierRest on a
 * QHttpServer that listens on a free loopback port. They post READ requests either through the
 * application's IRestAPIClient, which carries its stored account, or through a bare
 * QNetworkAccessManager, which does not. readRequest builds the envelope of a clientId plus an
 * ACTION/READ payload listing path ids, and post blocks until either callback sets its done flag.
 * The last test starts the devicesim program with port 0 for every socket, takes the amplifier
 * port from its standard output once "ready" appears, queries it, and ends it with "quit" on
 * standard input.
 */
#include "Interface/IRestAPIClient.h"
#include "Patience.h"
#include "SimAmplifierRest.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QHttpServer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {
// Each path becomes one {"id": path} entry in the order given; an empty list gives an empty values
// array, as the 401 test sends.
QJsonDocument readRequest(const QString &clientId, const QStringList &paths)
{
    QJsonArray values;
    for (const QString &path : paths)
        values.append(QJsonObject{{"id", path}});
    return QJsonDocument(
        QJsonObject{{"clientId", clientId},
                    {"payload", QJsonObject{{"type", "ACTION"},
                                            {"action", QJsonObject{{"type", "READ"}, {"values", values}}}}}});
}

// Posts through the application's REST client (its stored account) and
// waits for the answer.
bool post(quint16 port, const QJsonDocument &request, QJsonObject *answer, QString *error)
{
    IRestAPIClient client;
    client.setPort(port);
    bool done = false;
    client.postJson(
        "127.0.0.1", request,
        [&](QJsonDocument reply) {
            *answer = reply.object();
            done = true;
        },
        [&](QString text) {
            *error = text;
            done = true;
        });
    // True once either callback has fired within patience(); false means the wait timed out, and
    // answer and error are then left as the caller passed them.
    return QTest::qWaitFor([&]() { return done; }, patience());
}
} // namespace

class TestSimAmplifierRest : public QObject
{
    Q_OBJECT

private slots:
    // The application's account passes; the paths asked for are answered
    // in order, unknown ones left out, settable values read back.
    void answersReadRequestsOfTheAccount()
    {
        QHttpServer server;
        SimAmplifierRest rest;
        rest.install(&server);
        // Port 0 lets the system pick a free port; listen returns 0 when it cannot bind, which the
        // next check turns into a failure.
        const quint16 port = server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QVERIFY(port != 0);
        // These two setters give the reads known answers: strategy 1's Enable reads back false,
        // and RoutingChannel-3/Src-2 reads back 6.
        rest.setBackupStrategy(1, false, false, false);
        rest.setPrioritySource(3, 2, 6);

        const QString live = "/Device/Audio/Presets/Live";
        const QStringList paths{live + "/SourceSelection/BackupStrategy/BackupStrategy-1/Enable/Value",
                                "/Device/Unknown/Value",
                                live + "/SourceSelection/RoutingChannel-3/Src-2/Value",
                                live + "/InputMatrix/Channels/Channel-2/Mute-2/Value"};
        QJsonObject answer;
        QString error;
        QVERIFY(post(port, readRequest("VNZ-Test", paths), &answer, &error));
        QCOMPARE(error, QString());
        QCOMPARE(answer.value("clientId").toString(), QString("VNZ-Test"));
        const QJsonArray values =
            answer.value("payload").toObject().value("action").toObject().value("values").toArray();
        // Four paths were asked for and the unknown one is dropped, so indexes shift: values[1]
        // answers the third path and values[2] answers the fourth.
        QCOMPARE(values.size(), 3);
        QCOMPARE(values[0].toObject().value("id").toString(), paths[0]);
        QCOMPARE(values[0].toObject().value("data").toObject().value("boolValue"), QJsonValue(false));
        QCOMPARE(values[1].toObject().value("data").toObject().value("intValue").toInt(), 6);
        QCOMPARE(values[2].toObject().value("data").toObject().value("boolValue"), QJsonValue(false));
        // The server keeps the clientId of each request it accepted.
        QCOMPARE(rest.clientIds(), QStringList{"VNZ-Test"});
    }

    // Held answers stay unwritten until let go; then each comes, unchanged.
    void heldAnswersComeWhenLetGo()
    {
        QHttpServer server;
        SimAmplifierRest rest;
        rest.install(&server);
        const quint16 port = server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QVERIFY(port != 0);
        rest.setHoldingAnswers(true);
        IRestAPIClient client;
        client.setPort(port);
        QJsonObject answer;
        QString error;
        bool done = false;
        client.postJson(
            "127.0.0.1", readRequest("VNZ-Held", {"/Device/Unknown/Value"}),
            [&](QJsonDocument reply) {
                answer = reply.object();
                done = true;
            },
            [&](QString text) {
                error = text;
                done = true;
            });
        // Retries until the server has parked the request, so done must still be false here.
        QTRY_COMPARE_WITH_TIMEOUT(rest.heldAnswerCount(), 1, patience());
        QVERIFY(!done);
        rest.setHoldingAnswers(false);
        // Letting go writes the held answers at once, so the count drops to 0 without waiting; the
        // reply itself still needs the event loop to arrive.
        QCOMPARE(rest.heldAnswerCount(), 0);
        QVERIFY(QTest::qWaitFor([&]() { return done; }, patience()));
        QCOMPARE(error, QString());
        QCOMPARE(answer.value("clientId").toString(), QString("VNZ-Held"));
    }

    // Without the account's credential the amplifier answers 401.
    void refusesRequestsWithoutTheAccount()
    {
        QHttpServer server;
        SimAmplifierRest rest;
        rest.install(&server);
        const quint16 port = server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy::NoProxy);
        // A plain request with no account credential; the proxy is disabled so the post goes
        // straight to the loopback server.
        QNetworkRequest request(QUrl(QString("http://127.0.0.1:%1/am").arg(port)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = manager.post(request, readRequest("VNZ-Test", {}).toJson());
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(patience()));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        reply->deleteLater();
    }

    // The program serves the amplifier when asked for a port.
    void programServesTheAmplifier()
    {
        const QString program = QStringLiteral(VANTOR_BINARY_DIR "/tools/devicesim/vantor-devicesim");
        QProcess sim;
        sim.start(program, {"--tcp-port", "0", "--udp-port", "0", "--amp-port", "0", "--quiet"});
        QVERIFY2(sim.waitForStarted(5000), qPrintable(sim.errorString()));
        QByteArray out;
        // Output arrives in chunks, so it is accumulated until the ready line appears; the amp
        // address is parsed from the whole buffer.
        QTRY_VERIFY_WITH_TIMEOUT((out += sim.readAllStandardOutput()).contains("ready\n"), patience());
        const QRegularExpressionMatch port =
            QRegularExpression("amp 127\\.0\\.0\\.1:(\\d+)").match(QString::fromUtf8(out));
        QVERIFY2(port.hasMatch(), out.constData());

        QJsonObject answer;
        QString error;
        const QString path =
            "/Device/Audio/Presets/Live/SourceSelection/BackupStrategy/BackupStrategy-2/Enable/Value";
        QVERIFY(
            post(quint16(port.captured(1).toUInt()), readRequest("VNZ-Program", {path}), &answer, &error));
        QCOMPARE(error, QString());
        QCOMPARE(answer.value("clientId").toString(), QString("VNZ-Program"));

        // The program reads its commands from standard input, and "quit" ends it so
        // waitForFinished can return.
        sim.write("quit\n");
        QVERIFY(sim.waitForFinished(5000));
    }
};

VANTOR_TEST_MAIN(TestSimAmplifierRest)
#include "tst_SimAmplifierRest.moc"
