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

// A reply begins with the key of its query. Meter keys name a card slot in
// hexadecimal, which devices write in either case.
bool startsWithKey(const QByteArray &reply, const QByteArray &key)
{
    if (!key.startsWith("GL ") || reply.size() < key.size())
        return reply.startsWith(key);
    return qstrnicmp(reply.constData(), key.constData(), size_t(key.size())) == 0;
}
} // namespace

ITcpClientThread::ITcpClientThread(ITcpClient *client) : IDispatchWorker(client) {}

void ITcpClientThread::setSupportsSubscriptions(bool supported)
{
    // With subscriptions every reply is handed on; without them, answers owed
    // from before are not told apart any more.
    if (supported != m_bSupportsSubscriptions)
        forgetLateAnswers();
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
        // An ACK carries no key: one still owed to an earlier message cannot
        // be told from this message's own. It answers this message: were it
        // taken for the earlier one, and this message's own answer lost, the
        // message would go out a second time.
        if (reply.size() > 1) {
            // Data behind the ACK is a reply of its own, taken up next.
            receivedReplies()->prepend(reply.mid(1));
        }
        return Check::Accepted;
    }
    if (first == Nak) {
        // While an earlier message may still be answered, a NAK may be its
        // answer: resending this message on it could make the device take it
        // twice. Were it this message's own, the message is resent when its
        // wait runs out, as a NAK would have it, only later.
        if (takeLateAcknowledgement()) {
            qCDebug(lcInterface).noquote() << timeStamp() << "RECEIVED NAK, taken for an earlier message";
            return Check::Ignored;
        }
        qCDebug(lcInterface).noquote() << timeStamp() << "RECEIVED NAK, not ACK";
        return Check::Refused;
    }
    if (takeLateAnswer(reply)) {
        forwardReply(reply);
        return Check::Ignored;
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

    if (!m_bSupportsSubscriptions) {
        // An acknowledgement on its own is not the answer to a query: keep
        // waiting for the reply itself. A NAK alone may be the late answer of
        // an earlier message, as while a set waits.
        if (onlyAcks) {
            takeLateAcknowledgement();
            return Check::Ignored;
        }
        if (body.isEmpty() && takeLateAcknowledgement())
            return Check::Ignored;
        // A reply with the key of an earlier query that ran out of time is
        // that query's answer, late: handed on, and no answer to this one.
        const bool ownKey = !getCurrentMessage().expected.isEmpty() && answersCurrentMessage(body);
        if (!ownKey && takeLateAnswer(body)) {
            forwardReply(body);
            return Check::Ignored;
        }
    }

    const bool accepted = m_bSupportsSubscriptions || answersCurrentMessage(body);
    if (accepted)
        forwardReply(body);
    return accepted ? Check::Accepted : Check::Refused;
}

// A reply answers the message when it begins with the expected key.
bool ITcpClientThread::answersCurrentMessage(const QByteArray &reply) const
{
    const QByteArray &expected = getCurrentMessage().expected;
    return expected.isEmpty() || startsWithKey(reply, expected);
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
    // A new connection is answered only for what it carries.
    forgetLateAnswers();
}

void ITcpClientThread::replyTimedOut()
{
    noteLateAnswerOwed();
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
    // Late answers that came while nothing waited are no longer owed.
    for (const QByteArray &reply : received->items()) {
        if (reply.size() == 1 && (reply.at(0) == Ack || reply.at(0) == Nak))
            takeLateAcknowledgement();
        else
            takeLateAnswer(reply);
    }
    takeAllReceived();
}

// The message in flight ran out of time: the device may still answer that
// attempt. What the answer looks like tells it apart from the answers of the
// messages after it: a reply starting with the query's key, or (keyless) an
// ACK or NAK.
void ITcpClientThread::noteLateAnswerOwed()
{
    if (m_bSupportsSubscriptions)
        return;
    const MessageItem &message = getCurrentMessage();
    if (message.waitType == WaitForAck) {
        // A keyless answer cannot be told from the next message's own: only
        // the attempts of one message are counted, so that a device that
        // never answers leaves no more NAKs taken for late answers than that.
        m_nLateAcknowledgements = qMin(m_nLateAcknowledgements + 1, int(MaxSendCount));
    } else if (message.waitType == WaitForResponse && !message.expected.isEmpty()) {
        m_LateAnswerKeys.append(message.expected);
        while (m_LateAnswerKeys.size() > MaxLateAnswers)
            m_LateAnswerKeys.removeFirst();
    }
}

// Whether the reply is the late answer of an earlier query; if so, that
// answer is no longer owed.
bool ITcpClientThread::takeLateAnswer(const QByteArray &reply)
{
    if (reply.isEmpty())
        return false;
    for (int i = 0; i < m_LateAnswerKeys.size(); ++i) {
        if (!startsWithKey(reply, m_LateAnswerKeys.at(i)))
            continue;
        m_LateAnswerKeys.removeAt(i);
        qCDebug(lcInterface).noquote() << timeStamp() << "Late answer of an earlier query:" << reply.left(80);
        return true;
    }
    return false;
}

bool ITcpClientThread::takeLateAcknowledgement()
{
    if (m_nLateAcknowledgements == 0)
        return false;
    --m_nLateAcknowledgements;
    return true;
}

void ITcpClientThread::forgetLateAnswers()
{
    m_LateAnswerKeys.clear();
    m_nLateAcknowledgements = 0;
}
