#pragma once

#include "Interface/IBurstLog.h"
#include "Interface/ICountedQueue.h"
#include "Interface/IHostInterface.h"
#include "Interface/ITcpClientThread.h"
#include "Interface/MessageItem.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QTimer>

class QSocketNotifier;
class QTcpSocket;

// The TCP transport of processors and amplifiers. It owns the socket, the
// outgoing and received queues it shares with its dispatch worker, a
// connection state machine that reconnects every 1500 ms and resets the
// connection after repeated message errors, the framing of incoming data into
// replies, and a host watchdog that pings the device when nothing has arrived
// for 30 seconds.
//
// Nothing here waits on the GUI thread: a connection attempt runs in the
// background and is given up after its time (the connect timeout when the
// transport opens), and a closing connection sends what it still holds in the
// background for a short grace before it is cut.
class ITcpClient : public IHostInterface
{
    Q_OBJECT

public:
    enum ConnectionState { Idle = 0, Connecting = 1, Online = 2, Reconnecting = 3, Resetting = 4 };

    static constexpr int RetryIntervalMs = 1500;
    static constexpr int HostStatusIntervalMs = 30000;
    // A closing connection gets this long to disconnect cleanly, then it is cut.
    static constexpr int CloseWaitMs = 500;
    // Failed attempts while online before the connection is reset.
    static constexpr int MessageErrorLimit = 13;
    static constexpr int MaxQueuedMessages = 1000;
    static constexpr int MaxQueuedReplies = 1000;
    // Positions of one control that may wait in the outgoing queue behind the
    // last message they may not pass: the first to wait and the newest, which
    // each later one replaces.
    static constexpr int WaitingSetsPerControl = 2;
    // An unterminated tail of received data is dropped beyond this size.
    static constexpr int MaxPendingBytes = 64 * 1024;
    // A ping that has not ended by then counts as unreachable.
    static constexpr int PingTimeoutMs = 5000;
    // With subscriptions the watchdog checks the link with the probe: each
    // attempt waits this long for the device to say anything, and after this
    // many unanswered attempts the connection is reset.
    static constexpr int LinkCheckTimeoutMs = 200;
    static constexpr int LinkCheckAttempts = 3;

    ITcpClient();
    ~ITcpClient() override;

    bool open() override;
    bool close() override;
    void attach() override;
    void release() override;
    int writeData(const char *data, uint length, WaitType waitType, const char *expected,
                  int timeout) override;
    int writePosition(const char *data, uint length, WaitType waitType, const char *expected,
                      int timeout) override;
    quint64 getLastQueuedNumber() const override { return m_nLastQueuedNumber; }
    quint64 getLastTakenNumber() const override { return m_Worker.getLastTakenNumber(); }
    int readData(char *data, uint length, char *expected, uint expectedLength) override;
    bool waitOnWrite(int ms) override;
    QString getStatusLabel() override;
    QString getInterfaceName() override;
    int getConnectionState() override;
    void setProtocol(PProtocol *protocol) override;
    bool isSubscriptionSupportKnown() override;
    void clearSubscriptions() override;
    bool supportsSubscriptions() override;
    void setSupportsSubscriptions(bool supported) override;
    void startStatusTimer() override;

    bool isOnline() const { return m_eConnectionState == Online; }

    // The program the host watchdog runs ("ping" unless a test points it at a
    // stand-in), and the arguments it gets for an address.
    static void setPingProgram(const QString &program);
    static QString pingProgram();
    static QStringList pingArguments(const QString &address);
    // The watchdog period; tests shorten it. Every new transport starts with
    // the default period (HostStatusIntervalMs unless an end-to-end test
    // shortens it for the whole application).
    static void setDefaultHostStatusInterval(int ms);
    static int defaultHostStatusInterval();
    void setHostStatusInterval(int ms);
    int hostStatusInterval() const { return m_nHostStatusInterval; }
    // The reconnect period, in the same way: every new transport starts with
    // the default (RetryIntervalMs unless a test shortens it).
    static void setDefaultRetryInterval(int ms);
    static int defaultRetryInterval();
    void setRetryInterval(int ms);
    int retryInterval() const { return m_nRetryInterval; }
    bool isHostStatusTimerActive() const { return m_HostStatusTimer.isActive(); }
    bool isRetryTimerActive() const { return m_RetryTimer.isActive(); }
    bool isLinkCheckActive() const { return m_LinkCheckTimer.isActive(); }
    // Whether a connection attempt is under way.
    bool isConnectAttemptActive() const;

    // Frames one chunk of bytes as they came off the socket into replies and
    // hands them to the dispatch worker.
    void receiveData(const QByteArray &chunk);

    int getQueuedMessageCount() const override;
    quint64 getMessagesTaken() const override { return m_Worker.getMessagesTaken(); }
    int getReceivedReplyCount() const;
    const QQueue<MessageItem> &getQueuedMessages() const { return m_MessagesToSendQueue.items(); }
    // Floods told once per burst with their count: messages the full
    // outgoing queue refused, and replies dropped while too many waited.
    IBurstLog &refusedMessages() { return m_RefusedMessages; }
    IBurstLog &droppedReplies() { return m_DroppedReplies; }
    ITcpClientThread *getWorker() { return &m_Worker; }
    const ITcpClientThread *getWorker() const { return &m_Worker; }

signals:
    void startMessageProcessing();
    void quitMessageProcessing();
    void replyReady();
    void connectionActive();
    // The watchdog's verdict after each ping.
    void hostStatusChecked(bool reachable);

public slots:
    void onConnected();
    void onDisconnected();
    void retry();
    void dataReady();
    void error(QAbstractSocket::SocketError socketError);
    void stateChanged(QAbstractSocket::SocketState socketState);
    void onMessageSendError(QByteArray bytes);
    void onSendMessage(QByteArray bytes, uint &bytesWritten);
    void onHostStatusTimerTimesout();
    void onReplyAccepted();

private slots:
    void onHostStatusProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onHostStatusProcessError(QProcess::ProcessError processError);
    void onPingTimeout();
    void onLinkCheckTimeout();
    void runStateMachine();
    void onConnectAttemptReady();
    void onConnectAttemptTimeout();

private:
    void initializeState();
    void setupSlots();
    bool connectToServer();
    void stateDispatcher();
    void announceInterfaceChanged(bool online);
    void scheduleStateMachine();
    int frameReceivedData(const QByteArray &chunk);
    void queueReply(const QByteArray &reply);
    int write(const char *data, uint length, WaitType waitType, const char *expected, int timeout,
              bool position);
    void queueMessage(MessageItem item);
    void replaceQueued(int index, MessageItem item);
    // The control a set command addresses (the command up to its value); empty
    // for a query and for anything whose waiting value must not be replaced.
    static QByteArray setTarget(const MessageItem &item);
    // The waiting positions of the item's control that it may replace.
    QList<int> replaceablePositions(const MessageItem &item) const;
    void noteRefusedMessage(const QByteArray &message);
    void reportRefusedMessages(int count);
    static void reportDroppedReplies(int count);
    void judgeHostStatus(bool reachable);
    void discardSocket();
    void startLinkCheck();
    void sendLinkProbe();
    void stopLinkCheck();
    void resetLink();
    void startConnectAttempt();
    void finishConnectAttempt();
    void connectAttemptFailed(QAbstractSocket::SocketError socketError);
    void adoptConnection(qintptr descriptor);
    void cancelReconnectAttempt();
    QString peerText() const;

    QTcpSocket *m_TcpSocket = nullptr;
    int m_nSocketError = -1;
    int m_nSocketState = 0;
    ConnectionState m_eConnectionState = Idle;
    QTimer m_RetryTimer;
    QTimer m_HostStatusTimer;
    // The worker is declared after the queues it reads, so it goes before
    // them.
    ICountedQueue<MessageItem> m_MessagesToSendQueue;
    ICountedQueue<QByteArray> m_ReceivedMessagesQueue;
    ITcpClientThread m_Worker{this};
    IBurstLog m_RefusedMessages;
    QByteArray m_FirstRefusedMessage;
    IBurstLog m_DroppedReplies;
    // The last number given, and the number of the message handed over last.
    quint64 m_nMessageNumbers = 0;
    quint64 m_nLastQueuedNumber = 0;
    bool m_bSupportsSubscriptions = false;
    bool m_bSubscriptionSupportKnown = false;
    QProcess m_HostStatusProcess;

    QByteArray m_PendingBytes;
    bool m_bDiscardingTail = false;
    QTimer m_PingTimer;
    int m_nHostStatusInterval = defaultHostStatusInterval();
    int m_nRetryInterval = defaultRetryInterval();
    bool m_bStateMachineScheduled = false;
    QTimer m_LinkCheckTimer;
    int m_nLinkCheckAttempts = 0;
    // While offline only the first failure of each kind is logged, and the
    // reconnect attempts are traced only once.
    bool m_bOfflineErrorLogged = false;
    bool m_bRetryTraced = false;
    // The connection attempt under way: its own descriptor, handed to the
    // socket once connected.
    qintptr m_nAttemptDescriptor = -1;
    QSocketNotifier *m_pAttemptNotifier = nullptr;
    // Gives up the attempt of open() after the connect timeout.
    QTimer m_ConnectTimer;
};
