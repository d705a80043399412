/*
 * Turns each command into replies: extension handlers first, then subscription, meter, set and
 * query commands. Each of these reduces a parameter to one key, so a set, a query, a subscription
 * and setValue all reach the same value. Every store bumps a per-key generation and pushes the new
 * value to each session subscribed to that key, worded with that session's own query. A pulse ends
 * only if no other store to its key came in between.
 */
#include "SimProcessor.h"

#include <QTimer>

namespace {
QByteArray leftTrimmed(const QByteArray &text)
{
    int start = 0;
    while (start < text.size() && text.at(start) == ' ')
        ++start;
    return text.mid(start);
}
} // namespace

SimProcessor::SimProcessor(QObject *parent) : QObject(parent) {}

SimProcessor::~SimProcessor() = default;

// Null handlers are dropped; the rest are asked in the order they were added.
void SimProcessor::addHandler(std::unique_ptr<SimCommandHandler> handler)
{
    if (handler)
        m_Handlers.push_back(std::move(handler));
}

QList<QByteArray> SimProcessor::handle(int session, const QByteArray &command)
{
    QList<QByteArray> replies;
    // The first handler that claims the command answers it alone, and the built-in commands below
    // are not tried.
    for (const auto &handler : m_Handlers) {
        if (handler->handle(session, command, replies))
            return replies;
    }

    // The exact "SUB" probe must be matched before the "SUB " prefix check.
    if (command == "SUB")
        return {QByteArray(m_bSubscriptions ? "SUB,yes\r" : "SUB,no\r")};
    if (command.startsWith("SUB "))
        return subscribe(session, command);
    if (command.startsWith("UNS "))
        return unsubscribe(session, command);
    if (command.startsWith("GL"))
        return {meterReply(command)};

    // A set whose value is "T" or "P" is turned into a state by settled before it is stored; a
    // malformed set gets a bare NAK.
    if (command.startsWith("SA") || command.startsWith("MA") || command.startsWith("SS") ||
        command.startsWith("SG") || command.startsWith("SN")) {
        Address address;
        QByteArray value;
        if (!parseSet(command, &address, &value))
            return {QByteArray(1, Nak)};
        store(address, settled(address, value));
        return {QByteArray(1, Ack)};
    }

    // Anything left is read as a query; e.g. GA"Mixer 1">3 holding 5 answers GA"Mixer 1">3=5 and
    // CR, and an unrecognised command gets NAK.
    const Address address = parseQuery(command);
    if (!address.isValid())
        return {QByteArray(1, Nak)};
    return {answerFor(command, address) + '\r'};
}

void SimProcessor::sessionClosed(int session)
{
    m_Subscriptions.remove(session);
}

// Queries: GA"label">i (and the other GA forms), "GS ", "GG a", "GN a".
SimProcessor::Address SimProcessor::parseQuery(const QByteArray &query)
{
    Address address;
    if (query.startsWith("GA")) {
        // Only leading spaces are dropped, so the address matches the text SA has before its "=",
        // and both give the key A:"Mixer 1">3.
        address.address = leftTrimmed(query.mid(2));
        if (address.address.startsWith('"') && address.address.indexOf('"', 1) > 0)
            address.family = 'A';
    } else if (query.startsWith("GS")) {
        address.family = 'S';
    } else if (query.startsWith("GG") || query.startsWith("GN")) {
        address.address = query.mid(2).trimmed();
        if (!address.address.isEmpty())
            address.family = query.at(1) == 'G' ? 'G' : 'N';
    }
    return address;
}

// Sets: SA "label">i=v (and the other SA forms), MA "label">i[=v], "SS n ",
// "SG a,v", "SN a,v".
bool SimProcessor::parseSet(const QByteArray &command, Address *address, QByteArray *value)
{
    const QByteArray verb = command.left(2);
    const QByteArray rest = leftTrimmed(command.mid(2));
    if (verb == "SA" || verb == "MA") {
        if (!rest.startsWith('"'))
            return false;
        const int closing = rest.indexOf('"', 1);
        if (closing < 0)
            return false;
        // The "=" is searched after the closing quote so a "=" inside the label stays part of it;
        // MA may omit the value, leaving it empty.
        const int equals = rest.indexOf('=', closing);
        if (equals < 0) {
            if (verb != "MA")
                return false;
            address->address = rest;
            *value = QByteArray();
        } else {
            address->address = rest.left(equals);
            *value = rest.mid(equals + 1);
        }
        address->family = 'A';
        return true;
    }
    if (verb == "SS") {
        address->family = 'S';
        *value = rest.trimmed();
        return !value->isEmpty();
    }
    if (verb == "SG" || verb == "SN") {
        const int comma = rest.indexOf(',');
        // A comma at position 0, or none, means no address; "SG 1a,5" gives key G:1a and value 5.
        if (comma <= 0)
            return false;
        address->family = verb == "SG" ? 'G' : 'N';
        address->address = rest.left(comma).trimmed();
        *value = rest.mid(comma + 1);
        return true;
    }
    return false;
}

QByteArray SimProcessor::answerFor(const QByteArray &query, const Address &address) const
{
    const QByteArray current = m_Values.value(address.key(), m_DefaultValue);
    switch (address.family) {
    case 'S':
        return "S " + current;
    case 'G':
    case 'N':
        // G and N answers echo the trimmed query, e.g. GG 1a,5.
        return query.trimmed() + ',' + current;
    default:
        return query + '=' + current;
    }
}

QByteArray SimProcessor::settled(const Address &address, const QByteArray &value)
{
    const QByteArray key = address.key();
    const QByteArray current = m_Values.value(key, m_DefaultValue);
    // Toggle: O and F swap; otherwise 0 becomes 1 and any other value becomes 0.
    if (value == "T") {
        if (current == "O" || current == "F")
            return current == "O" ? "F" : "O";
        return current == "0" ? "1" : "0";
    }
    if (value == "P") {
        // handle stores the returned "O" right after this, which raises the generation to exactly
        // this number; any later store raises it further, and the timer then leaves the value
        // alone.
        const int generation = m_Generations.value(key) + 1;
        QTimer::singleShot(PulseMs, this, [this, address, key, generation] {
            if (m_Generations.value(key) == generation)
                store(address, "F");
        });
        return "O";
    }
    return value;
}

void SimProcessor::store(const Address &address, const QByteArray &value)
{
    const QByteArray key = address.key();
    ++m_Generations[key];
    // A key never stored counts as changed even when the value equals the default, so the first
    // set of a key always pushes.
    const bool changed = m_Values.value(key, m_DefaultValue) != value || !m_Values.contains(key);
    m_Values.insert(key, value);
    if (!changed)
        return;
    // Each subscriber is answered with the query text it subscribed with, through answerFor.
    for (auto it = m_Subscriptions.cbegin(); it != m_Subscriptions.cend(); ++it) {
        const auto found = it.value().constFind(key);
        if (found != it.value().cend())
            emit push(it.key(), answerFor(found.value(), address) + '\r');
    }
}

bool SimProcessor::setValue(const QByteArray &query, const QByteArray &value)
{
    const Address address = parseQuery(query);
    if (!address.isValid())
        return false;
    store(address, value);
    return true;
}

bool SimProcessor::hasValue(const QByteArray &query) const
{
    const Address address = parseQuery(query);
    return address.isValid() && m_Values.contains(address.key());
}

QByteArray SimProcessor::value(const QByteArray &query) const
{
    const Address address = parseQuery(query);
    return m_Values.value(address.key(), m_DefaultValue);
}

// The text between the first and the last double quote of SUB "q" / UNS "q".
QByteArray SimProcessor::quoted(const QByteArray &command)
{
    // First and last quote, so inner quotes stay: SUB "GA"M">3" yields GA"M">3; an empty or
    // unquoted text gives an empty query, which parses as invalid.
    const int first = command.indexOf('"');
    const int last = command.lastIndexOf('"');
    if (first < 0 || last <= first + 1)
        return QByteArray();
    return command.mid(first + 1, last - first - 1);
}

QList<QByteArray> SimProcessor::subscribe(int session, const QByteArray &command)
{
    const QByteArray query = quoted(command);
    const Address address = parseQuery(query);
    // Validity is checked before support, so a bad query gets NAK even when subscriptions are off.
    if (!address.isValid())
        return {QByteArray(1, Nak)};
    if (!m_bSubscriptions)
        return {command + ",no\r"};
    // Subscribing again to the same key replaces the stored query text: one entry per key per
    // session.
    m_Subscriptions[session].insert(address.key(), query);
    QList<QByteArray> replies{command + ",yes\r"};
    if (m_bPushOnSubscribe)
        replies.append(answerFor(query, address) + '\r');
    return replies;
}

QList<QByteArray> SimProcessor::unsubscribe(int session, const QByteArray &command)
{
    const QByteArray query = quoted(command);
    const Address address = parseQuery(query);
    if (!address.isValid())
        return {QByteArray(1, Nak)};
    auto it = m_Subscriptions.find(session);
    if (it != m_Subscriptions.end())
        it.value().remove(address.key());
    return {command + ",yes\r"};
}

void SimProcessor::setMeterValues(const QByteArray &slot, const QList<QByteArray> &values)
{
    m_Meters.insert(slot.toUpper(), values);
}

QByteArray SimProcessor::meterReply(const QByteArray &command) const
{
    const QByteArray slot = command.mid(2).trimmed();
    if (slot.isEmpty())
        return QByteArray(1, Nak);
    // The lookup is by upper-case slot, but the reply echoes the slot as sent; a slot never set
    // answers four levels of -60.
    QList<QByteArray> values = m_Meters.value(slot.toUpper());
    if (values.isEmpty())
        values = {"-60", "-60", "-60", "-60"};
    return "GL " + slot + " [" + values.join(',') + "]\r";
}

int SimProcessor::subscriptionCount(int session) const
{
    if (session >= 0)
        return int(m_Subscriptions.value(session).size());
    int total = 0;
    for (const auto &subscriptions : m_Subscriptions)
        total += int(subscriptions.size());
    return total;
}

bool SimProcessor::isSubscribed(int session, const QByteArray &query) const
{
    return m_Subscriptions.value(session).contains(parseQuery(query).key());
}
