#include "Interface/IUDPClientThread.h"

#include "Interface/IUDPClient.h"
#include "Protocol/PProtocol.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QTime>

IUDPClientThread::IUDPClientThread(IUDPClient *client) : QThread(client), m_pClient(client)
{
    m_ReplyTimer.setSingleShot(true);
    m_ReplyTimer.setInterval(200);
    m_DispatchTimer.setSingleShot(true);
    m_DispatchTimer.setInterval(DispatchIntervalMs);
    connect(&m_DispatchTimer, &QTimer::timeout, this, &IUDPClientThread::onDispatch);
}

IUDPClientThread::~IUDPClientThread()
{
    initializeThreadObjects(nullptr, nullptr);
    m_DispatchTimer.stop();
    m_ReplyTimer.stop();
    if (isRunning()) {
        quit();
        wait(3000);
    }
}

void IUDPClientThread::run()
{
    exec();
}

void IUDPClientThread::setProtocol(PProtocol *protocol)
{
    m_pProtocol = protocol;
}

void IUDPClientThread::initializeThreadObjects(ICountedQueue<UDPMessageItem> *toSend,
                                               ICountedQueue<QByteArray> *received)
{
    if (m_pMessagesToSendQueue)
        m_pMessagesToSendQueue->setAddedCallback(nullptr);
    m_pMessagesToSendQueue = toSend;
    m_pReceivedMessagesQueue = received;
    // Replies wake nothing: they are only taken up while one is awaited,
    // and then the tick runs.
    if (m_pMessagesToSendQueue)
        m_pMessagesToSendQueue->setAddedCallback([this]() { wake(); });
}

void IUDPClientThread::onStartMessageProcessing()
{
    resetMessageProcessing();
    m_bProcessingActive = true;
    onDispatch();
}

void IUDPClientThread::onQuitMessageProcessing()
{
    m_bProcessingActive = false;
    m_DispatchTimer.stop();
    resetMessageProcessing();
}

void IUDPClientThread::onReplyReady()
{
    if (m_eState != WaitingForReply || !m_bProcessingActive)
        return;
    m_DispatchTimer.stop();
    onDispatch();
}

void IUDPClientThread::onDispatch()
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
        checkForReply();
        break;
    case Resend:
        sendCurrentMessage();
        break;
    default:
        Q_ASSERT_X(false, "IUDPClientThread::onDispatch",
                   qPrintable(QStringLiteral("Invalid IUDPClientThread state value : %1").arg(m_eState)));
        m_eState = Idle;
        break;
    }

    scheduleNextStep();
}

bool IUDPClientThread::hasWork() const
{
    if (!m_bProcessingActive || !m_pMessagesToSendQueue || !m_pReceivedMessagesQueue)
        return false;
    return m_eState != Idle || !m_pMessagesToSendQueue->isEmpty();
}

void IUDPClientThread::scheduleNextStep()
{
    if (hasWork())
        m_DispatchTimer.start(DispatchIntervalMs);
    else
        m_DispatchTimer.stop();
}

// A message was queued: a sleeping worker steps on the next tick of the pace
// it kept while it was awake, from the event loop.
void IUDPClientThread::wake()
{
    if (m_DispatchTimer.isActive() || !hasWork())
        return;
    // The step comes when the tick would have come had it never stopped.
    const qint64 sinceLastStep = m_LastStep.isValid() ? m_LastStep.elapsed() : 0;
    m_DispatchTimer.start(int(DispatchIntervalMs - sinceLastStep % DispatchIntervalMs));
}

bool IUDPClientThread::checkForMessage()
{
    if (!m_pMessagesToSendQueue->tryTake(m_CurrentMessage))
        return false;
    m_nSendCount = 0;
    sendCurrentMessage();
    return true;
}

void IUDPClientThread::sendCurrentMessage()
{
    if (m_CurrentMessage.message.isEmpty() || !m_pClient)
        return;
    uint bytesWritten = 0;
    m_pClient->onSendMessage(m_CurrentMessage.message, bytesWritten);
    if (bytesWritten == uint(m_CurrentMessage.message.size())) {
        m_eState = WaitingForReply;
        m_ReplyTimer.start(qMax(0, int(m_CurrentMessage.timeout)));
    } else {
        receiveErrorDetected();
    }
}

bool IUDPClientThread::checkForReply()
{
    if (m_eState != WaitingForReply)
        return false;

    bool taken = false;
    bool accepted = false;
    QByteArray received;
    while (m_pReceivedMessagesQueue->tryTake(received)) {
        taken = true;
        const int waitType = m_CurrentMessage.waitType;
        if (waitType == WaitForResponse || waitType == WaitForMultiResponse ||
            waitType == WaitForResponseOnce) {
            accepted = checkQueryResponse(received);
        } else {
            Q_ASSERT_X(false, "IUDPClientThread::checkForReply", "Unnecessary wait for response");
            accepted = false;
        }
        // The protocol may have closed the transport while handling a line.
        if (!m_bProcessingActive)
            return taken;
    }

    if (taken && accepted) {
        m_ReplyTimer.stop();
        m_eState = Idle;
        checkAndStopMessageProcessing();
    } else if (taken) {
        m_ReplyTimer.stop();
        receiveErrorDetected();
    } else if (!m_ReplyTimer.isActive()) {
        receiveErrorDetected();
    }
    return taken;
}

bool IUDPClientThread::checkQueryResponse(const QByteArray &received)
{
    const QByteArray reply = received.trimmed();
    const QByteArray key = m_CurrentMessage.expected.trimmed();

    const QList<QByteArray> lines = reply.split('\r');
    const QList<QByteArray> expectedLines = key.split('\r');
    const bool multiLine =
        m_CurrentMessage.waitType == WaitForMultiResponse && lines.size() == expectedLines.size();

    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i).trimmed();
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
            if (!matches)
                return false;
        }

        if (m_pProtocol && !line.isEmpty()) {
            QString keyText;
            if (matches && !nack)
                keyText = QString::fromUtf8(lineKey);
            else if (matches)
                keyText = QStringLiteral("IDS_NACK_RECEIVED") + QString::fromUtf8(lineKey);
            else
                keyText = QStringLiteral("IDS_UNKNOWN_RECEIVED") +
                          QString::fromUtf8(lineKey.isEmpty() ? key : lineKey);
            m_pProtocol->readData(line, keyText);
        }
    }
    return true;
}

void IUDPClientThread::receiveErrorDetected()
{
    takeAllReceived();
    emit messageError(m_CurrentMessage.message);

    const int before = m_nSendCount++;
    const int sendLimit = m_CurrentMessage.waitType == WaitForResponseOnce ? 1 : MaxSendCount;
    if (before >= sendLimit - 1) {
        m_eState = Idle;
        processNetworkErrorAfterRetryLimitReached();
        checkAndStopMessageProcessing();
    } else {
        m_eState = Resend;
    }
}

void IUDPClientThread::processNetworkErrorAfterRetryLimitReached()
{
    if (!m_pProtocol)
        return;
    qDebug().noquote() << "UDPThread::  processNetworkErrorAfterRetryLmitReached: " +
                              QTime::currentTime().toString(QStringLiteral("H:mm:ss.zzz"));
    m_pProtocol->readData(QByteArrayLiteral("Timeout occoured"),
                          QStringLiteral("IDS_NETWORK_ERROR") + QString::fromUtf8(m_CurrentMessage.expected));
}

void IUDPClientThread::checkAndStopMessageProcessing()
{
    if (m_pMessagesToSendQueue && !m_pMessagesToSendQueue->isEmpty())
        return;
    m_bProcessingActive = false;
    m_DispatchTimer.stop();
}

void IUDPClientThread::takeAllReceived()
{
    if (m_pReceivedMessagesQueue)
        m_pReceivedMessagesQueue->clear();
}

void IUDPClientThread::failLater(const QByteArray &expected)
{
    QPointer<PProtocol> protocol(m_pProtocol);
    if (!protocol)
        return;
    const QString key = QStringLiteral("IDS_NETWORK_ERROR") + QString::fromUtf8(expected);
    QMetaObject::invokeMethod(
        this,
        [protocol, key]() {
            if (protocol)
                protocol->readData(QByteArrayLiteral("Timeout occoured"), key);
        },
        Qt::QueuedConnection);
}

void IUDPClientThread::failOutstandingMessages()
{
    if (m_eState != Idle && !m_CurrentMessage.message.isEmpty())
        failLater(m_CurrentMessage.expected);
    m_CurrentMessage = UDPMessageItem();
    if (m_pMessagesToSendQueue) {
        for (const UDPMessageItem &item : m_pMessagesToSendQueue->items())
            failLater(item.expected);
    }
}

void IUDPClientThread::resetMessageProcessing()
{
    failOutstandingMessages();
    if (m_pMessagesToSendQueue)
        m_pMessagesToSendQueue->clear();
    takeAllReceived();
    m_ReplyTimer.stop();
    m_eState = Idle;
}
