#pragma once

#include "Interface/IBurstLog.h"
#include "Interface/ICountedQueue.h"
#include "Interface/IHostInterface.h"
#include "Interface/IUDPClientThread.h"
#include "Interface/UDPMessageItem.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>

class QUdpSocket;

// The UDP transport of the loudspeaker arrays: ASCII datagrams from a local
// socket to the array's address and port; every datagram that comes back from
// that address is one reply. It has no connection and never reports itself
// online.
class IUDPClient : public IHostInterface
{
    Q_OBJECT

public:
    static constexpr int MaxQueuedMessages = 1000;
    static constexpr int MaxQueuedReplies = 1000;

    IUDPClient();
    ~IUDPClient() override;

    bool open() override;
    bool close() override;
    void attach() override;
    void release() override;
    int writeData(const char *data, uint length, WaitType waitType, const char *expected,
                  int timeout) override;
    QString getStatusLabel() override;
    QString getInterfaceName() override;
    void setProtocol(PProtocol *protocol) override;

    bool isOpen() const { return m_pUDPSocket != nullptr; }
    // Takes one datagram as it came off the socket: refused unless it comes
    // from the device, else queued as one reply for the dispatch worker.
    void receiveDatagram(const QByteArray &data, const QHostAddress &sender, quint16 senderPort);
    // The local port the socket is bound to, 0 when closed.
    quint16 getLocalPort() const;
    int getQueuedMessageCount() const override;
    IBurstLog &droppedReplies() { return m_DroppedReplies; }
    IBurstLog &refusedDatagrams() { return m_RefusedDatagrams; }
    quint64 getMessagesTaken() const override { return m_Worker.getMessagesTaken(); }
    IUDPClientThread *getWorker() { return &m_Worker; }
    const IUDPClientThread *getWorker() const { return &m_Worker; }

    // Sends the bytes as one datagram; the worker calls it directly.
    void onSendMessage(const QByteArray &bytes, uint &bytesWritten);

signals:
    void startMessageProcessing();
    void quitMessageProcessing();
    void replyReady();
    void connectionActive();

public slots:
    void dataReady();
    void error(QAbstractSocket::SocketError socketError);
    void stateChanged(QAbstractSocket::SocketState socketState);
    void onMessageSendError(QByteArray bytes);

private:
    void announceInterfaceChanged(bool online);
    bool isFromDevice(const QHostAddress &sender) const;
    void queueReply(const QByteArray &reply);
    static void reportDroppedReplies(int count);
    void reportRefusedDatagrams(int count);

    QUdpSocket *m_pUDPSocket = nullptr;
    int m_nSocketError = -1;
    int m_nSocketState = 0;
    // The worker is declared after the queues it reads, so it goes before
    // them.
    ICountedQueue<UDPMessageItem> m_MessagesToSendQueue;
    ICountedQueue<QByteArray> m_ReceivedMessagesQueue;
    IUDPClientThread m_Worker{this};
    bool m_bQueueFullWarned = false;
    // Replies dropped because too many were waiting: a flood of datagrams
    // is told once per burst, with its count.
    IBurstLog m_DroppedReplies;
    // Datagrams from other senders than the device, told once per burst.
    IBurstLog m_RefusedDatagrams;
    QString m_FirstRefusedSender;
};
