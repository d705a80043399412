#include "Interface/IWebSocketClient.h"

#include "Interface/ILog.h"
#include "Utilities/UHostName.h"

#include <QDebug>
#include <QNetworkProxy>

IWebSocketClient::IWebSocketClient(QObject *parent)
    : QObject(parent), m_socket(QString(), QWebSocketProtocol::Version13, nullptr)
{
    // The amplifier is reached directly, never through a proxy of the
    // application or of the system.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    m_socket.setMaxAllowedIncomingMessageSize(MaxMessageBytes);
    m_socket.setMaxAllowedIncomingFrameSize(MaxMessageBytes);
    setupSlots();
}

IWebSocketClient::~IWebSocketClient()
{
    // The socket says goodbye while it is destroyed; nothing of ours may run then.
    m_socket.disconnect(this);
    m_socket.abort();
}

void IWebSocketClient::setupSlots()
{
    connect(&m_socket, &QWebSocket::connected, this, &IWebSocketClient::onConnected);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &IWebSocketClient::onMesssageReceived);
    connect(&m_socket, &QWebSocket::stateChanged, this, &IWebSocketClient::onStateChanged);
    connect(&m_socket, &QWebSocket::aboutToClose, this, &IWebSocketClient::onAboutToClose);
    connect(&m_socket, &QWebSocket::disconnected, this, &IWebSocketClient::onDisconnected);
    connect(&m_socket, &QWebSocket::pong, this, &IWebSocketClient::onPong);
    connect(&m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &IWebSocketClient::onErrorOccurred);
}

void IWebSocketClient::open(QString host)
{
    const QUrl url = UHostName::buildUrl(QStringLiteral("ws"), host, m_nPort, QStringLiteral("/socket.io"));
    if (url.isEmpty()) {
        qCWarning(lcInterface)
            << "WebSocket: refusing to open a stream to an address that is neither an IP address nor a "
               "host name.";
        return;
    }
    m_url = url;
    openSocket();
}

void IWebSocketClient::close()
{
    m_bCloseRequested = true;
    // A close frame needs an open connection; an attempt still under way is
    // dropped instead (writing to it would only fail).
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.close(QWebSocketProtocol::CloseCodeNormal, QString());
    else
        m_socket.abort();
    m_bRunning = false;
    m_bOpenRequested = false;
}

void IWebSocketClient::restart()
{
    close();
    if (m_url.isEmpty()) {
        qCWarning(lcInterface) << "WebSocket: restart without an address; nothing to open.";
        return;
    }
    openSocket();
}

void IWebSocketClient::openSocket()
{
    // A new attempt: the end of the previous one was reported (or is moot).
    m_bCloseRequested = false;
    m_bClosing = false;
    m_bStreamLive = true;
    m_bConnecting = true;
    m_socket.open(m_url);
    m_bRunning = true;
    m_bOpenRequested = true;
}

void IWebSocketClient::onConnected()
{
    m_bRunning = true;
    m_bConnecting = false;
    qCDebug(lcInterface).noquote() << "WebSocket connected to " + m_url.toString();
}

void IWebSocketClient::onMesssageReceived(QString message)
{
    if (m_firstSuccess)
        m_firstSuccess(message);
    if (m_secondSuccess)
        m_secondSuccess(message);
}

void IWebSocketClient::onStateChanged(QAbstractSocket::SocketState state)
{
    switch (state) {
    case QAbstractSocket::UnconnectedState:
        qCDebug(lcInterface) << "WS State change: Unconnected";
        m_bRunning = false;
        // An attempt that never connected ends here without a disconnection.
        if (m_bConnecting)
            reportStreamEnd();
        break;
    case QAbstractSocket::HostLookupState:
        qCDebug(lcInterface) << "WS State change: Host Lookup";
        break;
    case QAbstractSocket::ConnectingState:
        qCDebug(lcInterface) << "WS State change: Connecting";
        break;
    case QAbstractSocket::ConnectedState:
        qCDebug(lcInterface) << "WS State change: Connected";
        break;
    case QAbstractSocket::BoundState:
        qCDebug(lcInterface) << "WS State change: Bound";
        break;
    case QAbstractSocket::ListeningState:
        qCDebug(lcInterface) << "WS State change: Listening";
        break;
    case QAbstractSocket::ClosingState:
        qCDebug(lcInterface) << "WS State change: Closing";
        m_bRunning = false;
        break;
    default:
        qCDebug(lcInterface) << "WS State change: Undefined";
        break;
    }
}

QString IWebSocketClient::closeCodeText(int code)
{
    switch (code) {
    case 1000:
        return QStringLiteral("Normal closure");
    case 1001:
        return QStringLiteral("Going away");
    case 1002:
        return QStringLiteral("Protocol error");
    case 1003:
        return QStringLiteral("Datatype not supported");
    case 1004:
        return QStringLiteral("Reserved (1004)");
    case 1005:
        return QStringLiteral("Missing status code");
    case 1006:
        return QStringLiteral("Abnormal disconnection");
    case 1007:
        return QStringLiteral("Wrong datatype");
    case 1008:
        return QStringLiteral("Policy violated");
    case 1009:
        return QStringLiteral("Too much data");
    case 1010:
        return QStringLiteral("Missing extension");
    case 1011:
        return QStringLiteral("Bad operation");
    case 1015:
        return QStringLiteral("TLS handshake failed");
    default:
        return QStringLiteral("Unknown error");
    }
}

void IWebSocketClient::onErrorReceived(QWebSocketProtocol::CloseCode errorCode)
{
    m_bRunning = false;
    const QString text = closeCodeText(int(errorCode));
    // A peer that went away or refused the connection is a normal event of
    // the network; anything else the stream did wrong is a warning.
    if (errorCode == QWebSocketProtocol::CloseCodeAbnormalDisconnection) {
        qCInfo(lcInterface).noquote() << "WebSocket Error: " + text;
        qCInfo(lcInterface).noquote() << "WebSocket Client Error: " + m_socket.errorString();
    } else {
        qCWarning(lcInterface).noquote() << "WebSocket Error: " + text;
        qCWarning(lcInterface).noquote() << "WebSocket Client Error: " + m_socket.errorString();
    }
    // The key first, untranslated (a listener matches it), then the reason.
    const QString message = QStringLiteral("IDS_NETWORK_ERROR: ") + text + QLatin1Char(' ') +
                            QString::number(int(errorCode)) + QLatin1Char(' ') + m_socket.errorString();
    if (m_firstError)
        m_firstError(message);
    if (m_secondError)
        m_secondError(message);
}

void IWebSocketClient::onAboutToClose()
{
    m_bClosing = true;
}

void IWebSocketClient::onDisconnected()
{
    m_bRunning = false;
    // A stream the peer ended with anything but a normal closure is an error
    // of the stream; our own close() is not. Without a closing handshake the
    // connection was lost.
    const QWebSocketProtocol::CloseCode code =
        m_bClosing ? m_socket.closeCode() : QWebSocketProtocol::CloseCodeAbnormalDisconnection;
    if (!m_bCloseRequested && code != QWebSocketProtocol::CloseCodeNormal)
        onErrorReceived(code);
    reportStreamEnd();
}

void IWebSocketClient::reportStreamEnd()
{
    m_bConnecting = false;
    if (!m_bStreamLive)
        return;
    m_bStreamLive = false;
    emit websocketDisconnected();
}

void IWebSocketClient::onErrorOccurred(QAbstractSocket::SocketError error)
{
    qCDebug(lcInterface) << "WS: onErrorOccurred";
    qCDebug(lcInterface) << "WS: Error: " << error;
    qCDebug(lcInterface).noquote() << "WS: Error String: " + m_socket.errorString();
}

void IWebSocketClient::onPong(qlonglong elapsedTime, QByteArray payload)
{
    Q_UNUSED(elapsedTime)
    Q_UNUSED(payload)
    m_nMissedPongs = 0;
}

void IWebSocketClient::onPingTimerTick() {}
