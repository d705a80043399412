/*
 * Tests IWebSocketClient against a WebSocketTestServer on loopback. It checks the URL that open
 * builds (ws scheme, host, optional port, /socket.io path) and that text frames reach the first
 * and second success callbacks in order. Each end of the stream must be reported once through
 * websocketDisconnected, and abnormal ends must also reach both error callbacks. Other tests cover
 * refusal of host texts that carry more than a host, restart, the message size limit and the
 * close-code texts. Several tests call waitPastPostedEvents before counting signals a second time,
 * so anything the socket posted has been delivered first.
 */
#include "AllowedWarnings.h"
#include "ClosedPort.h"
#include "EventMarkers.h"
#include "Interface/IWebSocketClient.h"
#include "MessageLog.h"
#include "Patience.h"
#include "TestEnvironment.h"
#include "WebSocketTestServer.h"

#include <QApplication>
#include <QTcpServer>
#include <QtTest>

class TestIWebSocketClient : public QObject
{
    Q_OBJECT

private:
    // Opens a client on the server and waits until the server holds the stream.
    static void connectTo(IWebSocketClient &client, WebSocketTestServer &server)
    {
        client.setPort(server.port());
        client.open("127.0.0.1");
        QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 1, patience());
    }

private slots:
    void opensTheSocketIoPath()
    {
        WebSocketTestServer server;
        IWebSocketClient client;
        QVERIFY(!client.getIsRunning());
        client.setPort(server.port());
        client.open("127.0.0.1");
        QVERIFY(client.getIsRunning()); // running from the request on
        // With a port set, the URL carries it together with the /socket.io path.
        QCOMPARE(client.getUrl(), QUrl(QString("ws://127.0.0.1:%1/socket.io").arg(server.port())));
        QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 1, patience());
        QCOMPARE(server.requestedPaths(), QStringList{"/socket.io"});
        QVERIFY(client.getIsRunning());
    }

    void defaultUrlHasNoPortOrQuery()
    {
        IWebSocketClient client;
        client.open("127.0.0.1");
        // With no port set, the URL has no port and no query.
        QCOMPARE(client.getUrl().toString(), QString("ws://127.0.0.1/socket.io"));
        client.close();
    }

    void messagesReachTheCallbacksInOrder_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("second");
        QTest::addColumn<QStringList>("expected");
        // Frames are passed on unchanged, framing prefixes included.
        const QStringList frames{"0{\"sid\":\"a\"}", "42[\"readings\",{\"payload\":{}}]", "2"};
        QStringList both;
        for (const QString &frame : frames)
            both << "1:" + frame << "2:" + frame;
        QStringList secondOnly;
        for (const QString &frame : frames)
            secondOnly << "2:" + frame;
        QTest::newRow("both") << true << true << both;
        QTest::newRow("second only") << false << true << secondOnly;
        QTest::newRow("none") << false << false << QStringList();
    }

    void messagesReachTheCallbacksInOrder()
    {
        QFETCH(bool, first);
        QFETCH(bool, second);
        QFETCH(QStringList, expected);
        WebSocketTestServer server;
        IWebSocketClient client;
        QStringList seen;
        if (first)
            client.setFirstSuccessCallBack([&seen](const QString &message) { seen << "1:" + message; });
        if (second)
            client.setSecondSuccessCallBack([&seen](const QString &message) { seen << "2:" + message; });
        connectTo(client, server);
        server.sendText("0{\"sid\":\"a\"}");
        server.sendText("42[\"readings\",{\"payload\":{}}]");
        server.sendText("2");
        // "end" marks the last frame, so waiting for it covers the earlier ones; it is removed
        // again before the comparison.
        server.sendText("end");
        // With no callbacks nothing can show the end marker, so the close that follows it is
        // waited for instead.
        if (expected.isEmpty()) {
            // The peer's close follows the texts on the same stream: once
            // its end is reported, every text has been handed on.
            QSignalSpy ended(&client, &IWebSocketClient::websocketDisconnected);
            server.closeClients();
            // The signal may already have fired before the spy waits, hence the count check first.
            QVERIFY(ended.count() == 1 || ended.wait(patience()));
            QVERIFY(seen.isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty() && seen.last().endsWith(":end"), patience());
        seen.removeIf([](const QString &entry) { return entry.endsWith(":end"); });
        QCOMPARE(seen, expected);
    }

    // Every end of the stream is reported once; a peer's abnormal closure also
    // reaches the error callbacks.
    void endOfStreamIsReportedOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("errorExpected");
        QTest::newRow("peer closes normally") << "normal" << false;
        QTest::newRow("peer closes with an error") << "error" << true;
        QTest::newRow("peer drops the connection") << "abort" << true;
        QTest::newRow("our own close") << "own" << false;
    }

    void endOfStreamIsReportedOnce()
    {
        QFETCH(QString, how);
        // A peer that ends the stream abnormally is logged as a socket error.
        AllowedWarnings allowed(QStringLiteral("^WebSocket (Client )?Error: "));
        QFETCH(bool, errorExpected);
        WebSocketTestServer server;
        IWebSocketClient client;
        QStringList errors;
        client.setFirstErrorCallBack([&errors](const QString &text) { errors << "1:" + text; });
        client.setSecondErrorCallBack([&errors](const QString &text) { errors << "2:" + text; });
        QSignalSpy ended(&client, &IWebSocketClient::websocketDisconnected);
        connectTo(client, server);

        // "normal" closes with code 1000, "error" with 1011, "abort" drops the connection without
        // a close frame, and "own" closes from the client side.
        if (how == "normal")
            server.closeClients(QWebSocketProtocol::CloseCodeNormal);
        else if (how == "error")
            server.closeClients(QWebSocketProtocol::CloseCodeBadOperation);
        else if (how == "abort")
            server.abortClients();
        else
            client.close();

        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, patience());
        QVERIFY(!client.getIsRunning());
        // Both ends are closed, and what the socket had posted has been
        // delivered.
        QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 0, patience());
        QVERIFY(waitPastPostedEvents());
        // A second count after the posted events rules out a late duplicate report.
        QCOMPARE(ended.count(), 1);
        if (!errorExpected) {
            QVERIFY(errors.isEmpty());
            return;
        }
        // One entry per error callback.
        QCOMPARE(errors.size(), 2);
        // The key, a separator, then the reason.
        QVERIFY2(errors[0].startsWith("1:IDS_NETWORK_ERROR: "), qPrintable(errors[0]));
        QVERIFY2(errors[1].startsWith("2:IDS_NETWORK_ERROR: "), qPrintable(errors[1]));
        if (how == "error")
            QVERIFY2(errors[0].contains("Bad operation 1011"), qPrintable(errors[0]));
    }

    void failedAttemptIsReportedAndClearsRunning()
    {
        // A refused connection logs both texts at info level.
        QTest::ignoreMessage(QtInfoMsg, "WebSocket Error: Abnormal disconnection");
        QTest::ignoreMessage(QtInfoMsg, "WebSocket Client Error: Connection refused");
        IWebSocketClient client;
        QSignalSpy ended(&client, &IWebSocketClient::websocketDisconnected);
        client.setPort(closedPort());
        client.open("127.0.0.1");
        // The client counts as running from the request on, even though this attempt will fail.
        QVERIFY(client.getIsRunning());
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, patience());
        QVERIFY(!client.getIsRunning());
        // The attempt has ended, and what the socket had posted has been
        // delivered.
        QVERIFY(waitPastPostedEvents());
        QCOMPARE(ended.count(), 1);
    }

    void restartReopensTheLastUrl()
    {
        WebSocketTestServer server;
        IWebSocketClient client;
        QStringList seen;
        client.setSecondSuccessCallBack([&seen](const QString &message) { seen << message; });
        connectTo(client, server);
        server.closeClients();
        QTRY_VERIFY_WITH_TIMEOUT(!client.getIsRunning(), patience());

        // restart reopens the URL stored by the earlier open, after the server's close cleared
        // running.
        client.restart();
        QVERIFY(client.getIsRunning());
        QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 1, patience());
        // Both connections requested the same path.
        QCOMPARE(server.requestedPaths(), (QStringList{"/socket.io", "/socket.io"}));
        server.sendText("after restart");
        QTRY_COMPARE_WITH_TIMEOUT(seen, QStringList{"after restart"},
                                  patience()); // callbacks survive reconnection
    }

    void refusesTextsThatAreNoHost_data()
    {
        QTest::addColumn<QString>("host");
        // Empty, port, path, user and option-like texts are each refused: nothing runs, the URL
        // stays empty, and "refusing" is logged.
        QTest::newRow("empty") << "";
        QTest::newRow("with port") << "127.0.0.1:81";
        QTest::newRow("with path") << "127.0.0.1/x";
        QTest::newRow("with user") << "a@127.0.0.1";
        QTest::newRow("option-like") << "-x";
    }

    void refusesTextsThatAreNoHost()
    {
        QFETCH(QString, host);
        WebSocketTestServer server;
        IWebSocketClient client;
        client.setPort(server.port());
        MessageLog log;
        client.open(host);
        QVERIFY(!client.getIsRunning());
        QVERIFY(client.getUrl().isEmpty());
        QVERIFY(log.contains("refusing"));
        client.restart(); // nothing stored to reopen
        QVERIFY(!client.getIsRunning());
        // A client that does open: the server sees its request after any the
        // refused one would have made.
        IWebSocketClient later;
        connectTo(later, server);
        QCOMPARE(server.requestedPaths().size(), 1);
    }

    void closeOnANeverOpenedClientOnlyClearsFlags()
    {
        IWebSocketClient client;
        QSignalSpy ended(&client, &IWebSocketClient::websocketDisconnected);
        // Closing a client that never opened clears its flags without emitting
        // websocketDisconnected.
        client.close();
        QVERIFY(!client.getIsRunning());
        // Nothing was open: no socket event is to come, and what was posted
        // has been delivered.
        QVERIFY(waitPastPostedEvents());
        QCOMPARE(ended.count(), 0);
    }

    void oversizedMessageIsRefused()
    {
        QTest::ignoreMessage(QtWarningMsg, "WebSocket Error: Too much data");
        QTest::ignoreMessage(QtWarningMsg, "WebSocket Client Error: Unknown error");
        WebSocketTestServer server;
        IWebSocketClient client;
        QStringList seen;
        client.setFirstSuccessCallBack([&seen](const QString &message) { seen << message.left(10); });
        QSignalSpy ended(&client, &IWebSocketClient::websocketDisconnected);
        connectTo(client, server);
        // Sixteen characters past MaxMessageBytes: the connection ends and no callback receives
        // the text.
        server.sendText(QString(int(IWebSocketClient::MaxMessageBytes) + 16, QLatin1Char('x')));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, patience());
        QVERIFY(seen.isEmpty());
    }

    void closeCodeTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // 1004 is shown as reserved with its number; 1012 and 4000 fall back to "Unknown error".
        QTest::newRow("1000") << 1000 << "Normal closure";
        QTest::newRow("1001") << 1001 << "Going away";
        QTest::newRow("1004") << 1004 << "Reserved (1004)";
        QTest::newRow("1006") << 1006 << "Abnormal disconnection";
        QTest::newRow("1011") << 1011 << "Bad operation";
        QTest::newRow("1012") << 1012 << "Unknown error";
        QTest::newRow("1015") << 1015 << "TLS handshake failed";
        QTest::newRow("4000") << 4000 << "Unknown error";
    }

    void closeCodeTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(IWebSocketClient::closeCodeText(code), text);
    }
};

VANTOR_TEST_MAIN(TestIWebSocketClient)
#include "tst_IWebSocketClient.moc"
