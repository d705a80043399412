#pragma once

#include "Interface/IDispatchWorker.h"
#include "Interface/UDPMessageItem.h"

class IUDPClient;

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
class IUDPClientThread : public IDispatchWorker
{
    Q_OBJECT

public:
    static constexpr int MaxSendCount = 4;

    explicit IUDPClientThread(IUDPClient *client);

    // Tells the protocol, from the event loop, that the message expecting
    // this text failed.
    void failLater(const QByteArray &expected);

protected:
    bool writeMessage(const QByteArray &bytes, uint &bytesWritten) override;
    Check checkReply(const QByteArray &reply) override;
    int sendLimit() const override;
    void messageAnswered() override;
    void messageGivenUp() override;
    void abandonOutstandingMessages() override;

private:
    bool checkQueryResponse(const QByteArray &received);
    void processNetworkErrorAfterRetryLimitReached();
    void checkAndStopMessageProcessing();

    IUDPClient *m_pClient = nullptr;
};
