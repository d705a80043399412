#pragma once

#include "SimFaults.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

class QTcpServer;
class QTcpSocket;
class QTimer;
class SimCommandLog;
class SimProcessor;

// The TCP side of a simulated processor: accepts connections on a loopback
// address, cuts the incoming bytes into commands at CR, logs each command,
// hands it to the device and writes the answers, bent by the faults of its
// behaviour record.
class SimTcpServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxCommandBytes = 64 * 1024;

    SimTcpServer(SimProcessor *device, SimCommandLog *log, QObject *parent = nullptr);
    ~SimTcpServer() override;

    // Listens on address:port (0 picks a free port). Only loopback addresses.
    bool listen(const QHostAddress &address, quint16 port);
    void close();
    bool isListening() const;
    quint16 port() const { return m_nPort; }
    QHostAddress address() const { return m_Address; }

    SimTcpBehaviour &behaviour() { return m_Behaviour; }
    void setBehaviour(const SimTcpBehaviour &behaviour) { m_Behaviour = behaviour; }

    // Stops listening for ms milliseconds (connection attempts are refused),
    // optionally dropping the connections that exist, then listens again on
    // the same port.
    void refuseConnections(int ms, bool dropExisting = true);
    bool isRefusing() const { return m_bRefusing; }
    // Closes every connection cleanly, or resets it.
    void disconnectClients(bool reset = false);
    // Writes the bytes to every connection in one write.
    void sendRaw(const QByteArray &bytes);
    int clientCount() const { return int(m_Sessions.size()); }
    // Holds the answers to this command, each time it comes, until
    // releaseHeldAnswers(): a test decides when the device's answer, made
    // as the command came, is on its way. An empty command holds nothing.
    void holdAnswersTo(const QByteArray &command) { m_HeldCommand = command; }
    // Writes the answers held, in the order their commands came, and stops
    // holding.
    void releaseHeldAnswers();
    int heldAnswerCount() const { return int(m_HeldAnswers.size()); }
    // Answers this command one command late, as a device that falls behind:
    // each answer to it waits until the next command comes on its connection
    // and goes out just before that command is taken. A query that the
    // client resent is so answered twice, late: once as the resend comes,
    // once as the message after it comes. An empty command lags nothing.
    void lagAnswersTo(const QByteArray &command) { m_LaggingCommand = command; }

signals:
    void clientConnected(int session);
    void clientDisconnected(int session);
    void listeningAgain();

private slots:
    void onNewConnection();
    void onPush(int session, const QByteArray &bytes);

private:
    struct Session
    {
        int id = 0;
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
        QList<QByteArray> merged;
        QTimer *mergeTimer = nullptr;
        QList<QByteArray> pieces;
        QTimer *pieceTimer = nullptr;
        QList<QByteArray> lagging; // answers that wait for the next command
    };

    void onReadyRead(QTcpSocket *socket);
    void onDisconnected(QTcpSocket *socket);
    void handleCommand(Session &session, const QByteArray &command);
    void deliver(int sessionId, const QList<QByteArray> &replies);
    void write(int sessionId, const QList<QByteArray> &replies);
    void flushMerged(QTcpSocket *socket);
    void writeNextPiece(QTcpSocket *socket);
    Session *sessionById(int id);
    static void resetSocket(QTcpSocket *socket);

    SimProcessor *m_pDevice;
    SimCommandLog *m_pLog;
    QTcpServer *m_pServer = nullptr;
    QHostAddress m_Address;
    quint16 m_nPort = 0;
    SimTcpBehaviour m_Behaviour;
    QHash<QTcpSocket *, Session> m_Sessions;
    QByteArray m_HeldCommand;
    QByteArray m_LaggingCommand;
    QList<QPair<int, QList<QByteArray>>> m_HeldAnswers; // session, answers
    int m_nNextSession = 1;
    bool m_bRefusing = false;
    QTimer *m_pRefuseTimer = nullptr;
};
