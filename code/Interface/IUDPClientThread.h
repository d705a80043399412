#pragma once

#include "Interface/ICountedQueue.h"
#include "Interface/UDPMessageItem.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

class IUDPClient;
class PProtocol;

// The dispatch worker of the UDP transport. Like the TCP worker, but every
// message waits for its reply, a message is sent at most four times, it ticks
// only while it has work, and replies are read for the array's "ACK", "NACK"
// and "NACK BUSY" prefixes. Each accepted line reaches the protocol with a key
// that names the query it answers, marked when it is not a plain answer.
// Every message is answered once: a message that cannot be sent, or that is
// dropped when processing stops, hears the same failure as one whose retries
// ran out, from the event loop. A WaitForResponseOnce message is sent once.
// While processing is active the tick still sleeps when nothing is queued or
// awaited, and wakes for the next message queued.
class IUDPClientThread : public QThread
{
    Q_OBJECT

public:
    enum MessageState { Idle = 0, WaitingForReply = 1, Resend = 2 };

    static constexpr int MaxSendCount = 4;
    static constexpr int DispatchIntervalMs = 10;

    explicit IUDPClientThread(IUDPClient *client);
    ~IUDPClientThread() override;

    // The client's outgoing and received queues; null detaches the worker.
    void initializeThreadObjects(ICountedQueue<UDPMessageItem> *toSend, ICountedQueue<QByteArray> *received);
    // Held guarded: a protocol that goes first leaves the worker with none.
    // The worker reads it only on the GUI thread, where the protocol lives
    // and is deleted (the thread runs an empty event loop).
    void setProtocol(PProtocol *protocol);
    bool isMessageProcessingActive() const { return m_bProcessingActive; }
    MessageState getState() const { return m_eState; }
    int getSendCount() const { return m_nSendCount; }
    // Dispatch steps taken since construction, and whether the tick runs.
    int getDispatchStepCount() const { return m_nDispatchSteps; }
    bool isTicking() const { return m_DispatchTimer.isActive(); }
    // Tells the protocol, from the event loop, that the message expecting
    // this text failed.
    void failLater(const QByteArray &expected);

signals:
    void messageError(QByteArray bytes);

public slots:
    void onStartMessageProcessing();
    void onQuitMessageProcessing();
    void onReplyReady();

private slots:
    void onDispatch();

protected:
    void run() override;

private:
    bool checkForMessage();
    void sendCurrentMessage();
    bool checkForReply();
    bool checkQueryResponse(const QByteArray &received);
    void receiveErrorDetected();
    void processNetworkErrorAfterRetryLimitReached();
    void checkAndStopMessageProcessing();
    void resetMessageProcessing();
    void takeAllReceived();
    void failOutstandingMessages();
    bool hasWork() const;
    void wake();
    void scheduleNextStep();

    QPointer<PProtocol> m_pProtocol;
    ICountedQueue<UDPMessageItem> *m_pMessagesToSendQueue = nullptr;
    ICountedQueue<QByteArray> *m_pReceivedMessagesQueue = nullptr;
    bool m_bProcessingActive = false;
    UDPMessageItem m_CurrentMessage;
    int m_nSendCount = 0;
    MessageState m_eState = Idle;
    QTimer m_ReplyTimer;
    QTimer m_DispatchTimer;
    IUDPClient *m_pClient = nullptr;
    QElapsedTimer m_LastStep;
    int m_nDispatchSteps = 0;
};
