#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketProtocol>

#include <functional>

// Keeps the WebSocket stream of a networked amplifier ("ws://<address>/socket.io")
// and hands every text message, unchanged, to up to two consumers: the first
// success callback, then the second. It does not read the socket.io frames.
// It never reconnects by itself; its consumers call restart(). Every end of
// the stream, including an attempt that never connected, is reported once
// through websocketDisconnected().
class IWebSocketClient : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(const QString &)>;

    // One socket.io frame is small; a larger message is refused by the socket.
    static constexpr quint64 MaxMessageBytes = 4 * 1024 * 1024;

    explicit IWebSocketClient(QObject *parent = nullptr);
    ~IWebSocketClient() override;

    // Opens the stream to the host, which must be an IP address or a plain
    // host name; any other text is refused with a warning.
    void open(QString host);
    void close();
    // Closes and opens again on the URL of the last open().
    void restart();
    bool getIsRunning() const { return m_bRunning; }
    QUrl getUrl() const { return m_url; }

    void setFirstSuccessCallBack(Callback callback) { m_firstSuccess = std::move(callback); }
    void setFirstErrorCallBack(Callback callback) { m_firstError = std::move(callback); }
    void setSecondSuccessCallBack(Callback callback) { m_secondSuccess = std::move(callback); }
    void setSecondErrorCallBack(Callback callback) { m_secondError = std::move(callback); }

    // Test seam: the port of the stream; 0 (the default) is the WebSocket
    // default port 80.
    void setPort(int port) { m_nPort = port; }
    // How the stream reaches the amplifier (always directly).
    QNetworkProxy::ProxyType proxyType() const { return m_socket.proxy().type(); }

    // The text of a close code as the error callbacks receive it.
    static QString closeCodeText(int code);

signals:
    void websocketDisconnected();

private slots:
    void onConnected();
    void onMesssageReceived(QString message);
    void onStateChanged(QAbstractSocket::SocketState state);
    void onErrorReceived(QWebSocketProtocol::CloseCode errorCode);
    void onAboutToClose();
    void onDisconnected();
    void onErrorOccurred(QAbstractSocket::SocketError error);
    void onPong(qlonglong elapsedTime, QByteArray payload);
    void onPingTimerTick();

private:
    void setupSlots();
    void openSocket();
    void reportStreamEnd();

    QTimer m_pingTimer;
    int m_nMissedPongs = 0;
    bool m_bConnecting = false;
    bool m_bOpenRequested = false;
    QHostAddress m_hostAddress;
    QWebSocket m_socket;
    QUrl m_url;
    bool m_bRunning = false;
    Callback m_firstSuccess;
    Callback m_firstError;
    Callback m_secondSuccess;
    Callback m_secondError;

    int m_nPort = 0;
    bool m_bCloseRequested = false; // our own close(): not an error of the stream
    bool m_bStreamLive = false;     // between an attempt and its end, for one report per end
    bool m_bClosing = false;        // a closing handshake began
};
