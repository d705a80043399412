/*
 * Tests ITcpServer, a listening transport that takes one client at a time. Each test opens the
 * server on port 0 so the system picks a free port, drives it with a PanelSender or a plain
 * QTcpSocket, and checks three things: what reached the attached RecordingProtocol, the
 * connectionClose signal, and the log. The tests check that the server stops listening once a
 * client is taken, cuts off a transfer over setMaxTransferBytes, fails to open on a busy port, and
 * delivers writeData to the connected client.
 */
#include "Interface/ITcpServer.h"
#include "MessageLog.h"
#include "PanelSender.h"
#include "Patience.h"
#include "Protocol/PProtocol.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {
// Records what the server hands its protocol.
class RecordingProtocol : public PProtocol
{
public:
    // Appends each chunk and its key in arrival order and reports success, so the whole of
    // received can be compared with the sent payload.
    bool readData(const QByteArray &reply, QString key) override
    {
        received += reply;
        keys << key;
        return true;
    }
    QByteArray received;
    QStringList keys;
};
} // namespace

class TestITcpServer : public QObject
{
    Q_OBJECT

private slots:
    void handsEveryChunkToItsProtocolAndAnnouncesTheClose()
    {
        MessageLog log;
        ITcpServer server;
        RecordingProtocol protocol;
        server.setProtocol(&protocol);
        // With port 0 the system chooses a free port; serverPort then reports it, which the next
        // check requires to be nonzero.
        server.setPort(0);
        QVERIFY(server.open());
        QVERIFY(server.serverPort() != 0);
        // The spy exists before the sender starts, so a close that arrives quickly is still
        // counted.
        QSignalSpy closed(&server, &IInterface::connectionClose);

        QByteArray data;
        // 20000 bytes cycling through a to z, so a lost, repeated or reordered chunk changes the
        // compared content.
        for (int i = 0; i < 20000; ++i)
            data += char('a' + i % 26);
        PanelSender sender(server.serverPort(), data, 333);
        sender.start();
        // Waiting for exactly one close shows the end is announced once, and received is only
        // compared after the transfer ended.
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, patience());
        QCOMPARE(protocol.received, data);
        QVERIFY(protocol.keys.size() >= 1);
        // Only the first key is checked: it must be empty, and at least one key must exist.
        QVERIFY(protocol.keys.first().isEmpty());
        QVERIFY(!server.transferFailed());
        // The peer port after the colon varies per run, so only the prefix with the loopback
        // address is matched.
        QVERIFY(log.contains("Receive mode: connection from 127.0.0.1:"));
        QVERIFY(server.close());
    }

    // Once the design tool is connected nobody else gets in.
    void secondClientIsRefusedWhileOneIsConnected()
    {
        ITcpServer server;
        RecordingProtocol protocol;
        server.setProtocol(&protocol);
        server.setPort(0);
        QVERIFY(server.open());
        const quint16 port = server.serverPort();

        // KeepOpen holds the first connection up, so the second attempt happens while it is still
        // connected.
        PanelSender first(port, "first", 997, PanelSender::End::KeepOpen);
        QSignalSpy firstDone(&first, &PanelSender::finished);
        first.start();
        QTRY_COMPARE_WITH_TIMEOUT(protocol.received, QByteArray("first"), patience());
        // The server has stopped listening once it took the first client, which is why the second
        // connect below is refused outright.
        QVERIFY(!server.isListening());

        QTcpSocket second;
        QSignalSpy secondError(&second, &QTcpSocket::errorOccurred);
        second.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        QTRY_COMPARE_WITH_TIMEOUT(secondError.count(), 1, patience());
        QCOMPARE(second.error(), QAbstractSocket::ConnectionRefusedError);

        // After the refusal the first client still delivers, and received accumulates to "first
        // and more".
        first.socket().write(" and more");
        QTRY_COMPARE_WITH_TIMEOUT(protocol.received, QByteArray("first and more"), patience());
        QVERIFY(first.isConnected());
    }

    void transferOverTheLimitIsCutOff()
    {
        ITcpServer server;
        RecordingProtocol protocol;
        server.setProtocol(&protocol);
        server.setPort(0);
        // A 10000-byte limit against the 50000-byte payload sent below.
        server.setMaxTransferBytes(10000);
        QVERIFY(server.open());
        QSignalSpy closed(&server, &IInterface::connectionClose);

        // ignoreMessage must be registered before the warning is emitted, so it comes before
        // sender.start.
        QTest::ignoreMessage(QtWarningMsg, "Receive mode: the transfer exceeds 10000 bytes; cutting it off.");
        PanelSender sender(server.serverPort(), QByteArray(50000, 'x'), 1000, PanelSender::End::KeepOpen);
        sender.start();
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, patience());
        QVERIFY(server.transferFailed());
        // No more than the limit reached the protocol, and transferFailed reports the cut.
        QVERIFY(protocol.received.size() <= 10000);
        // The sender keeps its end open, so the disconnect seen here comes from the server.
        QTRY_VERIFY_WITH_TIMEOUT(!sender.isConnected(), patience());
    }

    void portInUseFailsToOpen()
    {
        // The blocker holds a loopback port so that ITcpServer's open on the same port fails.
        QTcpServer blocker;
        QVERIFY(blocker.listen(QHostAddress(QHostAddress::LocalHost), 0));
        MessageLog log;
        ITcpServer server;
        server.setPort(blocker.serverPort());
        QVERIFY(!server.open());
        QVERIFY(log.contains(": Starting listener on port: " + QString::number(blocker.serverPort())));
    }

    void closeWithoutOpenAndTheNeutralOperations()
    {
        ITcpServer server;
        // Closing a server that was never opened still reports success.
        QVERIFY(server.close());
        QCOMPARE(server.getInterfaceName(), QString("TcpServer Interface"));
        // With no client, writeData and readData both return 0.
        QCOMPARE(server.writeData("x", 1, SendImmediate, "", 0), 0);
        char buffer[4];
        QCOMPARE(server.readData(buffer, 4, nullptr, 0), 0);
        QVERIFY(!server.getStatus()); // the server never reports itself online
        QCOMPARE(ITcpServer::DefaultPort, 10056u);
    }

    void writeDataReachesTheClient()
    {
        ITcpServer server;
        server.setPort(0);
        QVERIFY(server.open());
        QTcpSocket client;
        client.connectToHost(QHostAddress(QHostAddress::LocalHost), server.serverPort());
        QVERIFY(client.waitForConnected(5000));
        // The server stops listening when it takes the client; writing before that would find no
        // client to reach.
        QTRY_VERIFY_WITH_TIMEOUT(!server.isListening(), patience()); // the client was taken
        QCOMPARE(server.writeData("hello", 5, SendImmediate, "", 0), 5);
        QTRY_VERIFY_WITH_TIMEOUT(client.bytesAvailable() >= 5, patience());
        QCOMPARE(client.readAll(), QByteArray("hello"));
    }
};

VANTOR_TEST_MAIN(TestITcpServer)
#include "tst_ITcpServer.moc"
