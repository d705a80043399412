#include "Interface/ITcpClientThread.h"

#include "Interface/ILog.h"
#include "Interface/ITcpClient.h"
#include "Protocol/PProtocol.h"

#include <QDebug>
#include <QTime>

namespace {
constexpr char Ack = 0x06;
constexpr char Nak = 0x15;

QString timeStamp()
{
    return QTime::currentTime().toString(QStringLiteral("H:mm:ss.zzz"));
}
} // namespace

ITcpClientThread::ITcpClientThread(ITcpClient *client) : IDispatchWorker(client) {}

void ITcpClientThread::setSupportsSubscriptions(bool supported)
{
    m_bSupportsSubscriptions = supported;
    // Replies that waited for a message may now be handed on by themselves.
    wake();
}

bool ITcpClientThread::writeMessage(const QByteArray &bytes, uint &bytesWritten)
{
    emit sendMessage(bytes, bytesWritten);
    return true;
}

void ITcpClientThread::messageTaken()
{
    // Without subscriptions a reply is matched to the message in flight: one
    // that came before this message was sent cannot answer it.
    if (!m_bSupportsSubscriptions)
        dropStaleReplies();
}

ITcpClientThread::Check ITcpClientThread::checkReply(const QByteArray &reply)
{
    // A line of this batch withdrew subscriptions (the device answered the
    // probe "no") while nothing is awaited: what is left answers nothing and
    // is dropped, neither an error nor a reply.
    if (!m_bSupportsSubscriptions && getState() != WaitingForReply) {
        qCDebug(lcInterface).noquote() << "ITcpClientThread: unsolicited reply dropped:" << reply.left(80);
        return Check::Ignored;
    }

    int waitType = getCurrentMessage().waitType;
    if (m_bSupportsSubscriptions && (waitType == WaitForAck || waitType == NoWait))
        waitType = WaitForResponse;

    if (waitType == WaitForAck) {
        // The ACK answers the message; whatever came with it waits its turn.
        const Check check = checkACK(reply);
        return check == Check::Accepted ? Check::Acknowledged : check;
    }
    if (waitType == WaitForResponse)
        return checkQueryResponse(reply);
    Q_ASSERT_X(false, "ITcpClientThread::checkForReply", "Unnecessary wait for response");
    return Check::Refused;
}

ITcpClientThread::Check ITcpClientThread::checkACK(const QByteArray &reply)
{
    if (reply.isEmpty())
        return Check::Refused;

    const char first = reply.at(0);
    if (first == Ack) {
        if (reply.size() > 1) {
            // Data behind the ACK is a reply of its own, taken up next.
            receivedReplies()->prepend(reply.mid(1));
        }
        return Check::Accepted;
    }
    if (first == Nak) {
        qCDebug(lcInterface).noquote() << timeStamp() << "RECEIVED NAK, not ACK";
        return Check::Refused;
    }
    qCDebug(lcInterface).noquote() << timeStamp()
                                   << "RECEIVED FIRST BYTE = " + QString(QLatin1Char(first)) +
                                          ", EXPECTED ACK";
    return Check::Refused;
}

ITcpClientThread::Check ITcpClientThread::checkQueryResponse(const QByteArray &reply)
{
    int start = 0;
    bool onlyAcks = !reply.isEmpty();
    while (start < reply.size() && (reply.at(start) == Ack || reply.at(start) == Nak)) {
        if (reply.at(start) != Ack)
            onlyAcks = false;
        ++start;
    }
    const QByteArray body = reply.mid(start);
    if (!body.isEmpty())
        onlyAcks = false;

    // An acknowledgement on its own is not the answer to a query: keep
    // waiting for the reply itself.
    if (onlyAcks && !m_bSupportsSubscriptions)
        return Check::Ignored;

    const bool accepted = m_bSupportsSubscriptions || answersCurrentMessage(body);
    if (accepted)
        forwardReply(body);
    return accepted ? Check::Accepted : Check::Refused;
}

// A reply answers the message when it begins with the expected key. Meter
// keys name a card slot in hexadecimal, which devices write in either case.
bool ITcpClientThread::answersCurrentMessage(const QByteArray &reply) const
{
    const QByteArray &expected = getCurrentMessage().expected;
    if (expected.isEmpty())
        return true;
    if (!expected.startsWith("GL ") || reply.size() < expected.size())
        return reply.startsWith(expected);
    return qstrnicmp(reply.constData(), expected.constData(), size_t(expected.size())) == 0;
}

void ITcpClientThread::forwardReply(const QByteArray &reply)
{
    if (!protocol() || reply.isEmpty())
        return;
    const QList<QByteArray> lines = reply.split('\r');
    for (const QByteArray &line : lines)
        protocol()->readData(line, QString());
}

void ITcpClientThread::messageAnswered()
{
    emit replyAccepted();
}

void ITcpClientThread::messageGivenUp()
{
    qCDebug(lcInterface).noquote() << timeStamp() << "Message given up after" << MaxSendCount
                                   << "attempts:" << getCurrentMessage().message.trimmed();
    if (getCurrentMessage().number > 0)
        emit messageLost(getCurrentMessage().number);
}

// The message in flight (unless answered or never awaited) and every queued
// one go with the connection.
void ITcpClientThread::abandonOutstandingMessages()
{
    QList<quint64> lost;
    if (getState() != Idle && getCurrentMessage().number > 0)
        lost.append(getCurrentMessage().number);
    if (messagesToSend()) {
        for (const MessageItem &item : messagesToSend()->items()) {
            if (item.number > 0)
                lost.append(item.number);
        }
    }
    for (quint64 number : std::as_const(lost))
        emit messageLost(number);
}

void ITcpClientThread::replyTimedOut()
{
    if (protocol())
        protocol()->checkForSubscriptionResponseTimeout(QString::fromUtf8(getCurrentMessage().expected));
}

void ITcpClientThread::dropStaleReplies()
{
    ICountedQueue<QByteArray> *received = receivedReplies();
    if (!received || received->isEmpty())
        return;
    qCDebug(lcInterface).noquote() << timeStamp() << "Dropping" << received->size()
                                   << "unsolicited or late replies";
    takeAllReceived();
}
