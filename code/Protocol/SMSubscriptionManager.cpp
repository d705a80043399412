/*
 * Keeps a multimap from request keys to owned routing entries and tells each registration whether
 * the protocol polls, subscribes or writes nothing. keyOf() turns a reply line back into a request
 * key, so checkSubscriptions() can hand over every entry waiting on it. Per parameter it also
 * keeps a hold (the transport number of the newest value sent) and the subscription commands sent
 * after it, which decide whether a reply may be shown. A probe entry under "SUB" and the probe
 * flags make each connection ask the device once about subscription support.
 */
#include "Protocol/SMSubscriptionManager.h"

#include "Interface/IInterface.h"
#include "Interface/ITcpClient.h"
#include "Protocol/RoutingInfo.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>

const QString SMSubscriptionManager::PollString = QStringLiteral("POLL");
const QString SMSubscriptionManager::SubscribePrefix = QStringLiteral("SUB");
const QString SMSubscriptionManager::UnsubscribePrefix = QStringLiteral("UNS");
// Null, so the empty answer of subscribe() means write nothing; subscribe() returns references to
// these statics, which outlive every caller.
const QString SMSubscriptionManager::SubcriptionActiveString = QString();

namespace {
const QString ProbeKey = QStringLiteral("SUB");

QStringList splitAtWhiteSpace(const QString &text)
{
    // Splitting at each single white-space character keeps empty parts, so two spaces in a row
    // give an empty field.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s"));
    return text.split(whiteSpace);
}
} // namespace

SMSubscriptionManager::SMSubscriptionManager(QObject *parent) : QObject(parent) {}

SMSubscriptionManager::~SMSubscriptionManager()
{
    // The entries are owned by the table; the transforms they point at are not deleted.
    qDeleteAll(m_RoutingTable);
    m_RoutingTable.clear();
}

const QString &SMSubscriptionManager::subscribe(const QString &key, uint structure, TTransform *transform,
                                                QString queryMessage)
{
    // The key is normalised before any lookup; structure 9 gets a trailing comma, the same form
    // keyOf() gives GRC replies.
    QString requestKey = key;
    if (requestKey.endsWith(QLatin1Char('\r')))
        requestKey.chop(1);
    if (structure == 9)
        requestKey += QLatin1Char(',');

    // An entry whose control has gone must not keep the others of its key
    // from polling: only the newest entry of a key writes the query.
    removeOrphans(requestKey);

    // The raw key is compared, so registering the probe itself never starts a probe here.
    if (m_RoutingTable.isEmpty() && key != ProbeKey) {
        m_RoutingTable.insert(ProbeKey, new RoutingInfo(ProbeStructure, nullptr, QString()));
        probe();
    } else if (m_bProbeOwed && key != ProbeKey) {
        probe();
    }

    const bool found = m_RoutingTable.contains(requestKey);
    bool matched = false;
    bool first = false;
    if (found) {
        // QMultiMap keeps the most recently inserted entry of a key first, so newest is true only
        // for the first entry of the range.
        bool newest = true;
        for (auto it = m_RoutingTable.constFind(requestKey);
             it != m_RoutingTable.cend() && it.key() == requestKey; ++it) {
            const RoutingInfo *entry = it.value();
            if (entry->getStructIndex() == int(structure) && entry->getTransform() == transform &&
                entry->getQueryMessage() == queryMessage) {
                matched = true;
                first = newest;
                break;
            }
            newest = false;
        }
    }
    // An unmatched registration becomes the key's newest entry; an exact repeat adds nothing.
    if (!matched)
        m_RoutingTable.insert(requestKey, new RoutingInfo(int(structure), transform, queryMessage));

    // Without subscriptions a new key, or a repeat of the key's newest entry, polls; e.g. a
    // second, different transform on an existing key gets the empty text.
    if (!m_bSupportsSubscription)
        return (!found || first) ? PollString : SubcriptionActiveString;
    if (!found)
        return SubscribePrefix;

    // E.g. "S" maps to SUB "GS" and a query FOO to SUB "FOO"; a key already starting with SUB gets
    // an empty text.
    QString subscription;
    if (requestKey.startsWith(SubscribePrefix))
        subscription = QString();
    else if (requestKey == QLatin1String("S"))
        subscription = QStringLiteral("SUB \"GS\"");
    else
        subscription = QStringLiteral("SUB \"%1\"").arg(requestKey);
    // The protocol subscribes again unless the subscription entry is registered and this exact
    // entry was already there.
    if (!m_RoutingTable.contains(subscription) || !matched)
        return SubscribePrefix;
    return SubcriptionActiveString;
}

QString SMSubscriptionManager::keyOf(const QString &reply) const
{
    // The forms are tried in order (name=value, GRC, GL, name,value, name followed by white space)
    // and the first that fits decides; more than one '=' gives no key.
    const QStringList byEquals = reply.split(QLatin1Char('='));
    if (byEquals.size() == 2)
        return byEquals.at(0);
    if (byEquals.size() > 2)
        return QString();

    if (reply.startsWith(QLatin1String("GRC ")))
        return reply.section(QLatin1Char(','), 0, 0) + QLatin1Char(',');

    // Meter replies name their slot in hexadecimal, in either case.
    if (reply.startsWith(QLatin1String("GL"), Qt::CaseInsensitive)) {
        const QStringList parts = splitAtWhiteSpace(reply);
        if (parts.size() <= 1)
            return QString();
        const QString key = parts.at(0) + QLatin1Char(' ') + parts.at(1);
        // E.g. "gl 1a 0.5" gives "gl 1a" when registered, otherwise "GL 1A", which is returned
        // even when it is not registered either.
        return m_RoutingTable.contains(key) ? key : key.toUpper();
    }

    const QStringList byComma = reply.split(QLatin1Char(','));
    // Unlike the forms above, these answer a key only when it is registered; three or more commas
    // answer none.
    if (byComma.size() == 2)
        return m_RoutingTable.contains(byComma.at(0)) ? byComma.at(0) : QString();
    if (byComma.size() == 1) {
        const QStringList parts = splitAtWhiteSpace(reply);
        if (parts.size() > 1 && m_RoutingTable.contains(parts.at(0)))
            return parts.at(0);
    }
    return QString();
}

QList<RoutingInfo *> SMSubscriptionManager::checkSubscriptions(QString reply)
{
    const QString key = keyOf(reply);
    if (key.isNull())
        return {};
    return m_RoutingTable.values(key);
}

void SMSubscriptionManager::noteValueSent(const QString &key, quint64 number)
{
    // Number 0 counts as no number; a later set overwrites the held number.
    if (number > 0)
        m_ValuesSent.insert(key, number);
}

bool SMSubscriptionManager::isOlderThanValueSent(const QString &key, quint64 lastTaken, bool unasked)
{
    const auto held = m_ValuesSent.find(key);
    if (held == m_ValuesSent.end())
        return false;
    // Unasked, a report says nothing of when it was made: only a
    // confirmation ends the hold.
    if (unasked)
        return true;
    // E.g. a set numbered 7: lastTaken 7 keeps the hold, lastTaken 8 ends it and the reply is
    // shown.
    if (lastTaken <= held.value())
        return true;
    endHold(key);
    return false;
}

QString SMSubscriptionManager::heldKeyOf(quint64 number) const
{
    if (number == 0)
        return QString();
    // Values are searched before confirmations; if two keys shared a number, hash order would
    // decide.
    for (auto it = m_ValuesSent.cbegin(); it != m_ValuesSent.cend(); ++it) {
        if (it.value() == number)
            return it.key();
    }
    for (auto it = m_Confirmations.cbegin(); it != m_Confirmations.cend(); ++it) {
        if (m_ValuesSent.contains(it.key()) && it.value().numbers.contains(number))
            return it.key();
    }
    return QString();
}

void SMSubscriptionManager::endHold(const QString &key)
{
    m_ValuesSent.remove(key);
    // Answers still out keep their order for the next hold.
    const auto confirmations = m_Confirmations.find(key);
    if (confirmations != m_Confirmations.end() && confirmations->numbers.isEmpty())
        m_Confirmations.erase(confirmations);
}

void SMSubscriptionManager::noteConfirmationSent(const QString &key, quint64 number)
{
    if (number == 0)
        return;
    Confirmations &confirmations = m_Confirmations[key];
    confirmations.numbers.append(number);
    // Restarted for each command, so the wait in isConfirmationPending() runs from the newest one.
    confirmations.newest.start();
}

bool SMSubscriptionManager::confirmationAnswered(const QString &key)
{
    const auto confirmations = m_Confirmations.find(key);
    if (confirmations == m_Confirmations.end() || confirmations->numbers.isEmpty())
        return false;
    // The device answers in order, so the oldest outstanding number is the one answered. E.g. held
    // 10, out [8, 12]: the first answer takes 8 and keeps the hold, the second takes 12 and ends
    // it.
    const quint64 answered = confirmations->numbers.takeFirst();
    const auto held = m_ValuesSent.constFind(key);
    const bool ends = held != m_ValuesSent.cend() && answered > held.value();
    if (ends)
        endHold(key);
    else if (confirmations->numbers.isEmpty() && !m_ValuesSent.contains(key))
        m_Confirmations.erase(confirmations);
    return ends;
}

bool SMSubscriptionManager::isConfirmationPending(const QString &key) const
{
    const auto held = m_ValuesSent.constFind(key);
    const auto confirmations = m_Confirmations.constFind(key);
    // Pending only when the newest command left after the held set.
    if (held == m_ValuesSent.cend() || confirmations == m_Confirmations.cend() ||
        confirmations->numbers.isEmpty() || confirmations->numbers.last() <= held.value())
        return false;
    // An invalid timer, or a wait of ConfirmationWaitMs or more, counts as not pending, so the
    // caller may send another.
    return confirmations->newest.isValid() && confirmations->newest.elapsed() < ConfirmationWaitMs;
}

bool SMSubscriptionManager::areConfirmationsExhausted(const QString &key) const
{
    const auto held = m_ValuesSent.constFind(key);
    const auto confirmations = m_Confirmations.constFind(key);
    if (held == m_ValuesSent.cend() || confirmations == m_Confirmations.cend())
        return false;
    const quint64 value = held.value();
    // Only commands sent after the held set count. E.g. held 10, out [8, 11, 13, 15], newest 1200
    // ms ago: three count and none is pending, so the key is exhausted.
    const auto sentAfter = std::count_if(confirmations->numbers.cbegin(), confirmations->numbers.cend(),
                                         [value](quint64 number) { return number > value; });
    return sentAfter >= ConfirmationAttempts && !isConfirmationPending(key);
}

void SMSubscriptionManager::clear(bool unsubscribe)
{
    // A new connection or table asks afresh; what was held does not carry over.
    m_ValuesSent.clear();
    m_Confirmations.clear();
    // Each pass removes the whole range of the first key, so the loop ends once every key is gone.
    while (!m_RoutingTable.isEmpty()) {
        const QString key = m_RoutingTable.firstKey();
        const QList<RoutingInfo *> keyEntries = m_RoutingTable.values(key);

        if (unsubscribe && m_pInterface && !keyEntries.isEmpty()) {
            // The first entry is the key's newest; its query text, or else the key, names the
            // subscription.
            QString text = keyEntries.first()->getQueryMessage();
            if (text.isEmpty())
                text = key;
            const QString query = subscribedQuery(text);
            if (!query.isEmpty()) {
                // E.g. SUB "GS" writes UNS "GS" with a CR, passing UNS "GS",yes as the expected
                // reply; texts that are no subscription write nothing.
                const QString command = QStringLiteral("%1 \"%2\"").arg(UnsubscribePrefix, query);
                write(command + QLatin1Char('\r'), command + QStringLiteral(",yes"));
            }
        }

        // The key leaves the table before its entries are deleted, so the table never holds freed
        // pointers.
        m_RoutingTable.remove(key);
        qDeleteAll(keyEntries);
    }
    // The next registration probes again.
    m_bProbeSent = false;
    m_bProbeOwed = false;
}

QString SMSubscriptionManager::subscribedQuery(const QString &text)
{
    static const QString prefix = QStringLiteral("SUB \"");
    // At least one character must sit between the quotes: SUB "GS" (8 characters) gives GS, SUB ""
    // (6) gives the empty text.
    if (text.size() <= prefix.size() + 1 || !text.startsWith(prefix) || !text.endsWith(QLatin1Char('"')))
        return QString();
    return text.mid(prefix.size(), text.size() - prefix.size() - 1);
}

void SMSubscriptionManager::setInterface(IInterface *transport)
{
    // A transport that is no TCP client is kept as null, which stops probing and writing.
    ITcpClient *client = qobject_cast<ITcpClient *>(transport);
    // Only a change of transport drops holds, confirmations and the probe flags, and moves the
    // connectionActive link.
    if (m_pInterface != client) {
        // Another transport numbers its messages afresh.
        m_ValuesSent.clear();
        m_Confirmations.clear();
        if (m_pInterface)
            QObject::disconnect(m_pInterface, &ITcpClient::connectionActive, this,
                                &SMSubscriptionManager::onConnectionActive);
        m_bProbeSent = false;
        m_bProbeOwed = false;
    }
    m_pInterface = client;

    // Registers the probe entry; the answer is not needed.
    subscribe(ProbeKey, ProbeStructure, nullptr, QString());

    if (!client)
        return;
    // Handing over the same transport again probes nothing a second time.
    if (client->getConnectionState() == ITcpClient::Online)
        probe();
    // One connection however often the protocol hands the transport over.
    QObject::connect(client, &ITcpClient::connectionActive, this, &SMSubscriptionManager::onConnectionActive,
                     Qt::UniqueConnection);
}

ITcpClient *SMSubscriptionManager::getTcpInterface() const
{
    return m_pInterface.data();
}

void SMSubscriptionManager::onConnectionActive()
{
    // Resetting the flag lets each new connection probe once; an already known answer still stops
    // it inside probe().
    m_bProbeSent = false;
    probe();
}

void SMSubscriptionManager::probe()
{
    if (!m_pInterface || m_pInterface->isSubscriptionSupportKnown() || m_bProbeSent)
        return;
    // Held (the model holds its polls, as in receive mode): the device is
    // asked once the requests go out again.
    if (m_probeHold && m_probeHold()) {
        m_bProbeOwed = true;
        return;
    }
    m_bProbeOwed = false;
    // The answer needs the probe entry to find its way back.
    if (!m_RoutingTable.contains(ProbeKey))
        m_RoutingTable.insert(ProbeKey, new RoutingInfo(ProbeStructure, nullptr, QString()));
    m_bProbeSent = true;
    write(ProbeKey + QLatin1Char('\r'), ProbeKey);
}

void SMSubscriptionManager::onSelectedZoneChanged()
{
    // Requests for the new zone then register afresh and probe again.
    clearAndUnsubscribe();
}

QStringList SMSubscriptionManager::keys() const
{
    return m_RoutingTable.uniqueKeys();
}

QList<RoutingInfo *> SMSubscriptionManager::entries(const QString &key) const
{
    return m_RoutingTable.values(key);
}

void SMSubscriptionManager::removeOrphans(const QString &key)
{
    // erase returns the next iterator, so deleting while walking the key's range skips nothing.
    for (auto it = m_RoutingTable.find(key); it != m_RoutingTable.end() && it.key() == key;) {
        if (it.value()->isOrphaned()) {
            delete it.value();
            it = m_RoutingTable.erase(it);
        } else {
            ++it;
        }
    }
}

void SMSubscriptionManager::write(const QString &text, const QString &expected)
{
    if (!m_pInterface)
        return;
    const QByteArray bytes = text.toUtf8();
    const QByteArray key = expected.toUtf8();
    // Every write, unsubscribe included, waits for a response with the probe's timeout.
    m_pInterface->writeData(bytes.constData(), uint(bytes.size()), WaitForResponse, key.constData(),
                            ProbeTimeoutMs);
}
