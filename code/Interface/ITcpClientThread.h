#pragma once

#include "Interface/MessageItem.h"

#include <QByteArray>
#include <QQueue>
#include <QThread>
#include <QTimer>

class ITcpClient;
class PProtocol;
class QSemaphore;

// The dispatch worker of the TCP transport. Every 10 ms it sends the next
// queued message, waits for the ACK byte or for a reply that starts with the
// message's key, sends a message at most three times, and hands every accepted
// reply, line by line, to the protocol.
//
// The thread only runs an empty event loop: the worker object and its timers
// live on the GUI thread, so every step runs there and nothing ever blocks.
class ITcpClientThread : public QThread
{
    Q_OBJECT

public:
    enum MessageState { Idle = 0, WaitingForReply = 1, Resend = 2 };

    // Attempts per message: the first send and two more.
    static constexpr int MaxSendCount = 3;
    static constexpr int DispatchIntervalMs = 10;

    explicit ITcpClientThread(ITcpClient *client);
    ~ITcpClientThread() override;

    void initializeThreadObjects(QQueue<MessageItem> *toSend, QSemaphore *toSendCount,
                                 QQueue<QByteArray> *received, QSemaphore *receivedCount);
    void setProtocol(PProtocol *protocol) { m_pProtocol = protocol; }
    void setSupportsSubscriptions(bool supported) { m_bSupportsSubscriptions = supported; }
    bool supportsSubscriptions() const { return m_bSupportsSubscriptions; }
    bool isMessageProcessingActive() const { return m_bProcessingActive; }

    MessageState getState() const { return m_eState; }
    int getSendCount() const { return m_nSendCount; }
    const MessageItem &getCurrentMessage() const { return m_CurrentMessage; }

signals:
    void messageError(QByteArray bytes);
    // A reply (or ACK) answered the message in flight: the link works.
    void replyAccepted();
    // Connected directly: the client writes the bytes and reports how many the
    // socket accepted.
    void sendMessage(QByteArray bytes, uint &bytesWritten);

public slots:
    void onStartMessageProcessing();
    void onQuitMessageProcessing();
    void onReplyReady();

private slots:
    void onDispatch();

protected:
    void run() override;

private:
    enum class Check { Accepted, Refused, Ignored };

    bool checkForMessage();
    void sendCurrentMessage();
    bool checkForReply();
    Check checkACK();
    Check checkQueryResponse();
    void forwardReply(const QByteArray &reply);
    bool answersCurrentMessage(const QByteArray &reply) const;
    void receiveErrorDetected();
    void resetMessageProcessing();
    void dropStaleReplies();
    void takeAllReceived();

    PProtocol *m_pProtocol = nullptr;
    QQueue<MessageItem> *m_pMessagesToSendQueue = nullptr;
    QSemaphore *m_pMessagesToSendSemaphore = nullptr;
    QQueue<QByteArray> *m_pReceivedMessagesQueue = nullptr;
    QSemaphore *m_pReceivedMessagesSemaphore = nullptr;
    bool m_bProcessingActive = false;
    MessageItem m_CurrentMessage;
    int m_nSendCount = 0;
    MessageState m_eState = Idle;
    QTimer m_ReplyTimer;
    QTimer m_DispatchTimer;
    bool m_bSupportsSubscriptions = false;
};
