#include "Interface/IDispatchWorker.h"

#include "Protocol/PProtocol.h"

IDispatchWorker::IDispatchWorker(QObject *parent) : QThread(parent)
{
    m_ReplyTimer.setSingleShot(true);
    m_ReplyTimer.setInterval(200);
    // A coarse timer may run out up to 5 % early (190 ms of 200): a message
    // is resent only once its whole wait has passed since its own write.
    m_ReplyTimer.setTimerType(Qt::PreciseTimer);
    m_DispatchTimer.setSingleShot(true);
    m_DispatchTimer.setInterval(DispatchIntervalMs);
    connect(&m_DispatchTimer, &QTimer::timeout, this, &IDispatchWorker::onDispatch);
}

IDispatchWorker::~IDispatchWorker()
{
    m_DispatchTimer.stop();
    m_ReplyTimer.stop();
    detachAndEndThread();
}

void IDispatchWorker::run()
{
    exec();
}

void IDispatchWorker::setProtocol(PProtocol *protocol)
{
    m_pProtocol = protocol;
}

PProtocol *IDispatchWorker::protocol() const
{
    return m_pProtocol;
}

void IDispatchWorker::initializeThreadObjects(ICountedQueue<MessageItem> *toSend,
                                              ICountedQueue<QByteArray> *received)
{
    if (m_pMessagesToSendQueue)
        m_pMessagesToSendQueue->setAddedCallback(nullptr);
    if (m_pReceivedMessagesQueue)
        m_pReceivedMessagesQueue->setAddedCallback(nullptr);
    m_pMessagesToSendQueue = toSend;
    m_pReceivedMessagesQueue = received;
    // A reply wakes the worker only where it is work by itself (see
    // hasWork()); otherwise it is taken up while one is awaited, and then
    // the tick runs.
    if (m_pMessagesToSendQueue)
        m_pMessagesToSendQueue->setAddedCallback([this]() { wake(); });
    if (m_pReceivedMessagesQueue)
        m_pReceivedMessagesQueue->setAddedCallback([this]() { wake(); });
}

void IDispatchWorker::shutDown()
{
    onQuitMessageProcessing();
    detachAndEndThread();
}

void IDispatchWorker::detachAndEndThread()
{
    initializeThreadObjects(nullptr, nullptr);
    if (isRunning()) {
        quit();
        wait(3000);
    }
}

void IDispatchWorker::onStartMessageProcessing()
{
    resetMessageProcessing();
    m_bProcessingActive = true;
    onDispatch();
}

void IDispatchWorker::onQuitMessageProcessing()
{
    stopProcessing();
    resetMessageProcessing();
}

void IDispatchWorker::stopProcessing()
{
    m_bProcessingActive = false;
    m_DispatchTimer.stop();
}

void IDispatchWorker::onReplyReady()
{
    // A reply to the message in flight is taken up at once; anything else
    // waits for the next tick.
    if (m_eState != WaitingForReply || !m_bProcessingActive)
        return;
    m_DispatchTimer.stop();
    onDispatch();
}

void IDispatchWorker::onDispatch()
{
    if (!m_bProcessingActive || !m_pMessagesToSendQueue || !m_pReceivedMessagesQueue)
        return;
    ++m_nDispatchSteps;
    m_LastStep.start();

    switch (m_eState) {
    case Idle:
        if (!checkForMessage())
            checkForReply();
        break;
    case WaitingForReply:
        if (!checkForReply() && takesUnaskedReplies())
            checkForMessage();
        break;
    case Resend:
        sendCurrentMessage();
        break;
    default:
        Q_ASSERT_X(false, "IDispatchWorker::onDispatch",
                   qPrintable(QStringLiteral("Invalid dispatch state value : %1").arg(m_eState)));
        m_eState = Idle;
        break;
    }

    scheduleNextStep();
}

bool IDispatchWorker::hasWork() const
{
    if (!m_bProcessingActive || !m_pMessagesToSendQueue || !m_pReceivedMessagesQueue)
        return false;
    if (m_eState != Idle || !m_pMessagesToSendQueue->isEmpty())
        return true;
    return takesUnaskedReplies() && !m_pReceivedMessagesQueue->isEmpty();
}

void IDispatchWorker::scheduleNextStep()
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
void IDispatchWorker::wake()
{
    if (m_DispatchTimer.isActive() || !hasWork())
        return;
    // The step comes when the tick would have come had it never stopped.
    const qint64 sinceLastStep = m_LastStep.isValid() ? m_LastStep.elapsed() : 0;
    m_DispatchTimer.start(int(DispatchIntervalMs - sinceLastStep % DispatchIntervalMs));
}

bool IDispatchWorker::checkForMessage()
{
    MessageItem next;
    if (!m_pMessagesToSendQueue->tryTake(next))
        return false;
    ++m_nMessagesTaken;
    m_nLastTakenNumber = next.number;
    messageTaken();
    m_CurrentMessage = next;
    m_nSendCount = 0;
    sendCurrentMessage();
    emit messageTakenFromQueue();
    return true;
}

bool IDispatchWorker::dropQueuedMessage(const std::function<bool(const MessageItem &)> &matches)
{
    if (!m_pMessagesToSendQueue || !m_pMessagesToSendQueue->removeFirst(matches))
        return false;
    ++m_nMessagesTaken;
    emit messageTakenFromQueue();
    return true;
}

void IDispatchWorker::sendCurrentMessage()
{
    if (m_CurrentMessage.message.isEmpty())
        return;

    uint bytesWritten = 0;
    if (!writeMessage(m_CurrentMessage.message, bytesWritten))
        return;

    if (bytesWritten != uint(m_CurrentMessage.message.size())) {
        // A write the socket refused counts as a failed attempt, so a message
        // is never written more often than its attempts allow.
        receiveErrorDetected();
        return;
    }
    if (m_CurrentMessage.waitType == NoWait) {
        m_eState = Idle;
        return;
    }
    m_eState = WaitingForReply;
    // The reply timer also runs where replies come unasked: a reply that
    // takes longer than one tick is still a reply, not a failure.
    m_ReplyTimer.start(qMax(0, int(m_CurrentMessage.timeout)));
}

bool IDispatchWorker::checkForReply()
{
    if (m_eState != WaitingForReply && !takesUnaskedReplies())
        return false;

    bool taken = false;
    bool decided = false;
    Check outcome = Check::Ignored;
    QByteArray reply;
    while (m_pReceivedMessagesQueue->tryTake(reply)) {
        taken = true;
        const Check check = checkReply(reply);
        // The protocol may have closed the transport while handling a line.
        if (!m_bProcessingActive)
            return taken;
        if (check == Check::Ignored)
            continue;
        decided = true;
        if (check == Check::Acknowledged) {
            // Whatever came with the answer is a reply of its own and stays
            // queued, counted, for the next check.
            outcome = Check::Accepted;
            break;
        }
        outcome = check;
    }

    if (decided) {
        m_ReplyTimer.stop();
        if (outcome == Check::Accepted) {
            m_eState = Idle;
            messageAnswered();
        } else {
            receiveErrorDetected();
        }
    } else if (m_eState == WaitingForReply && !m_ReplyTimer.isActive()) {
        receiveErrorDetected();
        replyTimedOut();
    }
    return taken;
}

void IDispatchWorker::receiveErrorDetected()
{
    takeAllReceived();
    emit messageError(m_CurrentMessage.message);

    const int before = m_nSendCount++;
    if (before < sendLimit() - 1) {
        m_eState = Resend;
        return;
    }
    m_eState = Idle;
    messageGivenUp();
}

void IDispatchWorker::takeAllReceived()
{
    if (m_pReceivedMessagesQueue)
        m_pReceivedMessagesQueue->clear();
}

void IDispatchWorker::resetMessageProcessing()
{
    abandonOutstandingMessages();
    if (m_pMessagesToSendQueue) {
        m_nMessagesTaken += quint64(m_pMessagesToSendQueue->size());
        m_pMessagesToSendQueue->clear();
    }
    takeAllReceived();
    m_ReplyTimer.stop();
    m_eState = Idle;
}
