#pragma once

#include "Interface/IDispatchWorker.h"

class ITcpClient;

// The dispatch worker of the TCP transport. Every 10 ms it sends the next
// queued message, waits for the ACK byte or for a reply that starts with the
// message's key, sends a message at most three times, and hands every accepted
// reply, line by line, to the protocol. With subscriptions every reply is
// handed on, asked for or not, and the next message does not wait for the
// answer to the one before.
class ITcpClientThread : public IDispatchWorker
{
    Q_OBJECT

public:
    // Attempts per message: the first send and two more.
    static constexpr int MaxSendCount = 3;
    // Late replies still owed to queries that ran out of time, kept at most
    // (the newest): one comes soon after its own query.
    static constexpr int MaxLateAnswers = 16;

    explicit ITcpClientThread(ITcpClient *client);

    void setSupportsSubscriptions(bool supported);
    bool supportsSubscriptions() const { return m_bSupportsSubscriptions; }

signals:
    // A reply (or ACK) answered the message in flight: the link works.
    void replyAccepted();
    // Connected directly: the client writes the bytes and reports how many the
    // socket accepted.
    void sendMessage(QByteArray bytes, uint &bytesWritten);
    // A numbered message will never be answered (see IInterface::messageLost).
    void messageLost(quint64 number);

protected:
    bool writeMessage(const QByteArray &bytes, uint &bytesWritten) override;
    Check checkReply(const QByteArray &reply) override;
    int sendLimit() const override { return MaxSendCount; }
    bool takesUnaskedReplies() const override { return m_bSupportsSubscriptions; }
    void messageTaken() override;
    void messageAnswered() override;
    void messageGivenUp() override;
    void replyTimedOut() override;
    void abandonOutstandingMessages() override;

private:
    Check checkACK(const QByteArray &reply);
    Check checkQueryResponse(const QByteArray &reply);
    void forwardReply(const QByteArray &reply);
    bool answersCurrentMessage(const QByteArray &reply) const;
    void dropStaleReplies();
    void noteLateAnswerOwed();
    bool takeLateAnswer(const QByteArray &reply);
    bool takeLateAcknowledgement();
    void forgetLateAnswers();

    bool m_bSupportsSubscriptions = false;
    // Answers the device may still send to attempts that ran out of time:
    // the key of each query reply owed, oldest first, and the count of ACKs
    // or NAKs owed to sets.
    QList<QByteArray> m_LateAnswerKeys;
    int m_nLateAcknowledgements = 0;
};
