#pragma once

#include "Interface/ICountedQueue.h"
#include "Interface/MessageItem.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

class ITcpClient;
class PProtocol;

// The dispatch worker of the TCP transport. Every 10 ms it sends the next
// queued message, waits for the ACK byte or for a reply that starts with the
// message's key, sends a message at most three times, and hands every accepted
// reply, line by line, to the protocol.
//
// The tick runs only while there is work: a message queued, an answer
// awaited, a resend due, or (with subscriptions) a reply to hand on. An idle
// worker costs nothing; what is queued while it sleeps goes out on the next
// tick of the pace it kept, as if the tick had never stopped.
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

    // The client's outgoing and received queues; null detaches the worker.
    void initializeThreadObjects(ICountedQueue<MessageItem> *toSend, ICountedQueue<QByteArray> *received);
    // Held guarded: a protocol that goes first leaves the worker with none.
    // The worker reads it only on the GUI thread, where the protocol lives
    // and is deleted (the thread runs an empty event loop).
    void setProtocol(PProtocol *protocol);
    void setSupportsSubscriptions(bool supported);
    bool supportsSubscriptions() const { return m_bSupportsSubscriptions; }
    bool isMessageProcessingActive() const { return m_bProcessingActive; }

    MessageState getState() const { return m_eState; }
    int getSendCount() const { return m_nSendCount; }
    const MessageItem &getCurrentMessage() const { return m_CurrentMessage; }
    // Dispatch steps taken since construction, and whether the tick runs.
    int getDispatchStepCount() const { return m_nDispatchSteps; }
    bool isTicking() const { return m_DispatchTimer.isActive(); }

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
    Check checkACK(const QByteArray &reply);
    Check checkQueryResponse(const QByteArray &reply);
    void forwardReply(const QByteArray &reply);
    bool answersCurrentMessage(const QByteArray &reply) const;
    void receiveErrorDetected();
    void resetMessageProcessing();
    void dropStaleReplies();
    void takeAllReceived();
    bool hasWork() const;
    void wake();
    void scheduleNextStep();

    QPointer<PProtocol> m_pProtocol;
    ICountedQueue<MessageItem> *m_pMessagesToSendQueue = nullptr;
    ICountedQueue<QByteArray> *m_pReceivedMessagesQueue = nullptr;
    bool m_bProcessingActive = false;
    MessageItem m_CurrentMessage;
    int m_nSendCount = 0;
    MessageState m_eState = Idle;
    QTimer m_ReplyTimer;
    QTimer m_DispatchTimer;
    bool m_bSupportsSubscriptions = false;
    QElapsedTimer m_LastStep;
    int m_nDispatchSteps = 0;
};
