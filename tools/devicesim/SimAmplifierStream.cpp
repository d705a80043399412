/*
 * Simulates a networked amplifier's socket.io stream carried over plain WebSockets. Connections
 * arrive in one of three ways: from its own WebSocket server (listen), from raw TCP sockets that a
 * lazily created upgrader server turns into WebSockets (listenWith, takeTcpSocket), or from an
 * HTTP server's own upgrades (attachTo). All of them pass through addConnection, which checks the
 * request path, takes ownership, sends the handshake and tracks the socket in m_clients. Three
 * timers started in the constructor push meters, slows and ping frames to every connected client
 * through sendText. m_streaming gates only the readings, and incoming text is logged to the
 * optional SimCommandLog.
 */
#include "SimAmplifierStream.h"

#include "SimAmplifierPort.h"
#include "SimCommandLog.h"

#include <QAbstractHttpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// addConnection accepts both this path and the same path with a trailing slash.
const char *const StreamPath = "/socket.io";

QString sessionId()
{
    // Id128 renders the UUID as 32 hex digits without braces or hyphens; only the first 20 are
    // kept.
    return QUuid::createUuid().toString(QUuid::Id128).left(20);
}

} // namespace

SimAmplifierStream::SimAmplifierStream(SimCommandLog *log, QObject *parent)
    : QObject(parent), m_pLog(log), m_slows(defaultSlows())
{
    // Sizing both lists to Sources and Outputs fixes the index ranges the setters accept (0 to 3)
    // and the number of entries in each meters frame.
    for (int source = 0; source < Sources; ++source)
        m_inputLevels.append(0.0);
    for (int channel = 0; channel < Outputs; ++channel)
        m_outputLevels.append(0.0);
    m_metersTimer.setInterval(DefaultMetersIntervalMs);
    m_slowsTimer.setInterval(DefaultSlowsIntervalMs);
    m_pingTimer.setInterval(PingIntervalMs);
    connect(&m_metersTimer, &QTimer::timeout, this, &SimAmplifierStream::sendMeters);
    connect(&m_slowsTimer, &QTimer::timeout, this, &SimAmplifierStream::sendSlows);
    connect(&m_pingTimer, &QTimer::timeout, this, &SimAmplifierStream::sendPing);
    // The timers run from construction on, even with no clients; until someone connects, sendText
    // simply finds no one to send to.
    m_metersTimer.start();
    m_slowsTimer.start();
    m_pingTimer.start();
}

SimAmplifierStream::~SimAmplifierStream()
{
    // Signals are cut before abort so that a disconnected signal cannot reach forget, which would
    // schedule deleteLater and edit m_clients during this loop. Entries whose QPointer is already
    // null are skipped.
    for (const auto &client : std::as_const(m_clients)) {
        if (client) {
            client->disconnect(this);
            client->abort();
            delete client.data();
        }
    }
}

bool SimAmplifierStream::listen(const QHostAddress &address, quint16 port)
{
    // Non-loopback addresses are refused before any server is created.
    if (!address.isLoopback())
        return false;
    m_pServer =
        std::make_unique<QWebSocketServer>(QStringLiteral("amplifier"), QWebSocketServer::NonSecureMode);
    connect(m_pServer.get(), &QWebSocketServer::newConnection, this, [this]() {
        // The loop drains every pending connection, since a single signal can stand for several of
        // them.
        while (QWebSocket *socket = m_pServer->nextPendingConnection())
            addConnection(std::unique_ptr<QWebSocket>(socket));
    });
    if (!m_pServer->listen(address, port)) {
        // Resetting on failure lets port() report 0 instead of a server that never listened.
        m_pServer.reset();
        return false;
    }
    return true;
}

void SimAmplifierStream::close()
{
    if (m_pServer)
        m_pServer->close();
    // Clients are aborted rather than closed with a handshake; a shared port is not touched here.
    dropClients();
}

quint16 SimAmplifierStream::port() const
{
    // A shared port takes precedence over the own server; the result is 0 when neither exists.
    if (m_pSharedPort)
        return m_pSharedPort->serverPort();
    return m_pServer ? m_pServer->serverPort() : 0;
}

quint16 SimAmplifierStream::listenWith(QAbstractHttpServer *http, const QHostAddress &address, quint16 port)
{
    if (!http || !address.isLoopback())
        return 0;
    auto *shared = new SimAmplifierPort(this);
    // On failure the port object is deleted at once and m_pSharedPort keeps its previous value.
    if (!shared->listen(address, port)) {
        delete shared;
        return 0;
    }
    http->bind(shared); // takes it over
    // m_pSharedPort is a QPointer, so if the HTTP server destroys the port, port() falls back to
    // the own server.
    m_pSharedPort = shared;
    return shared->serverPort();
}

void SimAmplifierStream::takeTcpSocket(QTcpSocket *socket)
{
    if (!socket)
        return;
    // The upgrader is created on the first socket handed over and reused afterwards; it never
    // listens itself and only performs the handshake on sockets it is given.
    if (!m_pUpgrader) {
        m_pUpgrader =
            std::make_unique<QWebSocketServer>(QStringLiteral("amplifier"), QWebSocketServer::NonSecureMode);
        connect(m_pUpgrader.get(), &QWebSocketServer::newConnection, this, [this]() {
            while (QWebSocket *stream = m_pUpgrader->nextPendingConnection())
                addConnection(std::unique_ptr<QWebSocket>(stream));
        });
    }
    // The upgraded QWebSocket comes back through newConnection and from there into addConnection.
    m_pUpgrader->handleConnection(socket);
}

void SimAmplifierStream::attachTo(QAbstractHttpServer *server)
{
    if (!server)
        return;
    // Connections are drained in a loop, just as they are for the own server.
    connect(server, &QAbstractHttpServer::newWebSocketConnection, this, [this, server]() {
        while (server->hasPendingWebSocketConnections())
            addConnection(server->nextPendingWebSocketConnection());
    });
}

void SimAmplifierStream::addConnection(std::unique_ptr<QWebSocket> owned)
{
    if (!owned)
        return;
    // From here on the socket is owned through its Qt parent; m_clients holds only QPointers,
    // which become null when a socket is deleted.
    QWebSocket *socket = owned.release();
    socket->setParent(this);
    // The path is logged before it is checked, so rejected requests show up in the log as well.
    const QString path = socket->requestUrl().path();
    record(socket, "connect " + path.toUtf8());
    // For example, "/socket.io/" is accepted, while "/api" is closed with the policy-violation
    // code; a rejected socket never enters m_clients and does not emit clientConnected.
    if (path != QLatin1String(StreamPath) && path != QLatin1String(StreamPath) + QLatin1Char('/')) {
        // Not the stream: the device has nothing else on WebSocket.
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
        socket->deleteLater();
        return;
    }
    m_clients.append(socket);
    // Each lambda captures its socket, so replies and log entries go to the right peer.
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &text) { onTextMessage(socket, text); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket]() { forget(socket); });

    // The socket.io handshake over a WebSocket: the engine.io open packet,
    // then the connect packet of the default namespace.
    const QJsonObject open{{QStringLiteral("sid"), sessionId()},
                           {QStringLiteral("upgrades"), QJsonArray()},
                           {QStringLiteral("pingInterval"), PingIntervalMs},
                           {QStringLiteral("pingTimeout"), 20000},
                           {QStringLiteral("maxPayload"), 1000000}};
    // pingInterval here equals m_pingTimer's interval, so the client expects pings at the rate
    // sendPing actually sends them.
    socket->sendTextMessage(QLatin1Char('0') +
                            QString::fromUtf8(QJsonDocument(open).toJson(QJsonDocument::Compact)));
    const QJsonObject connectPacket{{QStringLiteral("sid"), sessionId()}};
    socket->sendTextMessage(QStringLiteral("40") +
                            QString::fromUtf8(QJsonDocument(connectPacket).toJson(QJsonDocument::Compact)));
    // The signal is emitted only after both handshake frames have been queued.
    emit clientConnected();
}

int SimAmplifierStream::clientCount() const
{
    int count = 0;
    // Only sockets in ConnectedState count, so the result can be smaller than m_clients.size()
    // while sockets are closing.
    for (const auto &client : m_clients) {
        if (client && client->state() == QAbstractSocket::ConnectedState)
            ++count;
    }
    return count;
}

void SimAmplifierStream::setInputLevel(int source, double value)
{
    if (source >= 0 && source < m_inputLevels.size())
        m_inputLevels[source] = value;
}

void SimAmplifierStream::setOutputLevel(int channel, double rms)
{
    if (channel >= 0 && channel < m_outputLevels.size())
        m_outputLevels[channel] = rms;
}

void SimAmplifierStream::setMetersInterval(int ms)
{
    // For example, setMetersInterval(0) or -5 restores 100 ms.
    m_metersTimer.setInterval(ms > 0 ? ms : DefaultMetersIntervalMs);
}

void SimAmplifierStream::setSlowsInterval(int ms)
{
    m_slowsTimer.setInterval(ms > 0 ? ms : DefaultSlowsIntervalMs);
}

void SimAmplifierStream::setStreaming(bool streaming)
{
    // Pings keep going while streaming is off; only sendMeters and sendSlows check this flag.
    m_streaming = streaming;
}

void SimAmplifierStream::closeClients()
{
    // The loop runs over a copy because a socket's disconnected signal runs forget, which removes
    // entries from m_clients.
    const auto clients = m_clients;
    for (const auto &client : clients) {
        if (client) {
            record(client, "close");
            client->close(QWebSocketProtocol::CloseCodeNormal);
        }
    }
}

void SimAmplifierStream::dropClients()
{
    // Same copy as in closeClients, for the same reason; abort skips the closing handshake.
    const auto clients = m_clients;
    for (const auto &client : clients) {
        if (client) {
            record(client, "drop");
            client->abort();
        }
    }
}

void SimAmplifierStream::sendText(const QString &text)
{
    for (const auto &client : std::as_const(m_clients)) {
        // Sockets that are not yet or no longer connected are skipped without error.
        if (client && client->state() == QAbstractSocket::ConnectedState)
            client->sendTextMessage(text);
    }
}

QString SimAmplifierStream::eventFrame(const QJsonObject &readings)
{
    // The result has the shape 42["readings",{"payload":{"readings":{...}}}], with the given
    // readings object innermost.
    const QJsonObject event{{QStringLiteral("payload"), QJsonObject{{QStringLiteral("readings"), readings}}}};
    const QJsonArray frame{QStringLiteral("readings"), event};
    return QStringLiteral("42") + QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

QString SimAmplifierStream::metersFrame() const
{
    QJsonArray sources;
    // Each source reports its one level in all four peak members; for example, level 0.5 gives
    // meter_peak_0 through meter_peak_3 all equal to 0.5 and presence true, while 0.0 gives
    // presence false.
    for (double level : m_inputLevels) {
        sources.append(QJsonObject{{QStringLiteral("meter_peak_0"), level},
                                   {QStringLiteral("meter_peak_1"), level},
                                   {QStringLiteral("meter_peak_2"), level},
                                   {QStringLiteral("meter_peak_3"), level},
                                   {QStringLiteral("selected_backup"), 0},
                                   {QStringLiteral("signal_clipping_active"), false},
                                   {QStringLiteral("signal_presence_active"), level > 0.0}});
    }
    QJsonArray outputs;
    // An output's presence is the number 1 or 0, not a boolean as it is for sources; every other
    // output member is fixed.
    for (double rms : m_outputLevels) {
        outputs.append(QJsonObject{{QStringLiteral("meter_v_post_rms"), rms},
                                   {QStringLiteral("signal_clipping"), 0},
                                   {QStringLiteral("signal_presence"), rms > 0.0 ? 1 : 0},
                                   {QStringLiteral("user_gain_reduction_total"), 1.0},
                                   {QStringLiteral("meter_headroom"), 10.0}});
    }
    const QJsonObject meters{
        {QStringLiteral("source_selection"), sources},
        {QStringLiteral("dsp_tskmgr"), QJsonObject{{QStringLiteral("dsp_load_avg"), 21.5}}},
        {QStringLiteral("output_process"), outputs}};
    // Everything besides the levels (DSP load, gain reduction, headroom) is constant.
    return eventFrame(QJsonObject{{QStringLiteral("meters"), meters}});
}

QString SimAmplifierStream::slowsFrame() const
{
    // m_slows is sent as stored, so setSlows replaces the whole object and nothing is merged.
    return eventFrame(QJsonObject{{QStringLiteral("slows"), m_slows}});
}

QJsonObject SimAmplifierStream::defaultSlows()
{
    QJsonArray channels;
    QJsonArray processes;
    // Both arrays get one entry per output (four); "ampli" below always has two fixed entries.
    for (int channel = 0; channel < Outputs; ++channel) {
        channels.append(QJsonObject{{QStringLiteral("protection_thermal_limiting"), false},
                                    {QStringLiteral("protection"), false},
                                    {QStringLiteral("protection_unrecoverable"), false},
                                    {QStringLiteral("pilot_tone_voltage"), true},
                                    {QStringLiteral("load_monitor"), true}});
        processes.append(QJsonObject{{QStringLiteral("pilot_tone_detection_impedence_rms"), 8.0},
                                     {QStringLiteral("detection_nominal_impedence_rms"), 8.0},
                                     {QStringLiteral("pilot_tone_detection_rms"), 1.0},
                                     {QStringLiteral("detected_nominal_impedence"), true}});
    }
    const QJsonObject state{
        {QStringLiteral("standby"), 0},      {QStringLiteral("mains"), 0},
        {QStringLiteral("fan"), 0},          {QStringLiteral("generic_hw_fault"), 0},
        {QStringLiteral("power_supply"), 0}, {QStringLiteral("output_channels"), channels}};
    const QJsonObject arm{{QStringLiteral("cpu_usage"), 12},
                          {QStringLiteral("memory_usage"), 40},
                          {QStringLiteral("memory_free_mb"), 512.0},
                          {QStringLiteral("disk_usage"), 30},
                          {QStringLiteral("disk_free_mb"), 2048.0}};
    const QJsonArray ampli{
        QJsonObject{{QStringLiteral("temp_ch_a_peak"), 41.0}, {QStringLiteral("temp_ch_b_peak"), 40.0}},
        QJsonObject{{QStringLiteral("temp_ch_a_peak"), 43.0}, {QStringLiteral("temp_ch_b_peak"), 42.0}}};
    return QJsonObject{
        {QStringLiteral("ext_state"), state},
        {QStringLiteral("arm_info_slow"), arm},
        {QStringLiteral("ampli"), ampli},
        {QStringLiteral("conf_slow"), QJsonObject{{QStringLiteral("dip_switch_energy_save"), false}}},
        {QStringLiteral("output_process"), processes}};
}

void SimAmplifierStream::sendMeters()
{
    if (m_streaming)
        sendText(metersFrame());
}

void SimAmplifierStream::sendSlows()
{
    if (m_streaming)
        sendText(slowsFrame());
}

void SimAmplifierStream::sendPing()
{
    // "2" is sent even while streaming is off, which keeps clients from timing out.
    sendText(QStringLiteral("2"));
}

void SimAmplifierStream::onTextMessage(QWebSocket *socket, const QString &text)
{
    // At most the first 256 characters of a message are logged.
    record(socket, text.left(256).toUtf8());
    // Only an exact "2" is answered; any other text is just logged.
    if (text == QLatin1String("2"))
        socket->sendTextMessage(QStringLiteral("3"));
}

void SimAmplifierStream::forget(QWebSocket *socket)
{
    record(socket, "disconnected");
    // deleteLater is used because this runs from the socket's own disconnected signal.
    m_clients.removeAll(socket);
    socket->deleteLater();
    emit clientDisconnected();
}

void SimAmplifierStream::record(QWebSocket *socket, const QByteArray &what)
{
    // Without a log nothing is recorded; m_pLog is a QPointer and becomes null if the log is
    // destroyed. A null socket is logged with peer port 0.
    if (m_pLog)
        m_pLog->record(QStringLiteral("ws"), socket ? socket->peerPort() : 0, what);
}
