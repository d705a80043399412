#pragma once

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
    // answers; with them (unasked) a report is a change after the value
    // once the value has left. A reply that is not older ends the value's
    // hold.
    bool isOlderThanValueSent(const QString &key, quint64 lastTaken, bool unasked);
    // Parameters whose newest sent value still holds, for tests.
    int valuesHeld() const { return int(m_ValuesSent.size()); }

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
    QPointer<ITcpClient> m_pInterface;
    bool m_bSupportsSubscription = false;
    // The probe went out on the current connection and is not answered yet.
    bool m_bProbeSent = false;
    std::function<bool()> m_probeHold;
    // A probe was due while the hold was on.
    bool m_bProbeOwed = false;
};
