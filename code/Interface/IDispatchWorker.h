#pragma once

#include "Interface/ICountedQueue.h"
#include "Interface/MessageItem.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

class PProtocol;

// The dispatch worker of a device transport: every tick it sends the next
// queued message, waits for its answer, sends it again while attempts are
// left, and hands the accepted replies to the protocol. A transport supplies
// how a message is written, how a reply is judged, how many attempts a
// message gets and what happens when one is answered or given up.
//
// The tick runs only while there is work: a message queued, an answer
// awaited, a resend due, or (where replies come unasked) a reply to hand on.
// An idle worker costs nothing; what is queued while it sleeps goes out on
// the next tick of the pace it kept, as if the tick had never stopped.
//
// The thread only runs an empty event loop: the worker object and its timers
// live on the GUI thread, so every step runs there and nothing ever blocks.
class IDispatchWorker : public QThread
{
    Q_OBJECT

public:
    enum MessageState { Idle = 0, WaitingForReply = 1, Resend = 2 };

    static constexpr int DispatchIntervalMs = 10;

    ~IDispatchWorker() override;

    // The client's outgoing and received queues; null detaches the worker.
    void initializeThreadObjects(ICountedQueue<MessageItem> *toSend, ICountedQueue<QByteArray> *received);
    // Held guarded: a protocol that goes first leaves the worker with none.
    // The worker reads it only on the GUI thread, where the protocol lives
    // and is deleted (the thread runs an empty event loop).
    void setProtocol(PProtocol *protocol);
    // Stops processing, lets go of the queues and ends the thread: after this
    // the client may drop its queues.
    void shutDown();

    bool isMessageProcessingActive() const { return m_bProcessingActive; }
    MessageState getState() const { return m_eState; }
    int getSendCount() const { return m_nSendCount; }
    const MessageItem &getCurrentMessage() const { return m_CurrentMessage; }
    // Dispatch steps taken since construction, and whether the tick runs.
    int getDispatchStepCount() const { return m_nDispatchSteps; }
    // Messages that have left the queue since construction: taken to be sent,
    // or dropped with the queue.
    quint64 getMessagesTaken() const { return m_nMessagesTaken; }
    // The transport's number of the message taken last to be sent.
    quint64 getLastTakenNumber() const { return m_nLastTakenNumber; }
    bool isTicking() const { return m_DispatchTimer.isActive(); }
    // Takes the oldest queued message that matches out of the queue without
    // sending it; it counts as taken, so marks of what stood behind it hold.
    bool dropQueuedMessage(const std::function<bool(const MessageItem &)> &matches);

signals:
    void messageError(QByteArray bytes);
    // A queued message was taken and sent.
    void messageTakenFromQueue();

public slots:
    void onStartMessageProcessing();
    void onQuitMessageProcessing();
    void onReplyReady();

private slots:
    void onDispatch();

protected:
    // What one received reply means for the message in flight.
    enum class Check {
        Accepted,     // answers it; later replies are read too
        Acknowledged, // answers it; later replies stay queued for the next step
        Refused,      // does not answer it: the attempt failed
        Ignored       // neither: keep waiting
    };

    explicit IDispatchWorker(QObject *parent);
    void run() override;

    // Writes the bytes, reporting how many went out; false when there is
    // nothing to write with (the message then stays where it is).
    virtual bool writeMessage(const QByteArray &bytes, uint &bytesWritten) = 0;
    virtual Check checkReply(const QByteArray &reply) = 0;
    // Attempts the message in flight gets, the first send included.
    virtual int sendLimit() const = 0;
    // Replies come unasked (subscriptions): they are work by themselves, and
    // a message need not wait for the one before it to be answered.
    virtual bool takesUnaskedReplies() const { return false; }
    // A new message was taken from the queue and is about to go out.
    virtual void messageTaken() {}
    virtual void messageAnswered() {}
    virtual void messageGivenUp() {}
    // The reply timer ran out with nothing that answered the message.
    virtual void replyTimedOut() {}
    // Processing restarts or stops: the messages in flight and queued are
    // about to be dropped.
    virtual void abandonOutstandingMessages() {}

    PProtocol *protocol() const;
    ICountedQueue<MessageItem> *messagesToSend() const { return m_pMessagesToSendQueue; }
    ICountedQueue<QByteArray> *receivedReplies() const { return m_pReceivedMessagesQueue; }
    // Stops the tick and processing until the next start.
    void stopProcessing();
    // Something was queued or may be handed on now.
    void wake();
    void takeAllReceived();
    void forgetCurrentMessage() { m_CurrentMessage = MessageItem(); }

private:
    bool checkForMessage();
    void sendCurrentMessage();
    bool checkForReply();
    void receiveErrorDetected();
    void resetMessageProcessing();
    bool hasWork() const;
    void scheduleNextStep();
    void detachAndEndThread();

    QPointer<PProtocol> m_pProtocol;
    ICountedQueue<MessageItem> *m_pMessagesToSendQueue = nullptr;
    ICountedQueue<QByteArray> *m_pReceivedMessagesQueue = nullptr;
    bool m_bProcessingActive = false;
    MessageItem m_CurrentMessage;
    int m_nSendCount = 0;
    MessageState m_eState = Idle;
    QTimer m_ReplyTimer;
    QTimer m_DispatchTimer;
    QElapsedTimer m_LastStep;
    int m_nDispatchSteps = 0;
    quint64 m_nMessagesTaken = 0;
    quint64 m_nLastTakenNumber = 0;
};
