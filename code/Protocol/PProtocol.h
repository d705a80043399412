#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class IInterface;
class MPanelHost;
class TTransform;

// Base of every device protocol. A protocol turns transform values into device
// messages, hands them to one transport and feeds the device's replies back to
// the transforms. It references its transport and model; it owns neither.
//
// The virtual operations keep this order: subclasses and callers rely on it.
class PProtocol : public QObject
{
    Q_OBJECT

public:
    PProtocol();
    ~PProtocol() override;

    virtual bool send(TTransform *transform);
    virtual bool receive(TTransform *transform);
    virtual bool send(QList<TTransform *> transforms);
    virtual bool send(const QString &text);
    virtual bool receive(const QString &text);
    // One reply line from the transport; the key names what it answers.
    virtual bool readData(const QByteArray &reply, QString key);
    virtual void checkForSubscriptionResponseTimeout(QString key);
    virtual QString getProtocolName();
    virtual void setInterface(IInterface *transport);
    virtual void setModel(MPanelHost *model);
    virtual void clearSubscriptions();
    virtual bool isSubscriptionSupported();
    virtual void getMeterStatus(TTransform *transform);
    virtual QString getInterfaceAddress();

public slots:
    virtual bool onOnlineStateChanged(bool online);

signals:
    void onlineStateChanged(bool online);
    // Asks the model to pause polling (false) after a set command; the model
    // connects it when it binds the protocol.
    void pollingEnableRequested(bool enabled);
    // The transport took a queued message to send it: what queueMark()
    // marked may have left the queue.
    void transportQueueAdvanced();

public:
    // Sends the transform's value as the position of a control that holds one
    // (a fader, level buttons), where only the newest value counts: the
    // transport may let it replace an older one that still waits. What
    // send() sends is an action, which always goes out as written.
    bool sendPosition(TTransform *transform);
    // True when a transport is set and reports itself online.
    bool getInterfaceStatus();
    // Asks the model (when one is set) to pause polling after a set command.
    void disablePolling();
    void trace();

    IInterface *getInterface() const;
    MPanelHost *getModel() const { return m_pModel; }
    // How many messages this protocol has handed to its transport: a poll
    // that changes it asked the device.
    quint64 getMessagesWritten() const { return m_messagesWritten; }
    // Whether the transport still holds a message it has not sent.
    bool hasQueuedMessages() const;
    // A mark of every message handed to the transport so far; hasSent(mark)
    // tells when they have all left its queue, whatever was queued after them.
    quint64 queueMark() const;
    bool hasSent(quint64 mark) const;

protected:
    void countMessageWritten() { ++m_messagesWritten; }
    // Whether the value being sent is a position (see sendPosition).
    bool isSendingPosition() const { return m_bSendingPosition; }

    // The transport of the chassis that owns both; guarded, as either may go
    // first.
    QPointer<IInterface> m_pInterface;
    MPanelHost *m_pModel = nullptr;

private:
    quint64 m_messagesWritten = 0;
    bool m_bSendingPosition = false;
};
