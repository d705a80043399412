/*
 * Tests IRestAPIClient, which posts a JSON document to a device and answers through a success or
 * an error callback while also emitting apiCallSuccess or apiCallFailed. Most tests run a
 * RestTestServer on a local port and point the client at it with setPort. Others use a bare
 * QTcpServer that stays silent or writes a reply by hand, to reach timeouts and the reply size
 * cap. Each request's callbacks share an Outcome through a shared_ptr; the tests wait until its
 * total reaches one, then check that no second answer follows. Warnings the client should log are
 * declared with QTest::ignoreMessage before the request.
 */
#include "ClosedPort.h"
#include "Interface/IRestAPIClient.h"
#include "MessageLog.h"
#include "Patience.h"
#include "RestTestServer.h"
#include "TestEnvironment.h"
#include "Utilities/USettings.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {
// What one request's callbacks saw.
struct Outcome
{
    // These count the calls to each callback. Every test expects their sum to be exactly one per
    // request.
    int successes = 0;
    int errors = 0;
    QJsonDocument answer;
    QString error;
    int total() const { return successes + errors; }
};

// Both lambdas hold their own copy of the shared_ptr, so the Outcome lives as long as the client
// keeps a callback, even after the test's own pointer is gone.
void post(IRestAPIClient &client, const QString &address, const QJsonDocument &request,
          const std::shared_ptr<Outcome> &outcome)
{
    client.postJson(
        address, request,
        [outcome](QJsonDocument answer) {
            ++outcome->successes;
            outcome->answer = answer;
        },
        [outcome](QString error) {
            ++outcome->errors;
            outcome->error = error;
        });
}

// No request of the client is left in flight, and every answer it queued has
// been delivered: nothing more can reach its callbacks.
bool settled(IRestAPIClient &client)
{
    // Delivers posted events first, so answers the client has queued reach the callbacks. It then
    // checks that the client has no QNetworkReply child left.
    QCoreApplication::sendPostedEvents();
    return client.findChildren<QNetworkReply *>().isEmpty();
}

QJsonDocument sampleRequest()
{
    // A nested object with an array, reused so the body the server received can be compared byte
    // for byte.
    return QJsonDocument(
        QJsonObject{{"clientId", "VNZ-Test"},
                    {"payload", QJsonObject{{"type", "ACTION"}, {"values", QJsonArray{1, 2}}}}});
}

} // namespace

class TestIRestAPIClient : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Removes the stored account after each test so the next one starts with none stored.
        USettings::remove(USettings::Store::Proxy, USettings::KeyVxqRestUser);
        USettings::remove(USettings::Store::Proxy, USettings::KeyVxqRestPassword);
    }

    void postsIndentedJsonWithBasicAuthorization_data()
    {
        QTest::addColumn<QString>("storedUser");
        QTest::addColumn<QString>("storedPassword");
        QTest::addColumn<QByteArray>("expectedCredential");
        // With nothing stored, the client falls back to a built-in account. A stored password may
        // itself contain ':' and is sent unchanged after the first one.
        QTest::newRow("factory account") << QString() << QString() << QByteArray("kelvinmax:kelvinmax");
        QTest::newRow("stored account") << "installer"
                                        << "s3cret:x" << QByteArray("installer:s3cret:x");
    }

    void postsIndentedJsonWithBasicAuthorization()
    {
        QFETCH(QString, storedUser);
        QFETCH(QString, storedPassword);
        QFETCH(QByteArray, expectedCredential);
        // An empty user leaves the settings untouched, which the first row relies on.
        if (!storedUser.isEmpty()) {
            USettings::setValue(USettings::Store::Proxy, USettings::KeyVxqRestUser, storedUser);
            USettings::setValue(USettings::Store::Proxy, USettings::KeyVxqRestPassword, storedPassword);
        }

        RestTestServer server;
        const QJsonObject answer{{"clientId", "VNZ-Test"}, {"ok", true}};
        server.setResponder([answer](const QHttpServerRequest &) { return QHttpServerResponse(answer); });
        IRestAPIClient client;
        client.setPort(server.port());
        QSignalSpy successes(&client, &IRestAPIClient::apiCallSuccess);
        auto outcome = std::make_shared<Outcome>();
        post(client, "127.0.0.1", sampleRequest(), outcome);

        QTRY_COMPARE_WITH_TIMEOUT(outcome->total(), 1, patience());
        QCOMPARE(outcome->successes, 1);
        QCOMPARE(outcome->answer.object(), answer);
        QCOMPARE(successes.count(), 1);

        QCOMPARE(server.requests().size(), 1);
        const RestTestServer::Request &request = server.requests().first();
        // RestTestServer reports the method as "Post" and header names in lower case.
        QCOMPARE(request.method, QByteArray("Post"));
        QCOMPARE(request.path, QString("/am"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        // The header is "Basic " followed by the base64 of "user:password".
        QCOMPARE(request.headers.value("authorization"), "Basic " + expectedCredential.toBase64());
        // The body is the indented form of the document, not the compact one.
        QCOMPARE(request.body, sampleRequest().toJson(QJsonDocument::Indented));
    }

    // Every failure reaches the error callback exactly once, never the success
    // callback, and the signal carries the same text.
    void failuresAnswerOnceThroughTheErrorCallback_data()
    {
        // Columns: the status and body the server answers with, the start of the expected error
        // text, and the logged warning as a pattern.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expectedPrefix");
        QTest::addColumn<QString>("warning"); // what the client logs, a regular expression
        const QString network = "IDS_NETWORK_ERROR";
        const QString parsing = "IDS_JSON_PARSING_ERROR_RECEIVED";
        const QString networkWarning = "^API Error Response: IDS_NETWORK_ERROR: ";
        const QString parsingWarning = "^Invalid JSON Response from VXQ API: ";
        // HTTP failures all map to the network-error key; the rest of the text is the network
        // layer's reason.
        QTest::newRow("rejected authorization")
            << 401 << QByteArray("{}") << network << networkWarning + "Host requires authentication$";
        QTest::newRow("server error")
            << 500 << QByteArray("{}") << network
            << networkWarning + "Error transferring http://127\\.0\\.0\\.1:\\d+/am - "
                                "server replied: Internal Server Error$";
        // The server redirects to another path on itself, so a followed redirect would show up as
        // a second request.
        QTest::newRow("redirect is not followed")
            << 301 << QByteArray("{}") << network << networkWarning + "Unexpected HTTP status 301\\.$";
        // A 200 whose body is not a JSON object is a parse error. The warning quotes the body,
        // with regular-expression characters escaped.
        QTest::newRow("array") << 200 << QByteArray("[1, 2]") << parsing << parsingWarning + "\\[1, 2\\]$";
        QTest::newRow("empty body") << 200 << QByteArray() << parsing << parsingWarning + "$";
        QTest::newRow("garbage") << 200 << QByteArray("{\"clientId\": \"VNZ-") << parsing
                                 << parsingWarning + "\\{\"clientId\": \"VNZ-$";
        QTest::newRow("bare number") << 200 << QByteArray("42") << parsing << parsingWarning + "42$";
    }

    void failuresAnswerOnceThroughTheErrorCallback()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expectedPrefix);
        QFETCH(QString, warning);
        // The test fails if this warning is never logged, so the pattern also checks the log text.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));

        RestTestServer server;
        const quint16 port = server.port();
        // The port is captured so the redirect's Location points back at this same server.
        server.setResponder([status, body, port](const QHttpServerRequest &) {
            QHttpServerResponse response("application/json", body, QHttpServerResponse::StatusCode(status));
            if (status == 301)
                response.setHeader("Location",
                                   QByteArray("http://127.0.0.1:") + QByteArray::number(port) + "/moved");
            return response;
        });
        IRestAPIClient client;
        client.setPort(port);
        QSignalSpy failures(&client, &IRestAPIClient::apiCallFailed);
        auto outcome = std::make_shared<Outcome>();
        post(client, "127.0.0.1", sampleRequest(), outcome);

        QTRY_COMPARE_WITH_TIMEOUT(outcome->total(), 1, patience());
        QCOMPARE(outcome->errors, 1);
        QVERIFY2(outcome->error.startsWith(expectedPrefix), qPrintable(outcome->error));
        QCOMPARE(failures.count(), 1);
        QCOMPARE(failures.first().first().toString(), outcome->error);
        // Once no request is in flight and the event queue is drained, the total must still be
        // one: no late second answer.
        QTRY_VERIFY_WITH_TIMEOUT(settled(client), patience());
        QCOMPARE(outcome->total(), 1);
        QCOMPARE(server.requests().size(), 1); // the redirect was not followed
    }

    // The failure text is the key, a separator and the reason; the log says
    // the same, as information (a refusing device is a normal event).
    void refusedConnectionIsANetworkError()
    {
        IRestAPIClient client;
        // The expected reason, Connection refused, shows that nothing accepts connections on the
        // port closedPort() returns.
        client.setPort(closedPort());
        auto outcome = std::make_shared<Outcome>();
        // This is logged at information level, unlike the HTTP failures above, which log warnings.
        QTest::ignoreMessage(QtInfoMsg, "API Error Response: IDS_NETWORK_ERROR: Connection refused");
        post(client, "127.0.0.1", sampleRequest(), outcome);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->total(), 1, patience());
        QCOMPARE(outcome->errors, 1);
        QCOMPARE(outcome->error, QString("IDS_NETWORK_ERROR: Connection refused"));
    }

    // The time limit times the device, not the client's thread: a request
    // made just before the thread was held up for longer than the limit (a
    // long layout, a loaded machine) is sent once the thread runs again and
    // gets the whole limit for its answer.
    void requestMadeBeforeTheThreadWasBusyGetsItsWholeTime()
    {
        RestTestServer server;
        const QJsonObject answer{{"clientId", "VNZ-Test"}, {"ok", true}};
        server.setResponder([answer](const QHttpServerRequest &) { return QHttpServerResponse(answer); });
        IRestAPIClient client;
        client.setPort(server.port());
        // With a 1000 ms limit, the loop below holds the thread for 1500 ms, half as long again as
        // the limit.
        client.setTimeout(1000);
        auto outcome = std::make_shared<Outcome>();
        post(client, "127.0.0.1", sampleRequest(), outcome);
        QElapsedTimer busy;
        busy.start();
        // msleep keeps the event loop from running, so nothing is sent until QTRY runs events
        // again.
        while (busy.elapsed() < client.timeout() * 3 / 2)
            QThread::msleep(10);
        // A timer counted from postJson would have expired by now, yet the test expects a success
        // with empty error text.
        QTRY_COMPARE_WITH_TIMEOUT(outcome->total(), 1, patience());
        QCOMPARE(outcome->error, QString());
        QCOMPARE(outcome->successes, 1);
        QCOMPARE(outcome->answer.object(), answer);
        QCOMPARE(server.requests().size(), 1);
    }

    // A device that accepts the connection and never answers.
    void silentDeviceTimesOut()
    {
        // Accepts connections but never writes, so the client can only end the request through its
        // own limit.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress(QHostAddress::LocalHost), 0));
        QList<QTcpSocket *> accepted;
        // Accepted sockets are kept only so the test can count them; they are never read or
        // written.
        connect(&silent, &QTcpServer::newConnection, this,
                [&]() { accepted.append(silent.nextPendingConnection()); });

        IRestAPIClient client;
        client.setPort(silent.serverPort());
        // The limit is 300 ms; the check below accepts 250 ms to allow for timer slack.
        client.setTimeout(300);
        auto outcome = std::make_shared<Outcome>();
        QElapsedTimer clock;
        clock.start();
        QTest::ignoreMessage(QtInfoMsg, "API Error Response: IDS_NETWORK_ERROR: Request timed out.");
        post(client, "127.0.0.1", sampleRequest(), outcome);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->total(), 1, patience());
        QVERIFY(clock.elapsed() >= 250);
        QCOMPARE(outcome->errors, 1);
        QVERIFY(outcome->error.startsWith("IDS_NETWORK_ERROR"));
        QCOMPARE(accepted.size(), 1);
        // After the timeout, no reply is left and no second answer arrives.
        QTRY_VERIFY_WITH_TIMEOUT(settled(client), patience());
        QCOMPARE(outcome->total(), 1);
    }

    // An answer larger than the cap is cut off while it arrives and fails the
    // request; one at the cap is read.
    void replySizeIsCapped_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        // MaxReplyBytes itself is accepted; one byte more is refused.
        QTest::newRow("at the cap") << IRestAPIClient::MaxReplyBytes << true;
        QTest::newRow("one byte over") << IRestAPIClient::MaxReplyBytes + 1 << false;
        QTest::newRow("four times the cap") << 4 * IRestAPIClient::MaxReplyBytes << false;
    }

    void replySizeIsCapped()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        // A JSON object of exactly that many bytes.
        const QByteArray head = "{\"pad\":\"";
        const QByteArray tail = "\"}";
        const QByteArray body = head + QByteArray(int(size - head.size() - tail.size()), 'x') + tail;
        QCOMPARE(qint64(body.size()), size);
        RestTestServer server;
        server.setResponder([body](const QHttpServerRequest &) {
            return QHttpServerResponse("application/json", body, QHttpServerResponse::StatusCode::Ok);
        });
        IRestAPIClient client;
        client.setPort(server.port());
        // A long limit, so an oversized reply fails on its size and not on time.
        client.setTimeout(patience(30000));
        if (!accepted)
            QTest::ignoreMessage(QtWarningMsg, "API Error Response: IDS_NETWORK_ERROR: Reply too large.");
        auto outcome = std::make_shared<Outcome>();
        post(client, "127.0.0.1", sampleRequest(), outcome);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->total(), 1, patience());
        if (accepted) {
            QCOMPARE(outcome->successes, 1);
            // The parsed pad string is the body less its 10 framing bytes.
            QCOMPARE(outcome->answer.object().value("pad").toString().size(), body.size() - 10);
        } else {
            QCOMPARE(outcome->errors, 1);
            QCOMPARE(outcome->error, QStringLiteral("IDS_NETWORK_ERROR: Reply too large."));
        }
    }

    // An answer that grows past the cap is cut off while it arrives: the device
    // sees the connection closed before it has sent the whole body, instead of
    // the client reading it all and only then refusing it. The reply reports
    // progress at most every 100 ms, and only as data comes in, so the device
    // sends one byte more than the cap at once and then trickles the rest, a
    // piece per tick, for at least two seconds (a busy machine only stretches
    // that): the client sees more data long after its last report.
    void replyGrowingPastTheCapIsCutOffWhileItArrives()
    {
        // Trickle timing: one 1024-byte piece every 5 ms.
        constexpr int TickMs = 5;
        const QByteArray piece(1024, 'x');
        const qint64 burst = IRestAPIClient::MaxReplyBytes + 1;
        // The burst plus enough pieces to last patience(2000) ms at one piece per tick. With 2000
        // ms that is 400 pieces, 409600 bytes past the burst.
        const qint64 bodySize = burst + qint64(patience(2000) / TickMs) * piece.size();
        // Content-Length announces the whole body, so after the burst the client still expects
        // more.
        const QByteArray header = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(bodySize) + "\r\n\r\n";
        // Declared before the server: its sockets report their end to these
        // as it deletes them.
        QByteArray request;
        QPointer<QTcpSocket> socket;
        qint64 bodyQueued = 0;
        // Starts at minus the header length so that, once the header has left the socket, it
        // counts body bytes only.
        qint64 bodySent = -header.size(); // bytes that left the socket
        bool wholeBodySent = false;
        bool closedEarly = false;
        QTimer trickle;
        trickle.setInterval(TickMs);
        // Each tick queues one piece, the last one cut to what remains. The timer stops once the
        // whole body is queued or the socket is gone.
        connect(&trickle, &QTimer::timeout, this, [&]() {
            if (!socket || bodyQueued == bodySize) {
                trickle.stop();
                return;
            }
            bodyQueued += socket->write(piece.left(int(qMin(qint64(piece.size()), bodySize - bodyQueued))));
        });
        QTcpServer device;
        QVERIFY(device.listen(QHostAddress(QHostAddress::LocalHost), 0));
        connect(&device, &QTcpServer::newConnection, this, [&]() {
            socket = device.nextPendingConnection();
            connect(socket, &QTcpSocket::disconnected, this, [&]() {
                // A disconnect before the last body byte has left the socket means the client
                // closed the connection early.
                closedEarly = !wholeBodySent;
                trickle.stop();
            });
            connect(socket, &QTcpSocket::bytesWritten, this, [&](qint64 written) {
                bodySent += written;
                wholeBodySent = bodySent == bodySize;
                // The trickle starts only once the header and burst have fully left, so the client
                // has already passed the cap when pieces begin.
                if (bodySent == burst && !trickle.isActive())
                    trickle.start();
            });
            // The answer starts once the whole request is in.
            connect(socket, &QTcpSocket::readyRead, this, [&]() {
                request += socket->readAll();
                const qsizetype headerEnd = request.indexOf("\r\n\r\n");
                const QRegularExpressionMatch length =
                    QRegularExpression("content-length: *(\\d+)", QRegularExpression::CaseInsensitiveOption)
                        .match(QString::fromLatin1(request.left(headerEnd)));
                // The device answers once, and only after the headers end and the whole request
                // body given by Content-Length has arrived; the +4 skips the blank line.
                if (bodyQueued > 0 || headerEnd < 0 || !length.hasMatch() ||
                    request.size() < headerEnd + 4 + length.captured(1).toLongLong())
                    return;
                socket->write(header);
                // bodyQueued counts only the burst, since the header is not body.
                bodyQueued = socket->write(QByteArray(int(burst), 'x'));
            });
        });

        IRestAPIClient client;
        client.setPort(device.serverPort());
        client.setTimeout(patience(30000));
        QTest::ignoreMessage(QtWarningMsg, "API Error Response: IDS_NETWORK_ERROR: Reply too large.");
        auto outcome = std::make_shared<Outcome>();
        post(client, "127.0.0.1", sampleRequest(), outcome);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->total(), 1, patience());
        // Either the client closed early or the device sent everything; only the first passes.
        QTRY_VERIFY_WITH_TIMEOUT(closedEarly || wholeBodySent, patience());
        QVERIFY2(closedEarly,
                 qPrintable(QStringLiteral("%1 of %2 body bytes sent before the connection closed")
                                .arg(bodySent)
                                .arg(bodySize)));
    }

    // Overlapping requests: the failure of one must not swallow the answer of another.
    void overlappingRequestsAreEachAnsweredOnce()
    {
        RestTestServer server;
        // Requests whose body contains "fail" get 401; all others get a JSON object.
        server.setResponder([](const QHttpServerRequest &request) {
            if (request.body().contains("fail"))
                return QHttpServerResponse(QHttpServerResponse::StatusCode::Unauthorized);
            return QHttpServerResponse(QJsonObject{{"ok", true}});
        });
        IRestAPIClient client;
        client.setPort(server.port());
        QList<std::shared_ptr<Outcome>> outcomes;
        // Four requests are in flight together, with failures at even positions; each failure
        // expects its own warning.
        for (const char *kind : {"fail", "good", "fail", "good"}) {
            if (qstrcmp(kind, "fail") == 0)
                QTest::ignoreMessage(QtWarningMsg,
                                     "API Error Response: IDS_NETWORK_ERROR: Host requires authentication");
            outcomes.append(std::make_shared<Outcome>());
            post(client, "127.0.0.1", QJsonDocument(QJsonObject{{"kind", kind}}), outcomes.last());
        }
        for (int i = 0; i < outcomes.size(); ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(outcomes[i]->total(), 1, patience());
            // Each request gets exactly its own answer: an error for an even index, a success for
            // an odd one.
            QCOMPARE(outcomes[i]->errors, i % 2 == 0 ? 1 : 0);
        }
    }

    // The URL is built from an address, never pasted together from text.
    void refusesAddressesThatAreNoHost_data()
    {
        // Each value holds something besides a bare IP address or host name: a port, path, user,
        // leading dash, blank, query or line break.
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "";
        QTest::newRow("with port") << "127.0.0.1:8080";
        QTest::newRow("with path") << "127.0.0.1/evil";
        QTest::newRow("with user") << "user@127.0.0.1";
        QTest::newRow("option-like") << "-127.0.0.1";
        QTest::newRow("blank inside") << "127.0.0 .1";
        QTest::newRow("query") << "127.0.0.1?x=1";
        QTest::newRow("line break") << "127.0.0.1\r\nX-Evil: 1";
    }

    void refusesAddressesThatAreNoHost()
    {
        QFETCH(QString, address);
        RestTestServer server;
        IRestAPIClient client;
        client.setPort(server.port());
        auto outcome = std::make_shared<Outcome>();
        QTest::ignoreMessage(QtWarningMsg,
                             "Refusing a REST request to an address that is neither an IP address "
                             "nor a host name.");
        post(client, address, sampleRequest(), outcome);
        // The refusal is delivered later from the event loop, never inside postJson.
        QCOMPARE(outcome->total(), 0); // answered later, never inside the call
        QTRY_COMPARE_WITH_TIMEOUT(outcome->total(), 1, patience());
        QCOMPARE(outcome->errors, 1);
        QVERIFY(outcome->error.startsWith("IDS_NETWORK_ERROR"));
        // No wait is needed, because no reply object was ever created.
        QVERIFY(settled(client)); // no request was ever made
        QCOMPARE(server.requests().size(), 0);
    }

    void credentialIsNeverLogged()
    {
        USettings::setValue(USettings::Store::Proxy, USettings::KeyVxqRestPassword, "Pa55word");
        // mid(6) drops the "Basic " prefix, leaving the encoded credential to search the log for.
        const QString encoded = QString::fromLatin1(IRestAPIClient::authorizationHeader().mid(6));
        RestTestServer server;
        server.setResponder([](const QHttpServerRequest &request) {
            if (request.body().contains("reject"))
                return QHttpServerResponse(QHttpServerResponse::StatusCode::Unauthorized);
            // Any body without "reject" gets a 200 that is not JSON, which reaches the parse-error
            // log path.
            return QHttpServerResponse("text/plain", QByteArray("not json"),
                                       QHttpServerResponse::StatusCode::Ok);
        });
        // The log collects the messages logged while it exists; both log paths must appear in it
        // before the password check means anything.
        MessageLog log;
        IRestAPIClient client;
        client.setPort(server.port());
        QList<std::shared_ptr<Outcome>> outcomes;
        // One request for each failure path: rejected authorization and an unparsable body.
        for (const char *kind : {"reject", "garbage"}) {
            outcomes.append(std::make_shared<Outcome>());
            post(client, "127.0.0.1", QJsonDocument(QJsonObject{{"kind", kind}}), outcomes.last());
        }
        for (const auto &outcome : outcomes)
            QTRY_COMPARE_WITH_TIMEOUT(outcome->total(), 1, patience());
        QVERIFY(log.contains("Invalid JSON Response from VXQ API: "));
        QVERIFY(log.contains("API Error Response: "));
        for (const QString &message : log.messages()) {
            QVERIFY2(!message.contains("Pa55word"), qPrintable(message));
            QVERIFY2(!message.contains(encoded), qPrintable(message));
        }
    }

    void destroyingTheClientDropsPendingAnswers()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress(QHostAddress::LocalHost), 0));
        auto outcome = std::make_shared<Outcome>();
        {
            IRestAPIClient client;
            client.setPort(silent.serverPort());
            post(client, "127.0.0.1", sampleRequest(), outcome);
            // Waits until the connection reaches the server, so the request is really in flight
            // when the client goes.
            QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), patience());
        }
        // Gone with the client: its requests, and the answers it had queued.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(outcome->total(), 0);
    }
};

VANTOR_TEST_MAIN(TestIRestAPIClient)
#include "tst_IRestAPIClient.moc"
