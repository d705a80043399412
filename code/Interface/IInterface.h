#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

class HNode;
class PProtocol;

// How a transport awaits the answer to a message handed to writeData.
enum WaitType {
    WaitForAck = 0,           // the device answers with the ACK byte 0x06
    WaitForResponse = 1,      // a reply that starts with the expected key
    NoWait = 2,               // nothing is awaited
    SendImmediate = 3,        // written at once, without the queue
    WaitForMultiResponse = 4, // one reply line per expected line (UDP only)
    WaitForResponseOnce = 5   // as WaitForResponse, but never resent (UDP only)
};

// Base of every transport: the object that carries one protocol's messages to
// one device and hands the device's replies back to the protocol. Used as it
// stands it is the null transport, which connects and sends nothing.
//
// The virtual operations keep this order: subclasses and callers rely on it.
class IInterface : public QObject
{
    Q_OBJECT

public:
    IInterface();
    ~IInterface() override;

    virtual bool open();
    virtual bool close();
    virtual void attach();
    virtual void release();
    // Hands length bytes of data to the device. Returns the number of bytes
    // written at once (only SendImmediate writes at once), else 0. Failures are
    // reported through interfaceStateChanged and the protocol, never here.
    virtual int writeData(const char *data, uint length, WaitType waitType, const char *expected,
                          int timeout);
    virtual int readData(char *data, uint length, char *expected, uint expectedLength);
    virtual bool waitOnWrite(int ms);
    virtual void sendStatus();
    virtual QString getStatusLabel();
    virtual void trace();
    virtual QString getInterfaceName();
    virtual QString getAddressString();
    virtual void setAddress(const QHostAddress &address);
    virtual void setPort(uint port);
    virtual int getConnectionState();
    virtual void setProtocol(PProtocol *protocol);
    virtual bool isSubscriptionSupportKnown();
    virtual void clearSubscriptions();
    virtual bool supportsSubscriptions();
    virtual void setSupportsSubscriptions(bool supported);
    virtual void startStatusTimer();
    // Messages handed over and not yet sent.
    virtual int getQueuedMessageCount() const { return 0; }
    // Messages that have left the queue so far, sent or dropped with it.
    virtual quint64 getMessagesTaken() const { return 0; }
    // As writeData, for the value of a control that holds a position (a
    // fader, level buttons), where only the newest counts: a transport that
    // queues may let it take the place of an older value of the same control
    // that still waits. What goes through writeData is an action and is sent
    // as written.
    virtual int writePosition(const char *data, uint length, WaitType waitType, const char *expected,
                              int timeout);
    // A transport that queues numbers the messages handed to it in the order
    // they will leave: the number of the last one handed over, and of the
    // last one taken from the queue to be sent (the one whose answer is
    // awaited). 0 where a transport numbers nothing.
    virtual quint64 getLastQueuedNumber() const { return 0; }
    virtual quint64 getLastTakenNumber() const { return 0; }

    bool getStatus() const { return m_bStatus; }
    void setOwner(HNode *owner);
    HNode *getOwner() const;
    PProtocol *getProtocol() const;
    // Set on the transport of a networked amplifier's proxy: meter queries are
    // dropped there.
    void setDropMeterQueries(bool drop) { m_bDropMeterQueries = drop; }
    bool getDropMeterQueries() const { return m_bDropMeterQueries; }
    int getMessageErrors() const { return m_nMessageErrors; }
    int getConnectTimeout() const { return m_nConnectTimeout; }

signals:
    void interfaceStateChanged(bool isConnected);
    void connectionClose();
    // A queued message was taken to be sent (getMessagesTaken() grew).
    void queuedMessageTaken();
    // A numbered message will never be answered: given up after its
    // attempts (a refusal counts as one) or dropped with the queue, sent or
    // not. number is the one getLastQueuedNumber() gave it.
    void messageLost(quint64 number);

protected:
    bool m_bDropMeterQueries = false;
    // The protocol this transport serves; its chassis owns it.
    QPointer<PProtocol> m_pProtocol;
    QPointer<HNode> m_pOwner; // the chassis that owns this transport
    bool m_bStatus = false;
    int m_nMessageErrors = 0;
    int m_nConnectTimeout = 100;
};
