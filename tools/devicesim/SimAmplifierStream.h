#pragma once

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTimer>

#include <memory>

class QAbstractHttpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;
class SimCommandLog;

// The WebSocket stream of a simulated networked amplifier: socket.io over a
// plain WebSocket at "/socket.io". Every stream that connects gets the
// engine.io open packet and the socket.io connect packet, then event frames
// ("42[...]") with meters readings at the meters rate and slows readings at
// the slows rate, and an engine.io ping now and then; a "2" ping from the
// peer is answered "3".
//
// It takes its streams from a WebSocket server of its own (listen), or shares
// one port with the amplifier's HTTP (REST) server as on the device
// (listenWith). Loopback addresses only.
class SimAmplifierStream : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 DefaultPort = 80;
    static constexpr int DefaultMetersIntervalMs = 100;
    static constexpr int DefaultSlowsIntervalMs = 1000;
    static constexpr int PingIntervalMs = 25000;
    static constexpr int Sources = 4;
    static constexpr int Outputs = 4;

    explicit SimAmplifierStream(SimCommandLog *log = nullptr, QObject *parent = nullptr);
    ~SimAmplifierStream() override;

    // A WebSocket server of its own on address:port (0 picks a free port).
    bool listen(const QHostAddress &address, quint16 port = 0);
    // Stops listening (own server) and drops every stream.
    void close();
    quint16 port() const;
    // One port for the HTTP server and the stream: listens on address:port
    // (0 picks a free port) and binds the HTTP server to it; upgrades come
    // here, every other request goes to the HTTP server. The HTTP server owns
    // the listening socket. Returns the port, 0 when it cannot listen.
    quint16 listenWith(QAbstractHttpServer *http, const QHostAddress &address, quint16 port = 0);
    // Also takes the WebSocket upgrades that the HTTP server itself accepts
    // (which Qt 6.4 never does; later versions do).
    void attachTo(QAbstractHttpServer *server);
    // Takes a connection whose WebSocket upgrade request has not been read yet.
    void takeTcpSocket(QTcpSocket *socket);
    // Takes one accepted stream; the amplifier owns it from now on.
    void addConnection(std::unique_ptr<QWebSocket> socket);

    int clientCount() const;

    // Readings. An input source's level is the value of its four
    // "meter_peak_N" members (the digital input is "meter_peak_0", the analog
    // one "meter_peak_1"); an output's level is its "meter_v_post_rms".
    void setInputLevel(int source, double value);
    void setOutputLevel(int channel, double rms);
    double inputLevel(int source) const { return m_inputLevels.value(source); }
    double outputLevel(int channel) const { return m_outputLevels.value(channel); }
    // The whole slows object sent at the slows rate.
    void setSlows(const QJsonObject &slows) { m_slows = slows; }
    QJsonObject slows() const { return m_slows; }

    // Rates of the two kinds of frames; 0 or less keeps the default.
    void setMetersInterval(int ms);
    void setSlowsInterval(int ms);
    int metersInterval() const { return m_metersTimer.interval(); }
    int slowsInterval() const { return m_slowsTimer.interval(); }

    // Stops or resumes the readings; the streams stay connected.
    void setStreaming(bool streaming);
    bool isStreaming() const { return m_streaming; }
    // Ends every stream with a normal closing handshake (code 1000).
    void closeClients();
    // Drops every stream at once, without a closing handshake.
    void dropClients();
    // Sends a text frame as it stands to every stream.
    void sendText(const QString &text);

    // The two event frames as they are sent now.
    QString metersFrame() const;
    QString slowsFrame() const;
    static QJsonObject defaultSlows();

signals:
    void clientConnected();
    void clientDisconnected();

private:
    void sendMeters();
    void sendSlows();
    void sendPing();
    void onTextMessage(QWebSocket *socket, const QString &text);
    void forget(QWebSocket *socket);
    void record(QWebSocket *socket, const QByteArray &what);
    static QString eventFrame(const QJsonObject &readings);

    QPointer<SimCommandLog> m_pLog;
    std::unique_ptr<QWebSocketServer> m_pServer;
    // Upgrades the connections handed over by a shared port.
    std::unique_ptr<QWebSocketServer> m_pUpgrader;
    QPointer<QTcpServer> m_pSharedPort;
    QList<QPointer<QWebSocket>> m_clients;
    QList<double> m_inputLevels;
    QList<double> m_outputLevels;
    QJsonObject m_slows;
    QTimer m_metersTimer;
    QTimer m_slowsTimer;
    QTimer m_pingTimer;
    bool m_streaming = true;
};
