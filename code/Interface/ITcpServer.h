#pragma once

#include "Interface/IInterface.h"

#include <QAbstractSocket>

class QTcpServer;
class QTcpSocket;

// The transport of receive mode: listens on one port, takes one client (the
// design tool), stops listening, and hands every chunk the client sends to
// its protocol. There is no framing: the client's disconnection ends the
// transfer and is announced with connectionClose(). A transfer beyond the
// size limit is cut off; transferFailed() tells the protocol whether the
// transfer ended in a way that must not replace anything: only an orderly
// close by the client ends it well, a connection reset does not.
class ITcpServer : public IInterface
{
    Q_OBJECT

public:
    static constexpr uint DefaultPort = 10056;
    static constexpr qint64 DefaultMaxTransferBytes = 64 * 1024 * 1024;

    ITcpServer();
    ~ITcpServer() override;

    bool open() override;
    bool close() override;
    int writeData(const char *data, uint length, WaitType waitType, const char *expected,
                  int timeout) override;
    int readData(char *data, uint length, char *expected, uint expectedLength) override;
    void trace() override;
    QString getInterfaceName() override;
    void setPort(uint port) override;

    // The port listened on: the chosen one when the port was 0, else 0 when
    // the server is not listening.
    quint16 serverPort() const;
    bool isListening() const;
    void setMaxTransferBytes(qint64 bytes) { m_nMaxTransferBytes = bytes; }
    qint64 maxTransferBytes() const { return m_nMaxTransferBytes; }
    // True when the client's transfer went over the limit, was reset or ended
    // with a socket error other than the client closing the connection.
    bool transferFailed() const { return m_bTransferFailed; }
    // True when the transfer was cut off for going over the limit.
    bool transferTooLarge() const { return m_bTransferTooLarge; }
    qint64 receivedBytes() const { return m_nReceivedBytes; }
    // Why the last open() could not listen.
    QString listenError() const { return m_listenError; }

    void debugMessage(const QString &text);

private slots:
    void newConnection();
    void error(QAbstractSocket::SocketError socketError);
    void serverror(QAbstractSocket::SocketError socketError);
    void stateChanged(QAbstractSocket::SocketState socketState);
    void connected();
    void disconnected();
    void readyRead();
    void readChannelFinished();
    void aboutToClose();

private:
    bool openServer();
    void logMessage(const QString &text);
    void refuse(QTcpSocket *socket);
    void watchConnection(QTcpSocket *socket);
    bool connectionWasReset() const;
    void releaseWatch();

    QTcpServer *m_pTcpServer = nullptr;
    QTcpSocket *m_pClientSocket = nullptr;
    quint32 m_nPort = DefaultPort;
    bool m_bDebugMessages = false;
    bool m_bRelisten = false;

    qint64 m_nMaxTransferBytes = DefaultMaxTransferBytes;
    qint64 m_nReceivedBytes = 0;
    bool m_bTransferFailed = false;
    bool m_bTransferTooLarge = false;
    int m_nWatchDescriptor = -1;
    QString m_listenError;
};
