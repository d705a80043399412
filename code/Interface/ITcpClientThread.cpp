#include "Interface/ITcpClientThread.h"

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

ITcpClientThread::ITcpClientThread(ITcpClient *client) : QThread(client)
{
    m_ReplyTimer.setSingleShot(true);
    m_ReplyTimer.setInterval(200);
    m_DispatchTimer.setSingleShot(true);
    m_DispatchTimer.setInterval(DispatchIntervalMs);
    connect(&m_DispatchTimer, &QTimer::timeout, this, &ITcpClientThread::onDispatch);
}

ITcpClientThread::~ITcpClientThread()
{
    initializeThreadObjects(nullptr, nullptr);
    m_DispatchTimer.stop();
    m_ReplyTimer.stop();
    if (isRunning()) {
        quit();
        wait(3000);
    }
}

void ITcpClientThread::run()
{
    exec();
}

void ITcpClientThread::setProtocol(PProtocol *protocol)
{
    m_pProtocol = protocol;
}

void ITcpClientThread::initializeThreadObjects(ICountedQueue<MessageItem> *toSend,
                                               ICountedQueue<QByteArray> *received)
{
    if (m_pMessagesToSendQueue)
        m_pMessagesToSendQueue->setAddedCallback(nullptr);
    if (m_pReceivedMessagesQueue)
        m_pReceivedMessagesQueue->setAddedCallback(nullptr);
    m_pMessagesToSendQueue = toSend;
    m_pReceivedMessagesQueue = received;
    if (m_pMessagesToSendQueue)
        m_pMessagesToSendQueue->setAddedCallback([this]() { wake(); });
    if (m_pReceivedMessagesQueue)
        m_pReceivedMessagesQueue->setAddedCallback([this]() { wake(); });
}

void ITcpClientThread::setSupportsSubscriptions(bool supported)
{
    m_bSupportsSubscriptions = supported;
    // Replies that waited for a message may now be handed on by themselves.
    wake();
}

void ITcpClientThread::onStartMessageProcessing()
{
    resetMessageProcessing();
    m_bProcessingActive = true;
    onDispatch();
}

void ITcpClientThread::onQuitMessageProcessing()
{
    m_bProcessingActive = false;
    m_DispatchTimer.stop();
    resetMessageProcessing();
}

void ITcpClientThread::onReplyReady()
{
    // A reply to the message in flight is taken up at once; anything else
    // waits for the next tick.
    if (m_eState != WaitingForReply || !m_bProcessingActive)
        return;
    m_DispatchTimer.stop();
    onDispatch();
}

void ITcpClientThread::onDispatch()
{
    if (!m_bProcessingActive || !m_pMessagesToSendQueue || !m_pReceivedMessagesQueue)
        return;
    ++m_nDispatchSteps;
    m_LastStep.start();

    switch (m_eState) {
    case Idle:
        if (!checkForMessage() && m_bSupportsSubscriptions)
            checkForReply();
        break;
    case WaitingForReply:
        if (!checkForReply() && m_bSupportsSubscriptions)
            checkForMessage();
        break;
    case Resend:
        sendCurrentMessage();
        break;
    default:
        Q_ASSERT_X(false, "ITcpClientThread::onDispatch",
                   qPrintable(QStringLiteral("Invalid ITcpClientThread state value : %1").arg(m_eState)));
        m_eState = Idle;
        break;
    }

    scheduleNextStep();
}

bool ITcpClientThread::hasWork() const
{
    if (!m_bProcessingActive || !m_pMessagesToSendQueue || !m_pReceivedMessagesQueue)
        return false;
    if (m_eState != Idle || !m_pMessagesToSendQueue->isEmpty())
        return true;
    return m_bSupportsSubscriptions && !m_pReceivedMessagesQueue->isEmpty();
}

void ITcpClientThread::scheduleNextStep()
{
    if (hasWork())
        m_DispatchTimer.start(DispatchIntervalMs);
    else
        m_DispatchTimer.stop();
}

// Something was queued. A sleeping worker steps on the next tick of the pace
// it kept while it was awake, from the event loop (never inside the caller):
// a message goes out when it would have gone out had the tick never stopped,
// and at most one message starts per tick.
void ITcpClientThread::wake()
{
    if (m_DispatchTimer.isActive() || !hasWork())
        return;
    // The step comes when the tick would have come had it never stopped.
    const qint64 sinceLastStep = m_LastStep.isValid() ? m_LastStep.elapsed() : 0;
    m_DispatchTimer.start(int(DispatchIntervalMs - sinceLastStep % DispatchIntervalMs));
}

bool ITcpClientThread::checkForMessage()
{
    MessageItem next;
    if (!m_pMessagesToSendQueue->tryTake(next))
        return false;
    // Without subscriptions a reply is matched to the message in flight: one
    // that came before this message was sent cannot answer it.
    if (!m_bSupportsSubscriptions)
        dropStaleReplies();
    m_CurrentMessage = next;
    m_nSendCount = 0;
    sendCurrentMessage();
    return true;
}

void ITcpClientThread::sendCurrentMessage()
{
    if (m_CurrentMessage.message.isEmpty())
        return;

    uint bytesWritten = 0;
    emit sendMessage(m_CurrentMessage.message, bytesWritten);

    if (bytesWritten != uint(m_CurrentMessage.message.size())) {
        // A write the socket refused counts as a failed attempt, so a message
        // is never written more than three times.
        receiveErrorDetected();
        return;
    }
    if (m_CurrentMessage.waitType == NoWait) {
        m_eState = Idle;
        return;
    }
    m_eState = WaitingForReply;
    // The reply timer also runs with subscriptions: a reply that takes longer
    // than one tick is still a reply, not a failure.
    m_ReplyTimer.start(qMax(0, int(m_CurrentMessage.timeout)));
}

bool ITcpClientThread::checkForReply()
{
    if (m_eState != WaitingForReply && !m_bSupportsSubscriptions)
        return false;

    bool taken = false;
    bool decided = false;
    Check outcome = Check::Ignored;
    QByteArray reply;
    while (m_pReceivedMessagesQueue->tryTake(reply)) {
        taken = true;
        // A line of this batch withdrew subscriptions (the device answered
        // the probe "no") while nothing is awaited: what is left answers
        // nothing and is dropped, neither an error nor a reply.
        if (!m_bSupportsSubscriptions && m_eState != WaitingForReply) {
            qDebug().noquote() << "ITcpClientThread: unsolicited reply dropped:" << reply.left(80);
            continue;
        }

        int waitType = m_CurrentMessage.waitType;
        if (m_bSupportsSubscriptions && (waitType == WaitForAck || waitType == NoWait))
            waitType = WaitForResponse;

        Check check = Check::Refused;
        if (waitType == WaitForAck) {
            check = checkACK(reply);
        } else if (waitType == WaitForResponse) {
            check = checkQueryResponse(reply);
        } else {
            Q_ASSERT_X(false, "ITcpClientThread::checkForReply", "Unnecessary wait for response");
        }
        // The protocol may have closed the transport while handling a line.
        if (!m_bProcessingActive)
            return taken;
        if (check == Check::Ignored)
            continue;
        outcome = check;
        decided = true;
        // The ACK answers the message; whatever came with it is a reply of
        // its own and stays queued, counted, for the next check.
        if (waitType == WaitForAck && check == Check::Accepted)
            break;
    }

    if (decided) {
        m_ReplyTimer.stop();
        if (outcome == Check::Accepted) {
            m_eState = Idle;
            emit replyAccepted();
        } else {
            receiveErrorDetected();
        }
    } else if (m_eState == WaitingForReply && !m_ReplyTimer.isActive()) {
        receiveErrorDetected();
        if (m_pProtocol)
            m_pProtocol->checkForSubscriptionResponseTimeout(QString::fromUtf8(m_CurrentMessage.expected));
    }
    return taken;
}

ITcpClientThread::Check ITcpClientThread::checkACK(const QByteArray &reply)
{
    if (reply.isEmpty())
        return Check::Refused;

    const char first = reply.at(0);
    if (first == Ack) {
        if (reply.size() > 1) {
            // Data behind the ACK is a reply of its own, taken up next.
            m_pReceivedMessagesQueue->prepend(reply.mid(1));
        }
        return Check::Accepted;
    }
    if (first == Nak) {
        qDebug().noquote() << timeStamp() << "RECEIVED NAK, not ACK";
        return Check::Refused;
    }
    qDebug().noquote() << timeStamp()
                       << "RECEIVED FIRST BYTE = " + QString(QLatin1Char(first)) + ", EXPECTED ACK";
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
    const QByteArray &expected = m_CurrentMessage.expected;
    if (expected.isEmpty())
        return true;
    if (!expected.startsWith("GL ") || reply.size() < expected.size())
        return reply.startsWith(expected);
    return qstrnicmp(reply.constData(), expected.constData(), size_t(expected.size())) == 0;
}

void ITcpClientThread::forwardReply(const QByteArray &reply)
{
    if (!m_pProtocol || reply.isEmpty())
        return;
    const QList<QByteArray> lines = reply.split('\r');
    for (const QByteArray &line : lines)
        m_pProtocol->readData(line, QString());
}

void ITcpClientThread::receiveErrorDetected()
{
    takeAllReceived();
    emit messageError(m_CurrentMessage.message);

    const int before = m_nSendCount++;
    if (before < MaxSendCount - 1) {
        m_eState = Resend;
    } else {
        qDebug().noquote() << timeStamp() << "Message given up after" << MaxSendCount
                           << "attempts:" << m_CurrentMessage.message.trimmed();
        m_eState = Idle;
    }
}

void ITcpClientThread::takeAllReceived()
{
    if (m_pReceivedMessagesQueue)
        m_pReceivedMessagesQueue->clear();
}

void ITcpClientThread::dropStaleReplies()
{
    if (!m_pReceivedMessagesQueue || m_pReceivedMessagesQueue->isEmpty())
        return;
    qDebug().noquote() << timeStamp() << "Dropping" << m_pReceivedMessagesQueue->size()
                       << "unsolicited or late replies";
    takeAllReceived();
}

void ITcpClientThread::resetMessageProcessing()
{
    if (m_pMessagesToSendQueue)
        m_pMessagesToSendQueue->clear();
    takeAllReceived();
    m_ReplyTimer.stop();
    m_eState = Idle;
}
