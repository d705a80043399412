/*
 * Turns transform values into the processor's ASCII commands and routes its reply lines back to
 * the transforms that asked. send and receive check the transport, then dispatch on the
 * transform's structure number. Structures 0 to 8 build SA, SS, SG, SN or MA commands and GA, GS,
 * GG or GN queries; structure 9 passes the node's own text through; structure 10 asks for a card's
 * meter list with GL. The subscription manager decides whether each query is polled or subscribed
 * with SUB, and readData hands each reply line to every transform registered under its key.
 * Positions that have been sent hide older replies, and values lost in the transport are asked for
 * again once it is back.
 */
#include "Protocol/PVKDProtocol.h"

#include "Controls/CAttributes.h"
#include "Hardware/HNode.h"
#include "Interface/IInterface.h"
#include "Model/MPanelHost.h"
#include "Protocol/PLog.h"
#include "Transforms/TTransform.h"

#include <QDebug>
#include <QList>
#include <QStringList>
#include <QTime>
#include <QTimer>

#include <utility>

// Handed to a transform when a bare ACK arrives where an answer was expected (moduleReply,
// passThroughReply). QT_TRANSLATE_NOOP only marks the text for translation; the stored value stays
// untranslated.
const QString PVKDProtocol::MessageSyncError =
    QString::fromLatin1(QT_TRANSLATE_NOOP("PVKDProtocol", "SYNC_ERROR"));

namespace {
// ACK and NAK control bytes, compared with the first byte of a reply line.
constexpr char Ack = 0x06;
constexpr char Nak = 0x15;
const QLatin1Char CR('\r');

QString timeStamp()
{
    // Time of day with milliseconds, for example "9:05:03.042", put in front of the structure 10
    // warnings.
    return QTime::currentTime().toString(QStringLiteral("H:mm:ss.zzz"));
}

QString withoutCR(QString text)
{
    // Removes at most one trailing CR. This turns a written command into the routing key its
    // replies are matched against, and into readable log text.
    if (text.endsWith(CR))
        text.chop(1);
    return text;
}

// A command may end in one CR; any other line break or a NUL would let a
// value or a label start a second command.
bool isCommandTextSafe(const QString &text)
{
    const int size = int(text.size());
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QChar(0))
            return false;
        // A CR counts only as the last character. "GA\"Mix\">1\r" passes; a label holding a CR
        // ends the command early and fails here.
        if (c == CR && i != size - 1)
            return false;
    }
    return true;
}

bool isHexStructure(uint structure)
{
    // Structures 4 to 6 write their numbers in hex and are sent without waiting
    // (sendModuleStruct).
    return structure >= 4 && structure <= 6;
}

QString decimal(int value)
{
    return QString::number(value);
}

QString hex(int value)
{
    // Lower-case hex without a prefix: 26 gives "1a". Only buildQueryStruct10 upper-cases its
    // result.
    return QString::number(value, 16);
}
} // namespace

PVKDProtocol::PVKDProtocol()
{
    // No probe goes out while the model holds its polls (receive mode); the
    // first request after the hold sends it.
    m_SubscriptionManager.setProbeHold([this]() { return m_pModel && m_pModel->isPollingHeld(); });
}

PVKDProtocol::~PVKDProtocol() = default;

// --- Entry ------------------------------------------------------------------------

bool PVKDProtocol::send(TTransform *transform)
{
    // Without attributes there is no structure number to dispatch on.
    if (!transform || !transform->getAttributes())
        return false;
    if (!getInterfaceStatus()) {
        // A position set while the device is away never reaches it: the
        // controls on the parameter show the device's value once it is back.
        if (isSendingPosition() && holdsPositions(transform->getAttributes()->getStruct()))
            askAgainOnReconnect(transform);
        return false;
    }
    // Polling is paused before the structure is checked, so an out-of-range structure still pauses
    // it.
    disablePolling();
    const uint structure = transform->getAttributes()->getStruct();
    // A structure above MaxStructure writes nothing and reports false.
    if (structure > MaxStructure)
        return false;
    return dispatch(transform, Set, structure);
}

bool PVKDProtocol::receive(TTransform *transform)
{
    if (!getInterfaceStatus() || !transform)
        return false;
    // The transform is recorded before the attribute check. storeResponseIndexes only parses
    // structure 8 reply indexes while a transform is recorded.
    m_pLastQueriedTransform = transform;
    if (!transform->getAttributes())
        return false;
    const uint structure = transform->getAttributes()->getStruct();
    if (structure > MaxStructure)
        return false;
    return dispatch(transform, Query, structure);
}

bool PVKDProtocol::dispatch(TTransform *transform, mode m, uint structure)
{
    // Structures 0 and 1 share one builder. Any number not listed here returns false without
    // writing.
    switch (structure) {
    case 0:
    case 1:
        return sendStruct1(transform, m, structure);
    case 2:
        return sendStruct2(transform, m, structure);
    case 3:
        return sendStruct3(transform, m, structure);
    case 4:
        return sendStruct4(transform, m, structure);
    case 5:
        return sendStruct5(transform, m, structure);
    case 6:
        return sendStruct6(transform, m, structure);
    case 7:
        return sendStruct7(transform, m, structure);
    case 8:
        return sendStruct8(transform, m, structure);
    case 9:
        return sendStruct9(transform, m, structure);
    case 10:
        return sendStruct10(transform, m, structure);
    default:
        return false;
    }
}

void PVKDProtocol::getMeterStatus(TTransform *transform)
{
    if (!transform) {
        qCWarning(lcProtocol) << "TTransform is not provided for Meter Status";
        return;
    }
    // Meters are not read while the model holds its polls. sendStruct10 ignores the mode, so Set
    // is passed only to fill the argument.
    if (!getInterfaceStatus() || (m_pModel && m_pModel->isPollingHeld()))
        return;
    if (!transform->getAttributes()) {
        qCWarning(lcProtocol) << "No attributes available.";
        return;
    }
    sendStruct10(transform, Set, transform->getAttributes()->getStruct());
}

// --- Structures 1 to 8 ------------------------------------------------------------

bool PVKDProtocol::sendStruct1(TTransform *transform, mode m, uint structure)
{
    return sendModuleStruct(transform, m, structure);
}

bool PVKDProtocol::sendStruct2(TTransform *transform, mode m, uint structure)
{
    return sendModuleStruct(transform, m, structure);
}

bool PVKDProtocol::sendStruct3(TTransform *transform, mode m, uint structure)
{
    return sendModuleStruct(transform, m, structure);
}

bool PVKDProtocol::sendStruct4(TTransform *transform, mode m, uint structure)
{
    return sendModuleStruct(transform, m, structure);
}

bool PVKDProtocol::sendStruct5(TTransform *transform, mode m, uint structure)
{
    return sendModuleStruct(transform, m, structure);
}

bool PVKDProtocol::sendStruct6(TTransform *transform, mode m, uint structure)
{
    return sendModuleStruct(transform, m, structure);
}

bool PVKDProtocol::sendStruct7(TTransform *transform, mode m, uint structure)
{
    return sendModuleStruct(transform, m, structure);
}

bool PVKDProtocol::sendStruct8(TTransform *transform, mode m, uint structure)
{
    return sendModuleStruct(transform, m, structure);
}

bool PVKDProtocol::sendModuleStruct(TTransform *transform, mode m, uint structure)
{
    // The parameter-set and group structures report false when they cannot
    // write; the module structures report true as they always did.
    const bool resultWithoutTarget = !isHexStructure(structure);
    // Without a transport or node, structure 5 reports false while structure 2 reports true, as
    // resultWithoutTarget sets out above.
    if (!m_pInterface || !transform->getNode())
        return resultWithoutTarget;
    // Commands are refused while the label holds a double quote, whichever of Set or Query is
    // asked.
    if (!isQuotedFieldSafe(transform, structure))
        return false;

    if (m == Set) {
        bool valueMissing = false;
        // Only builders that end in "=value" can set valueMissing; structures 4 and 8 always leave
        // it false.
        const QString command = buildSendStruct(transform, structure, &valueMissing);
        if (valueMissing) {
            qCWarning(lcProtocol).noquote()
                << "PVKDProtocol: no value to send for" << withoutCR(command) << "- nothing written";
            return false;
        }
        // Parameter-set and group commands never wait. Other commands wait for an ACK unless the
        // transport takes subscriptions (setWaitType).
        const WaitType waitType = isHexStructure(structure) ? NoWait : setWaitType();
        // The dialer command (structure 8) gets DialerTimeoutMs; every other command gets
        // DefaultTimeoutMs.
        const int timeout = structure == 8 ? DialerTimeoutMs : DefaultTimeoutMs;
        // A recall is an action, whatever sends it.
        const bool position = isSendingPosition() && structure != 4;
        // A position goes through writePosition, so the transport may let it replace an older
        // value of the same drag that still waits.
        if (!writeMessage(command, waitType, QString(), timeout, "set command", position))
            return false;
        // The newest value is shown only once the command has been handed to the transport.
        if (position)
            showNewestValue(transform, structure);
        return true;
    }

    const QString query = buildQueryStruct(transform, structure);
    if (!isCommandTextSafe(query)) {
        qCWarning(lcProtocol).noquote() << "PVKDProtocol: refusing a query that holds a line break or NUL:"
                                        << withoutCR(query).toUtf8().toPercentEncoding(" \"<>=,");
        return false;
    }
    const QString bareQuery = withoutCR(query);

    // A structure 4 reply begins "S " rather than repeating the GS query (paramReply). So it is
    // registered as "S", with the query passed separately.
    QString answer = structure == 4
                         ? m_SubscriptionManager.subscribe(QStringLiteral("S"), structure, transform, query)
                         : m_SubscriptionManager.subscribe(query, structure, transform, QString());

    // For label "Mix" and query index 3 on structure 1, the bare query GA"Mix">3 gives the key
    // GA"Mix">3=. Structures 5 and 6 use the bare query as their key, and structure 4 uses "S ".
    const QString replyKey = replyKeyFor(structure, bareQuery);

    QString subscription;
    // When the manager asks for a subscription and the device takes them, the SUB text (SUB
    // "GA"Mix">3", or SUB "GS" for structure 4) is registered as well. Its answer then decides
    // what sendQueryOrSubscription writes.
    if (m_bSubscriptionSupported && answer == SMSubscriptionManager::SubscribePrefix) {
        subscription =
            QStringLiteral("SUB \"") + (structure == 4 ? QStringLiteral("GS") : bareQuery) + QLatin1Char('"');
        answer = m_SubscriptionManager.subscribe(subscription, structure, transform, QString());
    }

    // The dialer's caller ID is read on every turn, never subscribed.
    if (structure == 8 && transform->getQueryIndex2() == 2)
        answer = SMSubscriptionManager::PollString;

    sendQueryOrSubscription(answer, query, replyKey, subscription);
    // Queries of the hex structures report false and the others true, whatever
    // sendQueryOrSubscription wrote.
    return !isHexStructure(structure);
}

// A position sent is the parameter's newest value: every control on the
// parameter shows it at once, and what the device answers to queries that
// left before it is older and is not shown (readData). Only the parameters
// whose replies are keyed by their query hold a value.
void PVKDProtocol::showNewestValue(TTransform *transform, uint structure)
{
    // Structure 4 and structures 8 and above hold no position, so nothing is recorded for them.
    if (!holdsPositions(structure))
        return;
    // The key is the bare query, the same key the replies of this parameter are routed under.
    const QString key = withoutCR(buildQueryStruct(transform, structure));
    if (m_pInterface) {
        // The transport's last queued number, read right after the write, marks this value.
        // isOlderThanValueSent later compares replies against that number.
        m_SubscriptionManager.noteValueSent(key, m_pInterface->getLastQueuedNumber());
        // A confirmation still waiting behind an older value of the drag
        // waits behind this one too: the value took the older one's place.
        if (m_bSubscriptionSupported && !m_SubscriptionManager.isConfirmationPending(key))
            confirmNewestValue(key, structure);
    }

    // Listeners may change the table while the value is handed round.
    QList<QPointer<TTransform>> targets;
    // Targets are collected first, as guarded pointers with duplicates removed, before any of them
    // is handed the value.
    const QList<RoutingInfo *> entries = m_SubscriptionManager.entries(key);
    for (const RoutingInfo *entry : entries) {
        TTransform *target = entry->getTransform();
        if (target && !targets.contains(target))
            targets.append(target);
    }
    // The value is read once from the sender. replyData takes a non-const reference, so each
    // target gets a fresh copy.
    const QString text = valueText(transform);
    for (const QPointer<TTransform> &target : targets) {
        if (!target)
            continue;
        QString value = text;
        target->replyData(value);
    }
}

// The label (the channel label in structure 7) stands between double quotes:
// a quote inside it would close the field early and make the rest of the
// label part of the command itself.
bool PVKDProtocol::isQuotedFieldSafe(TTransform *transform, uint structure)
{
    QString field;
    switch (structure) {
    // Structures 4, 5, 6, 9 and 10 carry no quoted field and always pass.
    case 0:
    case 1:
    case 2:
    case 3:
    case 8:
        field = transform->getNode()->getLabel();
        break;
    case 7:
        field = transform->getAttributes()->getChannelLabel();
        break;
    default:
        return true;
    }
    if (!field.contains(QLatin1Char('"')))
        return true;
    // Warned once per control, not on every polling pass.
    if (!m_QuoteWarned.contains(transform)) {
        // The entry is removed when the transform is destroyed, so a new transform at the same
        // address is warned about again.
        m_QuoteWarned.insert(transform);
        QObject::connect(transform, &QObject::destroyed, this,
                         [this, transform] { m_QuoteWarned.remove(transform); });
        qCWarning(lcProtocol).noquote()
            << "PVKDProtocol: the label" << field.toUtf8().toPercentEncoding(" \"<>=,")
            << "holds a double quote; its commands are not sent";
    }
    // Commands on a quoted label are refused on every call; only the warning is limited to once.
    return false;
}

QString PVKDProtocol::buildSendStruct(TTransform *transform, uint structure, bool *valueMissing)
{
    QString command;
    switch (structure) {
    case 0:
    case 1:
        command = buildSendStruct1(transform);
        break;
    case 2:
        command = buildSendStruct2(transform);
        break;
    case 3:
        command = buildSendStruct3(transform);
        break;
    case 4:
        // Structure 4 writes an integer read with getData, starting from 0, so no empty-text check
        // applies to it.
        return buildSendStruct4(transform);
    case 5:
        command = buildSendStruct5(transform);
        break;
    case 6:
        command = buildSendStruct6(transform);
        break;
    case 7:
        command = buildSendStruct7(transform);
        break;
    case 8:
        // An empty value is part of this command's grammar: MA "label">i1.
        return buildSendStruct8(transform);
    default:
        return QString();
    }
    // Every other set command ends in "=value"; an empty value is never sent.
    *valueMissing = valueText(transform).isEmpty();
    return command;
}

QString PVKDProtocol::buildQueryStruct(TTransform *transform, uint structure)
{
    switch (structure) {
    case 0:
    case 1:
        return buildQueryStruct1(transform);
    case 2:
        return buildQueryStruct2(transform);
    case 3:
        return buildQueryStruct3(transform);
    case 4:
        return buildQueryStruct4(transform);
    case 5:
        return buildQueryStruct5(transform);
    case 6:
        return buildQueryStruct6(transform);
    case 7:
        return buildQueryStruct7(transform);
    case 8:
        return buildQueryStruct8(transform);
    default:
        return QString();
    }
}

// The texts are joined piece by piece: a label may hold "%", which a format
// string would take for a place holder.

QString PVKDProtocol::buildSendStruct1(TTransform *t)
{
    // Example: label Mix, send index 3 and value -10 give SA "Mix">3=-10\r.
    return QStringLiteral("SA \"") + t->getNode()->getLabel() + QStringLiteral("\">") +
           decimal(t->getSendIndex1()) + QLatin1Char('=') + valueText(t) + CR;
}

QString PVKDProtocol::buildSendStruct2(TTransform *t)
{
    // Example: indexes 3 and 2 with value 1 give SA "Mix">3>2=1\r.
    return QStringLiteral("SA \"") + t->getNode()->getLabel() + QStringLiteral("\">") +
           decimal(t->getSendIndex1()) + QLatin1Char('>') + decimal(t->getSendIndex2()) + QLatin1Char('=') +
           valueText(t) + CR;
}

QString PVKDProtocol::buildSendStruct3(TTransform *t)
{
    // The middle field is the value of the linked transform. Without a link it is empty, which
    // gives SA "Mix">>2=value.
    const QString name = t->getLink() ? valueText(t->getLink()) : QString();
    return QStringLiteral("SA \"") + t->getNode()->getLabel() + QStringLiteral("\">") + name +
           QLatin1Char('>') + decimal(t->getAttributes()->getIndex2()) + QLatin1Char('=') + valueText(t) + CR;
}

QString PVKDProtocol::buildSendStruct4(TTransform *t)
{
    int value = 0;
    t->getData(value);
    // Example: value 26 gives "SS 1a \r", with the blank before the CR kept.
    return QStringLiteral("SS ") + hex(value) + QLatin1Char(' ') + CR;
}

QString PVKDProtocol::buildSendStruct5(TTransform *t)
{
    // Example: index 10 with value 1 gives "SG a,1\r".
    return QStringLiteral("SG ") + hex(t->getAttributes()->getIndex1()) + QLatin1Char(',') + valueText(t) +
           CR;
}

QString PVKDProtocol::buildSendStruct6(TTransform *t)
{
    return QStringLiteral("SN ") + hex(t->getAttributes()->getIndex1()) + QLatin1Char(',') + valueText(t) +
           CR;
}

QString PVKDProtocol::buildSendStruct7(TTransform *t)
{
    // The channel label comes from the attributes, not the node. No blank follows SA here, unlike
    // structures 1 to 3.
    return QStringLiteral("SA\"") + t->getAttributes()->getChannelLabel() + QStringLiteral("\">") +
           decimal(t->getAttributes()->getIndex2()) + QLatin1Char('=') + valueText(t) + CR;
}

QString PVKDProtocol::buildSendStruct8(TTransform *t)
{
    const QString value = valueText(t);
    // The "=value" part is left out when the value is empty: MA "Dial">1\r.
    return QStringLiteral("MA \"") + t->getNode()->getLabel() + QStringLiteral("\">") +
           decimal(t->getSendIndex1()) + (value.isEmpty() ? QString() : QLatin1Char('=') + value) + CR;
}

QString PVKDProtocol::buildQueryStruct1(TTransform *t)
{
    // GA is followed by the quote with no blank. moduleReply only checks that a reply starts with
    // "GA" and reads the label between the quotes.
    return QStringLiteral("GA\"") + t->getNode()->getLabel() + QStringLiteral("\">") +
           decimal(t->getQueryIndex1()) + CR;
}

QString PVKDProtocol::buildQueryStruct2(TTransform *t)
{
    return QStringLiteral("GA\"") + t->getNode()->getLabel() + QStringLiteral("\">") +
           decimal(t->getQueryIndex1()) + QLatin1Char('>') + decimal(t->getQueryIndex2()) + CR;
}

QString PVKDProtocol::buildQueryStruct3(TTransform *t)
{
    const QString name = t->getLink() ? valueText(t->getLink()) : QString();
    return QStringLiteral("GA \"") + t->getNode()->getLabel() + QStringLiteral("\">") + name +
           QLatin1Char('>') + decimal(t->getQueryIndex2()) + CR;
}

QString PVKDProtocol::buildQueryStruct4(TTransform *)
{
    return QStringLiteral("GS ") + CR;
}

QString PVKDProtocol::buildQueryStruct5(TTransform *t)
{
    return QStringLiteral("GG ") + hex(t->getQueryIndex1()) + CR;
}

QString PVKDProtocol::buildQueryStruct6(TTransform *t)
{
    return QStringLiteral("GN ") + hex(t->getQueryIndex1()) + CR;
}

QString PVKDProtocol::buildQueryStruct7(TTransform *t)
{
    return QStringLiteral("GA\"") + t->getAttributes()->getChannelLabel() + QStringLiteral("\">") +
           decimal(t->getQueryIndex2()) + CR;
}

QString PVKDProtocol::buildQueryStruct8(TTransform *t)
{
    // The first index is always 0. The indexes the device answers with are kept per transform by
    // storeResponseIndexes.
    return QStringLiteral("GA\"") + t->getNode()->getLabel() + QStringLiteral("\">0>") +
           decimal(t->getQueryIndex2()) + CR;
}

QString PVKDProtocol::buildQueryStruct10(TTransform *t)
{
    // A negative slot gives an empty query, which sendStruct10 refuses. Slot 26 gives "GL 1A\r".
    const int slot = t->getNode()->getSlotIndex();
    if (slot < 0)
        return QString();
    return QStringLiteral("GL ") + hex(slot).toUpper() + CR;
}

bool PVKDProtocol::holdsPositions(uint structure)
{
    // True for structures 0 to 3 and 5 to 7: the parameters whose replies are keyed by their
    // query.
    return structure != 4 && structure < 8;
}

QString PVKDProtocol::replyKeyFor(uint structure, const QString &bareQuery)
{
    // The parameter-set reply starts with "S " and not with its query, so every structure 4
    // transform shares this key.
    if (structure == 4)
        return QStringLiteral("S ");
    if (structure == 5 || structure == 6)
        return bareQuery;
    // Module replies carry "=value" after the query, so the "=" is part of their key.
    return bareQuery + QLatin1Char('=');
}

void PVKDProtocol::writeSubscription(const QString &bareQuery)
{
    const QString subscription = QStringLiteral("SUB \"") + bareQuery + QLatin1Char('"');
    // The numbers before and after tell whether the transport really queued the subscription. Only
    // a queued one is noted as a pending confirmation.
    const quint64 before = m_pInterface ? m_pInterface->getLastQueuedNumber() : 0;
    // The reply key is the expected echo, SUB "query",yes.
    if (!writeMessage(subscription + CR, WaitForResponse, subscription + QStringLiteral(",yes"),
                      DefaultTimeoutMs, "subscription"))
        return;
    const quint64 number = m_pInterface ? m_pInterface->getLastQueuedNumber() : 0;
    if (number != before)
        m_SubscriptionManager.noteConfirmationSent(bareQuery, number);
}

// The device pushes a report of every value it takes, late on a slow link; a
// report is not told from an answer, but the answer to the subscription
// command comes after every report of what went before it. A device that
// sends nothing when subscribed to answers the query behind it.
void PVKDProtocol::confirmNewestValue(const QString &bareQuery, uint structure)
{
    writeSubscription(bareQuery);
    // The query follows the subscription. A device that pushes nothing when subscribed still sends
    // an answer that ends the hold.
    writeMessage(bareQuery + CR, WaitForResponse, replyKeyFor(structure, bareQuery), DefaultTimeoutMs,
                 "query");
}

QList<TTransform *> PVKDProtocol::transformsOf(const QString &key) const
{
    QList<TTransform *> transforms;
    const QList<RoutingInfo *> entries = m_SubscriptionManager.entries(key);
    for (const RoutingInfo *entry : entries) {
        // Orphaned entries, transforms without attributes or a node, and duplicates are left out.
        TTransform *transform = entry->isOrphaned() ? nullptr : entry->getTransform();
        if (transform && transform->getAttributes() && transform->getNode() &&
            !transforms.contains(transform))
            transforms.append(transform);
    }
    return transforms;
}

void PVKDProtocol::askAgain(TTransform *transform)
{
    if (!m_pInterface || !transform || !transform->getAttributes() || !transform->getNode())
        return;
    const uint structure = transform->getAttributes()->getStruct();
    // Only parameters that hold positions are asked again, and only when their label can be
    // quoted.
    if (!holdsPositions(structure) || !isQuotedFieldSafe(transform, structure))
        return;
    const QString query = buildQueryStruct(transform, structure);
    if (!isCommandTextSafe(query))
        return;
    const QString key = withoutCR(query);
    // The answer must find every control on the parameter.
    m_SubscriptionManager.subscribe(query, structure, transform, QString());
    // With subscriptions, confirmNewestValue both subscribes and queries, and the confirmation
    // ends the hold.
    if (m_bSubscriptionSupported) {
        confirmNewestValue(key, structure);
        return;
    }
    // One message at a time: whatever answers this query is newer than
    // the value that was lost.
    m_SubscriptionManager.endHold(key);
    writeMessage(query, WaitForResponse, replyKeyFor(structure, key), DefaultTimeoutMs, "query");
}

void PVKDProtocol::askAgainOnReconnect(TTransform *transform)
{
    // Nothing is kept without a transport. Each transform is kept once, and the guarded pointers
    // let destroyed ones be skipped later.
    if (!m_pInterface || !transform || m_AskOnReconnect.contains(transform))
        return;
    m_AskOnReconnect.append(transform);
}

void PVKDProtocol::keepHeldValuesForReconnect()
{
    // Every parameter still waiting to confirm a sent position is asked again after the reconnect,
    // because the clear that follows drops its entries.
    const QStringList held = m_SubscriptionManager.heldKeys();
    for (const QString &key : held) {
        const QList<TTransform *> transforms = transformsOf(key);
        for (TTransform *transform : transforms)
            askAgainOnReconnect(transform);
    }
}

// One query per parameter; every control that was on it takes the answer.
void PVKDProtocol::askWhatWasLost()
{
    if (!getInterfaceStatus())
        return;
    // The list is emptied before any query is made, so transforms added back while asking wait for
    // the next reconnect.
    const QList<QPointer<TTransform>> lost = std::exchange(m_AskOnReconnect, {});
    QSet<QString> asked;
    for (const QPointer<TTransform> &transform : lost) {
        if (!transform || !transform->getAttributes() || !transform->getNode())
            continue;
        const uint structure = transform->getAttributes()->getStruct();
        const QString query = buildQueryStruct(transform, structure);
        const QString key = withoutCR(query);
        // A second control on a parameter already asked is only registered, so the one answer
        // reaches it too.
        if (asked.contains(key)) {
            m_SubscriptionManager.subscribe(query, structure, transform, QString());
            continue;
        }
        asked.insert(key);
        askAgain(transform);
    }
}

void PVKDProtocol::onMessageLost(quint64 number)
{
    // A null key means the lost message was not a held value, and nothing is asked.
    const QString key = m_SubscriptionManager.heldKeyOf(number);
    if (key.isNull())
        return;
    const QList<TTransform *> transforms = transformsOf(key);
    if (transforms.isEmpty())
        return;
    // Decided once the transport has settled: a connection that goes drops
    // its queue right after this, and what is written meanwhile with it.
    QPointer<TTransform> transform = transforms.first();
    QTimer::singleShot(0, this, [this, transform] {
        if (!transform)
            return;
        if (getInterfaceStatus())
            askAgain(transform);
        else
            askAgainOnReconnect(transform);
    });
}

void PVKDProtocol::onTransportStateChanged(bool online)
{
    // The transport starts sending once it has said so.
    if (online && !m_AskOnReconnect.isEmpty())
        QTimer::singleShot(0, this, &PVKDProtocol::askWhatWasLost);
}

void PVKDProtocol::sendQueryOrSubscription(const QString &answer, const QString &query,
                                           const QString &replyKey, const QString &subscription)
{
    // The manager answers with one of three cases: poll the query, write a subscription, or rely
    // on pushed reports from an existing subscription.
    if (answer == SMSubscriptionManager::PollString) {
        writeMessage(query, WaitForResponse, replyKey, DefaultTimeoutMs, "query");
    } else if (answer == SMSubscriptionManager::SubscribePrefix) {
        // subscribedQuery takes the query out of the SUB text. An empty result writes nothing.
        const QString subscribed = SMSubscriptionManager::subscribedQuery(subscription);
        if (!subscribed.isEmpty())
            writeSubscription(subscribed);
    } else if (m_bSubscriptionSupported && m_pInterface) {
        // Subscribed already: the device pushes changes; the watchdog keeps
        // an eye on the connection meanwhile.
        m_pInterface->startStatusTimer();
    }
}

// --- Structure 9: a node's own commands and query ---------------------------------

bool PVKDProtocol::sendStruct9(TTransform *transform, mode m, uint)
{
    if (!m_pInterface)
        return true;

    if (m == Set) {
        const QString text = valueText(transform);
        if (text.isEmpty())
            return false;
        // The node's commands come joined by ";", each with its own CR.
        bool written = false;
        // Example: "A\r;B\r" writes two messages. Empty pieces are skipped, and the result is true
        // if any piece was written.
        const QStringList pieces = text.split(QLatin1Char(';'));
        for (const QString &piece : pieces) {
            if (piece.isEmpty())
                continue;
            written |= writeMessage(piece, setWaitType(), QString(), DefaultTimeoutMs, "command");
        }
        return written;
    }

    const QString query = transform->getQueryMessage();
    if (query.isEmpty()) {
        qCDebug(lcProtocol) << "PVKDProtocol: the pass-through transform has no query to send";
        return false;
    }
    if (!isCommandTextSafe(query)) {
        qCWarning(lcProtocol).noquote() << "PVKDProtocol: refusing a query that holds a line break or NUL:"
                                        << withoutCR(query).toUtf8().toPercentEncoding(" \"<>=,");
        return false;
    }
    // The query is registered under the routing key before the write, so the answer finds this
    // transform.
    m_SubscriptionManager.subscribe(query, 9, transform, QString());
    // The device answers "GRC 2,[1,2]..." to "GRC 2": the reply carries the
    // query and a comma, as the routing key does.
    writeMessage(query, WaitForResponse, withoutCR(query) + QLatin1Char(','), DefaultTimeoutMs, "query");
    return true;
}

// --- Structure 10: meters -----------------------------------------------------------

bool PVKDProtocol::sendStruct10(TTransform *transform, mode, uint structure)
{
    if (!transform) {
        qCWarning(lcProtocol).noquote() << timeStamp() + " sendStruct10, pTransorm not defined.";
        // A missing transform, attributes, node or transport writes nothing but still reports
        // true.
        return true;
    }
    if (!transform->getAttributes() || !transform->getNode() || !m_pInterface) {
        qCWarning(lcProtocol).noquote() << timeStamp() + " sendStruct10, Interfaces are not defined.";
        return true;
    }
    const QString query = meterQuery(transform);
    if (query.isEmpty()) {
        qCWarning(lcProtocol).noquote() << "PVKDProtocol: the meter of" << transform->getNode()->getLabel()
                                        << "has no card slot; nothing sent";
        return false;
    }
    // Every meter is registered before the duplicate check, so each one is routed the shared
    // answer.
    m_SubscriptionManager.subscribe(query, structure, transform, QString());
    // The meters of one card ask together and one answer serves them all:
    // the request goes out once however many of them ask in one pass.
    if (m_MeterQueriesThisPass.contains(query))
        return true;
    if (m_MeterQueriesThisPass.isEmpty())
        QTimer::singleShot(0, this, [this] { m_MeterQueriesThisPass.clear(); });
    m_MeterQueriesThisPass.insert(query);
    writeMessage(query, WaitForResponse, withoutCR(query), DefaultTimeoutMs, "meter query");
    return true;
}

// A meter's request is built once: its slot comes from its node's title.
QString PVKDProtocol::meterQuery(TTransform *transform)
{
    HNode *node = transform->getNode();
    auto cached = m_MeterQueries.find(transform);
    // The cached query is reused while the transform still has the same node. A new node rebuilds
    // it.
    if (cached != m_MeterQueries.end() && cached->node == node)
        return cached->query;
    // The destroyed connection is made only on the first insert, so a rebuilt entry adds no second
    // connection.
    if (cached == m_MeterQueries.end())
        QObject::connect(transform, &QObject::destroyed, this,
                         [this, transform] { m_MeterQueries.remove(transform); });
    const QString query = buildQueryStruct10(transform);
    m_MeterQueries.insert(transform, {node, query});
    return query;
}

// --- Writing ------------------------------------------------------------------------

WaitType PVKDProtocol::setWaitType()
{
    // A set waits for the device's ACK only when the transport does not take subscriptions.
    return m_pInterface && m_pInterface->supportsSubscriptions() ? NoWait : WaitForAck;
}

bool PVKDProtocol::writeMessage(const QString &text, WaitType waitType, const QString &replyKey, int timeout,
                                const char *what, bool position)
{
    // Without a transport nothing is written or counted, and false is returned.
    if (!m_pInterface)
        return false;
    if (!isCommandTextSafe(text)) {
        qCWarning(lcProtocol).noquote()
            << "PVKDProtocol: refusing to send a" << what
            << "that holds a line break or NUL:" << withoutCR(text).toUtf8().toPercentEncoding(" \"<>=,");
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    const QByteArray key = replyKey.toUtf8();
    // The text and the reply key are passed as UTF-8 buffers. The reply key is empty for commands
    // that expect no routed answer.
    if (position)
        m_pInterface->writePosition(bytes.constData(), uint(bytes.size()), waitType, key.constData(),
                                    timeout);
    else
        m_pInterface->writeData(bytes.constData(), uint(bytes.size()), waitType, key.constData(), timeout);
    // Only messages handed to the transport are counted, so getMessagesWritten tells whether a
    // poll asked the device.
    countMessageWritten();
    return true;
}

QString PVKDProtocol::valueText(TTransform *transform)
{
    QString text;
    // A null transform gives an empty text, which the set builders treat as a missing value.
    if (transform)
        transform->getData(text);
    return text;
}

// --- Replies ------------------------------------------------------------------------

bool PVKDProtocol::readData(const QByteArray &reply, QString)
{
    const QString text = QString::fromUtf8(reply);
    if (text.isEmpty())
        return false;

    // Take what the entries say before handing out values: a transform's
    // listeners may clear the table while the line is being delivered.
    struct Target
    {
        uint structure;
        QPointer<TTransform> transform;
        bool hadTransform;
    };
    QList<Target> targets;
    // A SUB confirmation is noted before the key lookup, so it clears the pending state even when
    // no entry takes the line.
    noteConfirmation(text);
    const QString key = m_SubscriptionManager.replyKey(text);
    // A line no entry's key matches is dropped.
    if (key.isNull())
        return false;
    if (isOlderThanValueSent(key)) {
        qCDebug(lcProtocol).noquote()
            << "PVKDProtocol: a reply older than the value sent is not shown:" << text.left(80);
        // A reply that left before the newest sent value is dropped, so the control keeps showing
        // the value it sent.
        return false;
    }
    const QList<RoutingInfo *> entries = m_SubscriptionManager.entries(key);
    for (const RoutingInfo *entry : entries) {
        if (entry->isOrphaned())
            continue;
        // An entry registered without a transform is still processed with null. One whose
        // transform is destroyed during delivery is skipped below.
        targets.append(
            {uint(entry->getStructIndex()), entry->getTransform(), entry->getTransform() != nullptr});
    }
    for (const Target &target : targets) {
        if (target.hadTransform && target.transform.isNull())
            continue;
        processReply(reply, target.structure, target.transform.data());
    }
    // The result is always false, whatever was delivered.
    return false;
}

// `SUB "query",yes` (or no): the device answered a subscription command.
void PVKDProtocol::noteConfirmation(const QString &reply)
{
    if (!reply.startsWith(SMSubscriptionManager::SubscribePrefix + QStringLiteral(" \"")))
        return;
    // The comma is searched from the end, because the query inside the quotes can hold commas of
    // its own.
    const int comma = int(reply.lastIndexOf(QLatin1Char(',')));
    const QString query = comma > 0 ? SMSubscriptionManager::subscribedQuery(reply.left(comma)) : QString();
    if (!query.isEmpty())
        m_SubscriptionManager.confirmationAnswered(query);
}

bool PVKDProtocol::isOlderThanValueSent(const QString &key)
{
    // The reply counts as older than the value sent only when the manager says so for the
    // transport's last taken number.
    if (!m_pInterface || !m_SubscriptionManager.isOlderThanValueSent(key, m_pInterface->getLastTakenNumber(),
                                                                     m_bSubscriptionSupported))
        return false;
    // Without subscriptions, each such reply is dropped.
    if (!m_bSubscriptionSupported)
        return true;
    // A device that answers no confirmation must not hide its reports for
    // ever; one that has not been asked since the value left is asked now.
    if (m_SubscriptionManager.areConfirmationsExhausted(key)) {
        m_SubscriptionManager.endHold(key);
        return false;
    }
    // Only one confirmation is asked at a time; it uses the structure of the first transform on
    // the key.
    if (!m_SubscriptionManager.isConfirmationPending(key)) {
        const QList<TTransform *> transforms = transformsOf(key);
        if (!transforms.isEmpty())
            confirmNewestValue(key, transforms.first()->getAttributes()->getStruct());
    }
    return true;
}

bool PVKDProtocol::processReply(const QByteArray &reply, uint structure, TTransform *transform)
{
    switch (structure) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 7:
    case 8:
        return moduleReply(reply, transform, structure);
    case 4:
        return paramReply(reply, transform);
    case 5:
    case 6:
        return groupReply(reply, transform);
    case 9:
        return passThroughReply(reply, transform);
    case 10:
        return meterReply(reply, transform);
    // The subscription probe's reply needs no transform.
    case uint(SMSubscriptionManager::ProbeStructure):
        return subscriptionProbeReply(reply);
    default:
        return false;
    }
}

bool PVKDProtocol::subscriptionProbeReply(const QByteArray &reply)
{
    // The answer is taken as supported only when it ends in "yes". The flag, the transport and the
    // manager are all updated together.
    const bool supported = reply.endsWith("yes");
    m_bSubscriptionSupported = supported;
    if (m_pInterface)
        m_pInterface->setSupportsSubscriptions(supported);
    m_SubscriptionManager.supportsSubscription(supported);
    return true;
}

QString PVKDProtocol::cleanReply(const QByteArray &reply)
{
    // Everything from the first NUL is cut, then one CR, then everything from the first ";". So
    // "GA\"Mix\">3=-10;5\r" becomes GA"Mix">3=-10.
    const int nul = int(reply.indexOf('\0'));
    QString text = QString::fromUtf8(nul >= 0 ? reply.left(nul) : reply);
    if (text.endsWith(CR))
        text.chop(1);
    const int semicolon = int(text.indexOf(QLatin1Char(';')));
    if (semicolon >= 0)
        text.truncate(semicolon);
    return text;
}

bool PVKDProtocol::moduleReply(const QByteArray &reply, TTransform *transform, uint structure)
{
    // A NAK shows nothing.
    if (reply.isEmpty() || reply.at(0) == Nak || !transform)
        return false;
    // An ACK where an answer was expected shows the sync error text instead.
    if (reply.at(0) == Ack) {
        QString syncError = MessageSyncError;
        transform->replyData(syncError);
        return false;
    }

    const QString text = cleanReply(reply);
    const bool accepted = text.startsWith(QLatin1String("GA")) &&
                          isIndexCountCorrect(text, transform, structure) &&
                          isLabelCorrect(text, transform, structure);
    if (!accepted)
        return false;

    // The value is everything after the first "=", so GA"Mix">3=-10 gives "-10". An accepted line
    // without "=" shows nothing but still returns true.
    const int equals = int(text.indexOf(QLatin1Char('=')));
    if (equals >= 0) {
        QString value = text.mid(equals + 1);
        transform->replyData(value);
    }
    return true;
}

bool PVKDProtocol::isIndexCountCorrect(const QString &text, TTransform *transform, uint structure)
{
    // Only the part before "=" is counted. GA"Mix">3>2 holds two ">", which matches structures 2,
    // 3 and 8.
    const QString head = text.section(QLatin1Char('='), 0, 0);
    // Structure 8 stores its indexes whether or not the count then matches.
    if (structure == 8)
        storeResponseIndexes(head, transform);

    const int count = int(head.count(QLatin1Char('>')));
    switch (structure) {
    case 0:
    case 1:
    case 7:
        return count == 1;
    case 2:
    case 3:
    case 8:
        return count == 2;
    case 4:
    case 5:
    case 6:
        return count == 0;
    default:
        return false;
    }
}

void PVKDProtocol::storeResponseIndexes(const QString &head, TTransform *transform)
{
    int index1 = -1;
    int index2 = -1;
    // GA"Dial">0>2 splits into three parts, giving index1 0 and index2 2. Only the first digit of
    // the third part is read, so "12" gives 1. Anything else leaves both at -1.
    const QStringList parts = head.split(QLatin1Char('>'));
    if (parts.size() == 3 && m_pLastQueriedTransform) {
        bool ok = false;
        const int number = parts.at(1).toInt(&ok, 10);
        if (ok)
            index1 = number;
        if (!parts.at(2).isEmpty() && parts.at(2).at(0).isDigit())
            index2 = parts.at(2).at(0).digitValue();
    }
    transform->setResponseIndex1(index1);
    transform->setResponseIndex2(index2);
}

bool PVKDProtocol::isLabelCorrect(const QString &text, TTransform *transform, uint structure)
{
    if (text.size() <= 4 || !transform->getAttributes() || !transform->getNode())
        return false;
    const int first = int(text.indexOf(QLatin1Char('"')));
    // The reply starts with "GA", so a quote at position 0 or no quote at all is refused.
    if (first <= 0)
        return false;
    const int second = int(text.indexOf(QLatin1Char('"'), first + 1));
    // At least one character must stand between the quotes; an empty label never matches.
    if (second < first + 2)
        return false;
    const QString enclosed = text.mid(first + 1, second - first - 1);

    // Structure 7 compares the channel label, and an empty channel label never matches.
    if (structure == 7) {
        const QString channel = transform->getAttributes()->getChannelLabel();
        return !channel.isEmpty() && enclosed == channel;
    }
    return enclosed == transform->getNode()->getLabel();
}

bool PVKDProtocol::paramReply(const QByteArray &reply, TTransform *transform)
{
    if (!transform)
        return false;
    const QString text = cleanReply(reply);
    if (!text.contains(QLatin1Char(' ')) || !text.startsWith(QLatin1String("S ")))
        return false;
    // "S 1a" is shown as "0x1a": everything after the first blank is taken as hex.
    QString value = QStringLiteral("0x") + text.mid(text.indexOf(QLatin1Char(' ')) + 1);
    transform->replyData(value);
    return true;
}

bool PVKDProtocol::groupReply(const QByteArray &reply, TTransform *transform)
{
    if (!transform)
        return false;
    const QString text = cleanReply(reply);
    if (!text.contains(QLatin1Char(',')) ||
        !(text.startsWith(QLatin1String("GG")) || text.startsWith(QLatin1String("GN"))))
        return false;
    // "GG a,1" shows "1": everything after the first comma.
    QString value = text.mid(text.indexOf(QLatin1Char(',')) + 1);
    transform->replyData(value);
    return true;
}

bool PVKDProtocol::passThroughReply(const QByteArray &reply, TTransform *transform)
{
    if (reply.isEmpty() || reply.at(0) == Nak || !transform)
        return false;
    if (reply.at(0) == Ack) {
        QString syncError = MessageSyncError;
        transform->replyData(syncError);
        return false;
    }
    QString text = cleanReply(reply);
    // The whole cleaned line goes through setReplyData rather than replyData, and the result stays
    // false.
    transform->setReplyData(text);
    return false;
}

namespace {
// White space as the meter lists are written: the ASCII blanks.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    // Blank, tab, LF, VT, FF and CR.
    return u == ' ' || (u >= '\t' && u <= '\r');
}

// The third field of a line split at every blank, empty fields kept.
QStringView thirdField(QStringView text)
{
    int field = 0;
    qsizetype start = 0;
    // The end of the text acts as a final separator. Consecutive blanks make empty fields, so the
    // third field of "GL 1A [-20,-30]" is "[-20,-30]".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isBlank(text.at(i)))
            continue;
        if (field == 2)
            return text.mid(start, i - start);
        ++field;
        start = i + 1;
    }
    return {};
}
} // namespace

// "GL 1A [-20,-30,-40,-50]": the values between the brackets of the third
// field. The last line taken apart is kept, since each of its meters asks.
const PVKDProtocol::MeterList &PVKDProtocol::meterList(const QByteArray &reply)
{
    // The parse is cached by the raw reply bytes, so each meter of a card reading the same line
    // reuses it.
    if (m_MeterList.valid && m_MeterList.reply == reply)
        return m_MeterList;
    m_MeterList = MeterList();
    m_MeterList.valid = true;
    m_MeterList.reply = reply;
    m_MeterList.text = QString::fromUtf8(reply);
    const QStringView list = thirdField(m_MeterList.text);
    // The field must be bracketed. "[]" passes and splits into one empty value.
    if (list.size() < 2 || !list.startsWith(QLatin1Char('[')) || !list.endsWith(QLatin1Char(']')))
        return m_MeterList;
    m_MeterList.wellFormed = true;
    m_MeterList.values = list.mid(1, list.size() - 2).toString().split(QLatin1Char(','));
    return m_MeterList;
}

bool PVKDProtocol::meterReply(const QByteArray &reply, TTransform *transform)
{
    if (!transform)
        return false;
    HNode *node = transform->getNode();
    if (!node) {
        qCDebug(lcProtocol) << "PVKDProtocol: a meter reply for a transform without a node is dropped";
        return false;
    }

    // Every meter of the card reads the same line: it is taken apart once.
    const MeterList &parsed = meterList(reply);
    if (!parsed.wellFormed)
        return false;
    const QString &text = parsed.text;
    const QStringList &values = parsed.values;
    const int n = int(values.size());

    const QString title = node->getTitle();
    // Amp Output nodes are told apart by their label; every other node by its title.
    const QString kind = title == QLatin1String("Amp Output") ? node->getLabel() : title;
    const QString parentTitle = node->getParent() ? node->getParent()->getTitle() : QString();

    // The position of this meter's value in the list; the whole reply when no
    // rule picks one.
    int position = -1;
    QString value;
    bool fallback = false;
    const char *badIndexMessage = "Invalid channel index: %1";

    // A two-value PSTN list puts In first and Out second.
    if (kind == QLatin1String("PSTN Out") && n == 2) {
        position = 1;
    } else if (kind == QLatin1String("PSTN In") && n == 2) {
        position = 0;
    } else if (kind == QLatin1String("USB Out")) {
        // USB Out reads the second half of the list: with 8 values and offset 1 it reads position
        // 5.
        position = n / 2 + transform->getIndexOffset();
        badIndexMessage = "Bad USB Out offset: %1";
    } else if (kind == QLatin1String("USB In")) {
        position = transform->getIndexOffset();
        badIndexMessage = "Bad USB In offset: %1";
    } else if (kind.startsWith(QLatin1String("VoIP")) && n == 4) {
        const bool out = kind.endsWith(QLatin1String("Out"));
        const int pin = node->getPinIndex();
        // A VoIP pin other than 0 or 1 shows "0" without reading the list.
        if (pin == 0)
            position = out ? 2 : 0;
        else if (pin == 1)
            position = out ? 3 : 1;
        else
            value = QStringLiteral("0");
    } else if ((kind == QLatin1String("Analog In") || kind == QLatin1String("Digital In")) &&
               (parentTitle.startsWith(QLatin1String("DV")) || parentTitle.startsWith(QLatin1String("VT")) ||
                parentTitle.startsWith(QLatin1String("VXQ")))) {
        // Inputs under a parent whose title has one of these prefixes read the position of their
        // pin.
        position = node->getPinIndex();
    } else if (n == 4) {
        const int port = node->getPortIndex();
        // Ports 0 to 15 wrap over the four values, so port 6 reads position 2. Other ports show
        // the whole line.
        if (port >= 0 && port <= 15)
            position = port % 4;
        else
            fallback = true;
    } else if (n == 8) {
        if (title == QLatin1String("Amp Output")) {
            position = node->getPortIndex();
        } else {
            const QStringList channel = transform->getChannelName().split(QLatin1Char('-'));
            // The position comes from the channel name's part after the first "-". A name without
            // "-" gives -1 and is rejected below.
            position = channel.size() > 1 ? node->getChannelIndex(channel.at(1)) : -1;
        }
    } else if (n > 8 && title.startsWith(QLatin1String("Dante "))) {
        position = transform->getCardPin();
        // Outputs of 32, 64 or 128-value lists read the second half: pin 3 of 64 reads position
        // 35.
        if (kind.contains(QLatin1String("Out")) && (n == 32 || n == 64 || n == 128))
            position += n / 2;
    } else {
        fallback = true;
    }

    if (fallback) {
        // The fallback shows the whole reply text, not one value.
        value = text;
    } else if (value.isNull()) {
        // A position outside the list is logged and nothing is shown: position 8 in an 8-value
        // list fails here.
        if (position < 0 || position >= n) {
            qCWarning(lcProtocol).noquote()
                << QString::fromLatin1(badIndexMessage).arg(position) << "- meter reply of" << n
                << "values ignored for" << node->getLabel();
            return false;
        }
        value = values.at(position);
    }
    transform->replyData(value);
    return true;
}

// --- Subscriptions and state ------------------------------------------------------

void PVKDProtocol::checkForSubscriptionResponseTimeout(QString key)
{
    // When the subscription command times out while the connection state is anything but 2, the
    // transport is told subscriptions are not supported.
    if (key == SMSubscriptionManager::SubscribePrefix && m_pInterface &&
        m_pInterface->getConnectionState() != 2)
        m_pInterface->setSupportsSubscriptions(false);
}

QString PVKDProtocol::getProtocolName()
{
    return QStringLiteral("VKD");
}

void PVKDProtocol::setInterface(IInterface *transport)
{
    // On a change of transport its signals are disconnected, and the controls kept for a reconnect
    // are dropped with it.
    if (m_pInterface && m_pInterface != transport) {
        disconnect(m_pInterface, &IInterface::messageLost, this, &PVKDProtocol::onMessageLost);
        disconnect(m_pInterface, &IInterface::interfaceStateChanged, this,
                   &PVKDProtocol::onTransportStateChanged);
        m_AskOnReconnect.clear();
    }
    PProtocol::setInterface(transport);
    if (transport) {
        // UniqueConnection keeps a second setInterface with the same transport from connecting
        // twice.
        connect(transport, &IInterface::messageLost, this, &PVKDProtocol::onMessageLost,
                Qt::UniqueConnection);
        connect(transport, &IInterface::interfaceStateChanged, this, &PVKDProtocol::onTransportStateChanged,
                Qt::UniqueConnection);
    }
    // The manager needs only the transport: it probes as soon as a
    // connection comes up, whether or not a model has been set yet.
    m_SubscriptionManager.setInterface(transport);
}

void PVKDProtocol::setModel(MPanelHost *model)
{
    PProtocol::setModel(model);
    // The transport is handed to the manager again once both the transport and a model are set.
    if (m_pInterface && m_pModel)
        m_SubscriptionManager.setInterface(m_pInterface);
}

void PVKDProtocol::clearSubscriptions()
{
    // Held values are kept before the clear, because the clear drops the entries transformsOf
    // reads.
    keepHeldValuesForReconnect();
    m_SubscriptionManager.clearAndUnsubscribe();
    m_SubscriptionManager.supportsSubscription(false);
    m_bSubscriptionSupported = false;
}

bool PVKDProtocol::isSubscriptionSupported()
{
    return m_bSubscriptionSupported;
}

bool PVKDProtocol::onOnlineStateChanged(bool online)
{
    if (!online) {
        // Going offline keeps held values for the reconnect before the manager's entries are
        // cleared and subscriptions are marked unsupported.
        keepHeldValuesForReconnect();
        m_SubscriptionManager.clearInternal();
        m_SubscriptionManager.supportsSubscription(false);
        m_bSubscriptionSupported = false;
    }
    emit onlineStateChanged(online);
    return false;
}
