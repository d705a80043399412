/*
 * Sets an application proxy of SOCKS5 or HTTP type that points at a closed loopback port. It then
 * opens ITcpClient, IUDPClient and IWebSocketClient against local simulators and checks two things
 * for each: that its socket's proxy type is NoProxy, and that a query or connection reaches the
 * simulator and, for TCP and UDP, that the answer comes back. cleanup resets the application proxy
 * after each test function so later tests start without one.
 */
#include "Interface/ITcpClient.h"
#include "Interface/IUDPClient.h"
#include "Interface/IWebSocketClient.h"
#include "Patience.h"

#include "ClosedPort.h"
#include "DeviceSimulator.h"
#include "RecordingProtocol.h"
#include "TestEnvironment.h"
#include "WebSocketTestServer.h"

#include <QApplication>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

// Devices are reached directly: a proxy set for the application (or found in
// the system's configuration) is never asked to carry a device connection.
// Qt itself keeps loopback connections away from proxies, so besides reaching
// the simulators each socket is checked for how it is set up.
class TestTransportProxy : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, including after each data row, so a failing row cannot leave
    // the proxy set.
    void cleanup() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }

    void deviceSocketsIgnoreTheApplicationProxy_data()
    {
        QTest::addColumn<int>("proxyType");
        QTest::newRow("SOCKS5") << int(QNetworkProxy::Socks5Proxy);
        QTest::newRow("HTTP") << int(QNetworkProxy::HttpProxy);
    }

    void deviceSocketsIgnoreTheApplicationProxy()
    {
        QFETCH(int, proxyType);
        DeviceSimulator sim;
        QVERIFY(sim.start());
        sim.processor().setValue("GA\"Mixer 1\">3", "-10.5");
        sim.array().setValue("STATUS 1 1", "7");
        WebSocketTestServer stream;
        // The proxy points at a closed port, so any traffic routed through it would fail.
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::ProxyType(proxyType), QStringLiteral("127.0.0.1"), closedPort()));

        RecordingProtocol tcpProtocol;
        ITcpClient tcp;
        tcp.setProtocol(&tcpProtocol);
        tcp.setAddress(QHostAddress(QHostAddress::LocalHost));
        tcp.setPort(sim.tcpPort());
        QVERIFY(tcp.open());
        // The transport's QTcpSocket is found as a child object, and its own proxy setting is
        // checked.
        QCOMPARE(tcp.findChild<QTcpSocket *>()->proxy().type(), QNetworkProxy::NoProxy);
        // 14 bytes of query; the key ends with "=", and the expected reply carries the value set
        // on the processor.
        tcp.writeData("GA\"Mixer 1\">3\r", 14, WaitForResponse, "GA\"Mixer 1\">3=", 200);
        QTRY_COMPARE_WITH_TIMEOUT(tcpProtocol.replies(), QList<QByteArray>{"GA\"Mixer 1\">3=-10.5"},
                                  patience());

        RecordingProtocol udpProtocol;
        IUDPClient udp;
        udp.setProtocol(&udpProtocol);
        udp.setAddress(QHostAddress(QHostAddress::LocalHost));
        udp.setPort(sim.udpPort());
        QVERIFY(udp.open());
        // The UDP socket is likewise a child whose proxy type must be NoProxy.
        QCOMPARE(udp.findChild<QUdpSocket *>()->proxy().type(), QNetworkProxy::NoProxy);
        udp.writeData("STATUS 1 1\r", 11, WaitForResponse, "STATUS 1 1", 200);
        QTRY_COMPARE_WITH_TIMEOUT(udpProtocol.replies(), QList<QByteArray>{"STATUS 1 1 7"}, patience());

        IWebSocketClient webSocket;
        webSocket.setPort(stream.port());
        // The proxy type is checked before open, then a real connection confirms the stream server
        // is reached.
        QCOMPARE(webSocket.proxyType(), QNetworkProxy::NoProxy);
        webSocket.open(QStringLiteral("127.0.0.1"));
        QTRY_COMPARE_WITH_TIMEOUT(stream.clientCount(), 1, patience());
        QCOMPARE(stream.requestedPaths(), QStringList{"/socket.io"});
        webSocket.close();
    }
};

VANTOR_TEST_MAIN(TestTransportProxy)
#include "tst_TransportProxy.moc"
