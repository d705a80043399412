#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMultiMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class IInterface;
class ITcpClient;
class RoutingInfo;
class TTransform;

// The request table of a processor protocol: for every request key, the
// routing entries of the transforms that wait for its replies. It decides for
// each query whether to poll the device, subscribe to pushed updates, or write
// nothing because a subscription is already active; it probes the device for
// subscription support on every connection the transport opens until the
// device has answered (holding the probe back while its hold says so), and
// unsubscribes when its table is cleared.
//
// Request keys: a query without its CR ("S" for the parameter set, the query
// plus "," for a node's own query), a subscription SUB "query", and "SUB" for
// the probe entry.
class SMSubscriptionManager : public QObject
{
    Q_OBJECT

public:
    static const QString PollString;
    static const QString SubscribePrefix;
    static const QString UnsubscribePrefix;
    static const QString SubcriptionActiveString;
    // The structure number of the probe entry.
    static constexpr int ProbeStructure = 999;
    static constexpr int ProbeTimeoutMs = 200;
    // A confirmation unanswered this long is asked again; after this many
    // unanswered ones the hold ends, so that a device that never answers
    // one cannot keep its reports from being shown.
    static constexpr int ConfirmationWaitMs = 1000;
    static constexpr int ConfirmationAttempts = 3;

    explicit SMSubscriptionManager(QObject *parent = nullptr);
    ~SMSubscriptionManager() override;

    // Registers a request and answers what the protocol writes: "POLL",
    // "SUB", or the empty text when a subscription is already active.
    const QString &subscribe(const QString &key, uint structure, TTransform *transform, QString queryMessage);
    // The entries one reply line feeds, newest first; possibly none.
    QList<RoutingInfo *> checkSubscriptions(QString reply);
    // The request key a reply line answers; null when it answers none.
    QString replyKey(const QString &reply) const { return keyOf(reply); }

    // The newest value the application sent for a parameter (named by its
    // request key) is the device's value until the device answers a query
    // that left after it: number is the transport's number of its set.
    void noteValueSent(const QString &key, quint64 number);
    // Whether a reply on the key is older than the newest value sent for
    // it, so that it must not be shown. lastTaken is the transport's number
    // of the message it took last: without subscriptions the one the reply
    // answers, and a reply to a message taken after the value ends the
    // hold. With them (unasked) any report may have been made before the
    // value arrived: only a confirmation ends the hold.
    bool isOlderThanValueSent(const QString &key, quint64 lastTaken, bool unasked);
    // Parameters whose newest sent value still holds, for tests.
    int valuesHeld() const { return int(m_ValuesSent.size()); }
    QStringList heldKeys() const { return m_ValuesSent.keys(); }
    // The parameter whose newest value, or a confirmation of it, has the
    // transport's number; null when none does.
    QString heldKeyOf(quint64 number) const;
    void endHold(const QString &key);

    // With subscriptions a pushed report cannot be told from the answer to a
    // query, but the device answers in order: a subscription command SUB
    // "key" written after the value is answered after every report the
    // value or anything before it caused. Such an answer ends the hold;
    // what comes after it is the device's word. number is the transport's
    // number of the command.
    void noteConfirmationSent(const QString &key, quint64 number);
    // The device answered the oldest subscription command of the key still
    // out; true when that ended the key's hold.
    bool confirmationAnswered(const QString &key);
    // Whether the held value of the key awaits a confirmation that left
    // after it, sent no longer ago than ConfirmationWaitMs.
    bool isConfirmationPending(const QString &key) const;
    // Whether ConfirmationAttempts confirmations of the held value went
    // unanswered: the device will not answer one.
    bool areConfirmationsExhausted(const QString &key) const;

    void clear(bool unsubscribe);
    void clearInternal() { clear(false); }
    void clearAndUnsubscribe() { clear(true); }

    // Takes the protocol's transport (kept only when it is a TCP client),
    // registers the probe entry and probes at once when already online.
    void setInterface(IInterface *transport);
    void supportsSubscription(bool supported) { m_bSupportsSubscription = supported; }
    // While the hold answers true the probe waits; the first request
    // registered after the hold sends it. Without a hold nothing waits.
    void setProbeHold(std::function<bool()> hold) { m_probeHold = std::move(hold); }
    bool isProbeOwed() const { return m_bProbeOwed; }
    bool isSubscriptionSupported() const { return m_bSupportsSubscription; }

    // Inspection, for diagnostics and tests.
    QStringList keys() const;
    QList<RoutingInfo *> entries(const QString &key) const;
    int entryCount() const { return int(m_RoutingTable.size()); }
    bool isEmpty() const { return m_RoutingTable.isEmpty(); }
    ITcpClient *getTcpInterface() const;

    // The query text inside a subscription text SUB "query"; empty when the
    // text is none.
    static QString subscribedQuery(const QString &text);

public slots:
    // A connection came up: the device behind it is probed.
    void onConnectionActive();
    void onSelectedZoneChanged();

private:
    QString keyOf(const QString &reply) const;
    void removeOrphans(const QString &key);
    // Writes the probe unless the device's answer is known or the probe is
    // already out on this connection.
    void probe();
    void write(const QString &text, const QString &expected);

    QMultiMap<QString, RoutingInfo *> m_RoutingTable; // owned entries
    // Per parameter with a value the device has not answered yet: the
    // transport's number of its set. Only such parameters are kept.
    QHash<QString, quint64> m_ValuesSent;
    // Per parameter, the subscription commands out, oldest first, and when
    // the newest of them left.
    struct Confirmations
    {
        QList<quint64> numbers;
        QElapsedTimer newest;
    };
    QHash<QString, Confirmations> m_Confirmations;
    QPointer<ITcpClient> m_pInterface;
    bool m_bSupportsSubscription = false;
    // The probe went out on the current connection and is not answered yet.
    bool m_bProbeSent = false;
    std::function<bool()> m_probeHold;
    // A probe was due while the hold was on.
    bool m_bProbeOwed = false;
};
