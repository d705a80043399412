#pragma once

#include "SimCommandHandler.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <memory>
#include <vector>

// A simulated processor: the device side of the text command language. It
// keeps one value per parameter, acknowledges set commands, answers queries
// with the query text, "=" and the value, answers the "SUB" probe, keeps
// subscriptions per session and pushes changes to the subscribers, and
// answers meter queries with a bracketed list. Like a logic channel of the
// device, a value set to "T" toggles ("O" and "F", "1" and "0") and one set
// to "P" is on ("O") for a moment, PulseMs, then off ("F") again.
//
// It does no I/O: a server hands it commands and writes what it answers.
class SimProcessor : public QObject
{
    Q_OBJECT

public:
    static constexpr char Ack = 0x06;
    static constexpr char Nak = 0x15;
    static constexpr int PulseMs = 1000;

    explicit SimProcessor(QObject *parent = nullptr);
    ~SimProcessor() override;

    // One command without its CR; returns the answers for the sender, each
    // complete with its terminator (the ACK and NAK bytes have none).
    QList<QByteArray> handle(int session, const QByteArray &command);
    void sessionClosed(int session);

    void setSubscriptionsSupported(bool supported) { m_bSubscriptions = supported; }
    bool subscriptionsSupported() const { return m_bSubscriptions; }
    // Whether a new subscription is answered with the current value at once.
    void setPushOnSubscribe(bool push) { m_bPushOnSubscribe = push; }

    // Values are addressed by the query that reads them, e.g. GA"Mixer 1">3,
    // "GS ", "GG 1a". Setting a value pushes it to the subscribers.
    bool setValue(const QByteArray &query, const QByteArray &value);
    QByteArray value(const QByteArray &query) const;
    // Whether the value was set (by setValue or a set command) rather than
    // the default answered for anything never set.
    bool hasValue(const QByteArray &query) const;
    void setDefaultValue(const QByteArray &value) { m_DefaultValue = value; }

    // The level list a meter query "GL <slot>" returns (slot compared without
    // regard to case).
    void setMeterValues(const QByteArray &slot, const QList<QByteArray> &values);

    int subscriptionCount(int session = -1) const;
    bool isSubscribed(int session, const QByteArray &query) const;

    // Adds an extension; the processor owns it.
    void addHandler(std::unique_ptr<SimCommandHandler> handler);

signals:
    // An unsolicited message for one session, complete with its terminator.
    void push(int session, const QByteArray &bytes);

private:
    struct Address
    {
        char family = 0; // 'A' module parameters, 'S' parameter set, 'G' group, 'N' group name
        QByteArray address;
        bool isValid() const { return family != 0; }
        QByteArray key() const { return QByteArray(1, family) + ':' + address; }
    };

    static Address parseQuery(const QByteArray &query);
    static bool parseSet(const QByteArray &command, Address *address, QByteArray *value);
    QByteArray answerFor(const QByteArray &query, const Address &address) const;
    void store(const Address &address, const QByteArray &value);
    // The value a set command leaves: a toggle or a pulse becomes a state.
    QByteArray settled(const Address &address, const QByteArray &value);
    QList<QByteArray> subscribe(int session, const QByteArray &command);
    QList<QByteArray> unsubscribe(int session, const QByteArray &command);
    QByteArray meterReply(const QByteArray &command) const;
    static QByteArray quoted(const QByteArray &command);

    QHash<QByteArray, QByteArray> m_Values;
    QByteArray m_DefaultValue = "0";
    QMap<QByteArray, QList<QByteArray>> m_Meters;
    // session -> (parameter key -> subscribed query text)
    QHash<int, QMap<QByteArray, QByteArray>> m_Subscriptions;
    bool m_bSubscriptions = true;
    bool m_bPushOnSubscribe = true;
    std::vector<std::unique_ptr<SimCommandHandler>> m_Handlers;
    // Bumped on every store per key; a pulse ends only if nothing changed since.
    QHash<QByteArray, int> m_Generations;
};
