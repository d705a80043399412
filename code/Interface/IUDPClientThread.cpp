/*
 * Supplies the UDP-specific steps of the dispatch loop. Each outgoing message goes straight to the
 * client's socket. Each incoming datagram is checked against the current message's expected key
 * once its ACK or NACK prefix is stripped, and each accepted line is forwarded to the protocol.
 * When a message is answered or given up, processing stops only if the send queue is empty.
 * Failures reach the protocol through readData with a network-error key: at once when retries run
 * out, or queued on the event loop when messages are abandoned.
 */
#include "Interface/IUDPClientThread.h"

#include "Interface/ILog.h"
#include "Interface/IUDPClient.h"
#include "Protocol/PProtocol.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QTime>

IUDPClientThread::IUDPClientThread(IUDPClient *client) : IDispatchWorker(client), m_pClient(client) {}

bool IUDPClientThread::writeMessage(const QByteArray &bytes, uint &bytesWritten)
{
    // Returns false without a client; otherwise the bytes are handed to the socket and true is
    // returned, whatever onSendMessage puts into bytesWritten.
    if (!m_pClient)
        return false;
    m_pClient->onSendMessage(bytes, bytesWritten);
    return true;
}

int IUDPClientThread::sendLimit() const
{
    // A WaitForResponseOnce message gets a single send; any other gets up to MaxSendCount, that is
    // four.
    return getCurrentMessage().waitType == WaitForResponseOnce ? 1 : MaxSendCount;
}

IUDPClientThread::Check IUDPClientThread::checkReply(const QByteArray &reply)
{
    const int waitType = getCurrentMessage().waitType;
    if (waitType == WaitForResponse || waitType == WaitForMultiResponse || waitType == WaitForResponseOnce)
        return checkQueryResponse(reply) ? Check::Accepted : Check::Refused;
    // Any other wait type should not be waiting for a reply here: debug builds stop on the
    // assertion, and release builds refuse the reply.
    Q_ASSERT_X(false, "IUDPClientThread::checkForReply", "Unnecessary wait for response");
    return Check::Refused;
}

bool IUDPClientThread::checkQueryResponse(const QByteArray &received)
{
    const MessageItem &current = getCurrentMessage();
    const QByteArray reply = received.trimmed();
    const QByteArray key = current.expected.trimmed();

    // Example: an expected "VOL" and a reply "ACK VOL 5" give one line. The prefix is removed,
    // "VOL 5" starts with the key, and the protocol gets readData("VOL 5", "VOL").
    const QList<QByteArray> lines = reply.split('\r');
    const QList<QByteArray> expectedLines = key.split('\r');
    // Lines are matched one by one only when the reply has exactly as many lines as the expected
    // key. Otherwise every line must start with the whole key.
    const bool multiLine = current.waitType == WaitForMultiResponse && lines.size() == expectedLines.size();

    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i).trimmed();
        // A busy device refuses the whole reply, so it counts as unanswered. This test comes
        // before the plain NACK prefix, which would otherwise strip it.
        if (line.startsWith("NACK BUSY"))
            return false;
        bool nack = false;
        if (line.startsWith("ACK")) {
            line.remove(0, 3);
        } else if (line.startsWith("NACK")) {
            line.remove(0, 4);
            nack = true;
        }
        line = line.trimmed();

        QByteArray lineKey;
        bool matches;
        if (multiLine) {
            lineKey = expectedLines.at(i).trimmed();
            matches = line.startsWith(lineKey);
        } else {
            lineKey = key;
            matches = line.startsWith(key);
            // In single-key mode a mismatching line refuses the reply, though the lines before it
            // have already reached the protocol.
            if (!matches)
                return false;
        }

        // Empty lines are never forwarded. In multi-line mode a line that does not match is still
        // forwarded, with its key marked unknown.
        if (protocol() && !line.isEmpty()) {
            QString keyText;
            if (matches && !nack)
                keyText = QString::fromUtf8(lineKey);
            else if (matches)
                keyText = QStringLiteral("IDS_NACK_RECEIVED") + QString::fromUtf8(lineKey);
            else
                keyText = QStringLiteral("IDS_UNKNOWN_RECEIVED") +
                          QString::fromUtf8(lineKey.isEmpty() ? key : lineKey);
            protocol()->readData(line, keyText);
        }
    }
    return true;
}

void IUDPClientThread::messageAnswered()
{
    checkAndStopMessageProcessing();
}

void IUDPClientThread::messageGivenUp()
{
    processNetworkErrorAfterRetryLimitReached();
    checkAndStopMessageProcessing();
}

void IUDPClientThread::processNetworkErrorAfterRetryLimitReached()
{
    if (!protocol())
        return;
    qCDebug(lcInterface).noquote() << "UDPThread::  processNetworkErrorAfterRetryLmitReached: " +
                                          QTime::currentTime().toString(QStringLiteral("H:mm:ss.zzz"));
    // The key carries the expected text of the message whose retries ran out, so the protocol can
    // tell which query failed.
    protocol()->readData(QByteArrayLiteral("Timeout occoured"),
                         QStringLiteral("IDS_NETWORK_ERROR") +
                             QString::fromUtf8(getCurrentMessage().expected));
}

void IUDPClientThread::checkAndStopMessageProcessing()
{
    // Processing keeps running while anything is still queued; it stops only when the queue is
    // missing or empty.
    if (messagesToSend() && !messagesToSend()->isEmpty())
        return;
    stopProcessing();
}

void IUDPClientThread::failLater(const QByteArray &expected)
{
    // The protocol is guarded because the queued call runs later, when it may be gone. The key is
    // built now, while the expected text is still at hand.
    QPointer<PProtocol> guarded(protocol());
    if (!guarded)
        return;
    const QString key = QStringLiteral("IDS_NETWORK_ERROR") + QString::fromUtf8(expected);
    QMetaObject::invokeMethod(
        this,
        [guarded, key]() {
            if (guarded)
                guarded->readData(QByteArrayLiteral("Timeout occoured"), key);
        },
        Qt::QueuedConnection);
}

void IUDPClientThread::abandonOutstandingMessages()
{
    // Only a message actually in flight is failed. After it is forgotten, each message still
    // queued hears the same failure.
    if (getState() != Idle && !getCurrentMessage().message.isEmpty())
        failLater(getCurrentMessage().expected);
    forgetCurrentMessage();
    if (messagesToSend()) {
        for (const UDPMessageItem &item : messagesToSend()->items())
            failLater(item.expected);
    }
}
