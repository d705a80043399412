/*
 * Turns text transforms that carry numbered request types into line-based KA24 queries, hands them
 * to the transport with the reply prefix each expects, and routes replies back to the waiting
 * transforms by that prefix. A table built in the constructor maps each request type to a query
 * builder. send() picks a sender per type, sendQuery() checks the text and derives the prefix, and
 * enqueueCommandForNetworking() registers the routing entry and writes. The routing map holds one
 * oldest-first queue per prefix, shared by single and batched sends. readData() splits the
 * transport's key into prefixes, strips an error marker, and pops the oldest entry for each prefix
 * to fill in the transform's reply and error text.
 */
#include "Protocol/PKA24Protocol.h"

#include "Interface/IInterface.h"
#include "Protocol/PLog.h"
#include "Protocol/RoutingInfo.h"
#include "Transforms/TText.h"

#include <QDebug>

namespace {
// Markers the transport may put at the start of the key; readData() strips one and passes it on as
// the transform's error text.
const QString NackMarker = QStringLiteral("IDS_NACK_RECEIVED");
const QString UnknownMarker = QStringLiteral("IDS_UNKNOWN_RECEIVED");
const QString NetworkMarker = QStringLiteral("IDS_NETWORK_ERROR");

QString query(const QString &keyword, const QList<int> &arguments = {})
{
    // Builds "KEYWORD a b\r": query("TEMPERATURE", {2, 3}) gives "TEMPERATURE 2 3\r". Each query
    // ends in one carriage return, which reply prefixes drop.
    QString text = keyword;
    for (int argument : arguments)
        text += QLatin1Char(' ') + QString::number(argument);
    return text + QLatin1Char('\r');
}

// A request's own text goes into the datagram: it may not end the line.
bool isSafeArgument(const QString &data)
{
    return !data.contains(QLatin1Char('\r')) && !data.contains(QLatin1Char('\n')) && !data.contains(QChar(0));
}

TText *asText(TTransform *transform)
{
    // Null for anything but a Text transform, so callers skip other transforms without casting
    // them blindly.
    if (!transform || transform->getType() != QLatin1String("Text"))
        return nullptr;
    return static_cast<TText *>(transform);
}
} // namespace

PKA24Protocol::PKA24Protocol()
{
    initializeQueryMap();
}

PKA24Protocol::~PKA24Protocol() = default;

QString PKA24Protocol::getProtocolName()
{
    return QStringLiteral("KA24");
}

void PKA24Protocol::setInterface(IInterface *transport)
{
    PProtocol::setInterface(transport);
}

void PKA24Protocol::setModel(MPanelHost *model)
{
    // A null model is ignored, so any model set before stays.
    if (model)
        PProtocol::setModel(model);
}

bool PKA24Protocol::onOnlineStateChanged(bool online)
{
    // Going online opens the transport and going offline closes it. The change is announced either
    // way, and false is always returned.
    if (m_pInterface) {
        if (online)
            m_pInterface->open();
        else
            m_pInterface->close();
    }
    emit onlineStateChanged(online);
    return false;
}

// ---- The request table ------------------------------------------------------

QString PKA24Protocol::buildQueryStructArrayCount() const
{
    return query(QStringLiteral("ARRAY"));
}
QString PKA24Protocol::buildQueryStructAudioLevel() const
{
    return query(QStringLiteral("AUDIOLEVEL"));
}
QString PKA24Protocol::buildQueryStructOldQueryInputMode() const
{
    return query(QStringLiteral("QINMODE"));
}
QString PKA24Protocol::buildQueryStructBkupStgMode() const
{
    return query(QStringLiteral("GBKSTG"));
}
QString PKA24Protocol::buildQueryStructNewQueryInputMode() const
{
    return query(QStringLiteral("GINPUT"));
}
QString PKA24Protocol::buildQueryStructStandbyMode() const
{
    return query(QStringLiteral("GETSBST"));
}
QString PKA24Protocol::buildQueryStructStandByTime() const
{
    return query(QStringLiteral("GETSBTIME"));
}
QString PKA24Protocol::buildQueryStructCurrentSelectedPreset() const
{
    return query(QStringLiteral("GCP"));
}
QString PKA24Protocol::buildQueryStructArrayStatus(int kind, int module) const
{
    // Module comes before kind in the query: kind 1 for module 2 gives "STATUS 2 1".
    return query(QStringLiteral("STATUS"), {module, kind});
}
QString PKA24Protocol::buildQueryStructDriverFaults(int module) const
{
    return query(QStringLiteral("DRIVERFAULTS"), {module});
}
QString PKA24Protocol::buildQueryStructVersionNumber(int module) const
{
    return query(QStringLiteral("VERSION"), {module});
}
QString PKA24Protocol::buildQueryStructTemperatureOfAmplifier(int module, int amplifier) const
{
    return query(QStringLiteral("TEMPERATURE"), {module, amplifier});
}
QString PKA24Protocol::buildQueryStructPresetDescription1(const QString &data) const
{
    // The caller's text follows verbatim; sendQuery() refuses it if it holds a line break or NUL.
    return QStringLiteral("GDESC 1 ") + data + QLatin1Char('\r');
}
QString PKA24Protocol::buildQueryStructReboot() const
{
    return query(QStringLiteral("REBOOT"));
}
QString PKA24Protocol::buildQueryStructPresetData(int first, int second) const
{
    return query(QStringLiteral("GDATA"), {first, second});
}
QString PKA24Protocol::buildQueryStructPresetDataWildcard(const QString &data) const
{
    return QStringLiteral("GDATA ") + data + QLatin1Char('\r');
}

// Request type numbering: 1–8 are single queries; 9–11 fault status (kind 1) and 12–14 warning
// status (kind 0) for modules 1–3; 15–17 driver faults; 18–20 versions; 21–32 temperatures, four
// amplifiers per module; 33 preset description; 34 reboot; 35–64 preset data, ten per module; 65
// wildcard preset data. send() decodes the same numbers, so both must change together.
void PKA24Protocol::initializeQueryMap()
{
    m_queryMap.insert(1, [this]() { return buildQueryStructArrayCount(); });
    m_queryMap.insert(2, [this]() { return buildQueryStructAudioLevel(); });
    m_queryMap.insert(3, [this]() { return buildQueryStructOldQueryInputMode(); });
    m_queryMap.insert(4, [this]() { return buildQueryStructBkupStgMode(); });
    m_queryMap.insert(5, [this]() { return buildQueryStructNewQueryInputMode(); });
    m_queryMap.insert(6, [this]() { return buildQueryStructStandbyMode(); });
    m_queryMap.insert(7, [this]() { return buildQueryStructStandByTime(); });
    m_queryMap.insert(8, [this]() { return buildQueryStructCurrentSelectedPreset(); });
    for (int module = 1; module <= 3; ++module) {
        m_queryMap.insert(8 + module, [this, module]() { return buildQueryStructArrayStatus(1, module); });
        m_queryMap.insert(11 + module, [this, module]() { return buildQueryStructArrayStatus(0, module); });
        m_queryMap.insert(14 + module, [this, module]() { return buildQueryStructDriverFaults(module); });
        m_queryMap.insert(17 + module, [this, module]() { return buildQueryStructVersionNumber(module); });
        for (int amplifier = 1; amplifier <= 4; ++amplifier) {
            // Module 2, amplifier 3 gives 21 + 4 + 2 = 27, built as "TEMPERATURE 2 3\r".
            m_queryMap.insert(21 + 4 * (module - 1) + (amplifier - 1), [this, module, amplifier]() {
                return buildQueryStructTemperatureOfAmplifier(module, amplifier);
            });
        }
        for (int second = 0; second <= 9; ++second) {
            // Module 3, second 5 gives 35 + 20 + 5 = 60, built as "GDATA 3 5\r".
            m_queryMap.insert(35 + 10 * (module - 1) + second, [this, module, second]() {
                return buildQueryStructPresetData(module, second);
            });
        }
    }
    // In the table, types 33 and 65 carry no argument text, so their prefixes are "GDESC 1 " and
    // "GDATA " with a trailing space; single sends fill in the transform's data instead.
    m_queryMap.insert(33, [this]() { return buildQueryStructPresetDescription1(QString()); });
    m_queryMap.insert(34, [this]() { return buildQueryStructReboot(); });
    m_queryMap.insert(65, [this]() { return buildQueryStructPresetDataWildcard(QString()); });
}

QString PKA24Protocol::getQueryForRequestType(int type) const
{
    const auto builder = m_queryMap.constFind(type);
    // An unknown type gives an empty string.
    return builder == m_queryMap.constEnd() ? QString() : (*builder)();
}

QString PKA24Protocol::getQueryForReplyPrefixForRequestType(int type) const
{
    QString prefix = getQueryForRequestType(type);
    // Version replies come back with FW in front, so types 18–20 expect "FW VERSION n". The final
    // carriage return is dropped: type 27 gives "TEMPERATURE 2 3". An unknown type stays empty.
    if (type >= 18 && type <= 20)
        prefix.prepend(QStringLiteral("FW "));
    prefix.chop(1);
    return prefix;
}

// ---- Sending ----------------------------------------------------------------

bool PKA24Protocol::send(TTransform *transform)
{
    TText *text = asText(transform);
    // Non-text transforms and types outside the range count as handled and return true without
    // sending anything.
    if (!text)
        return true;
    const int type = text->getRequestType();
    if (type < FirstRequestType || type > LastRequestType)
        return true;

    // Types 1–8 index the array directly, so its order must match the table's numbering for those
    // types.
    if (type <= 8) {
        using Sender = bool (PKA24Protocol::*)(TText *);
        static const Sender senders[] = {&PKA24Protocol::sendRequestForArrayCount,
                                         &PKA24Protocol::sendRequestForAudioLevel,
                                         &PKA24Protocol::sendRequestForOldQueryInputMode,
                                         &PKA24Protocol::sendRequestForBkupStgMode,
                                         &PKA24Protocol::sendRequestForNewQueryInputMode,
                                         &PKA24Protocol::sendRequestForStandbyMode,
                                         &PKA24Protocol::sendRequestForStandByTime,
                                         &PKA24Protocol::sendRequestForCurrentSelectedPreset};
        return (this->*senders[type - 1])(text);
    }
    // Each branch turns the type back into its module, plus amplifier or index where there is one:
    // type 13 is the warning status of module 2, and type 60 is preset data (3, 5).
    if (type <= 11)
        return sendRequestForModuleFaultStatus(text, type - 8);
    if (type <= 14)
        return sendRequestForModuleWarningStatus(text, type - 11);
    if (type <= 17)
        return sendRequestForDriverFaults(text, type - 14);
    if (type <= 20)
        return sendRequestForVersionNumber(text, type - 17);
    if (type <= 32)
        return sendRequestForTemperatureOfAmplifier(text, (type - 21) / 4 + 1, (type - 21) % 4 + 1);
    if (type == 33)
        return sendRequestForPresetDescription1(text);
    if (type == 34)
        return sendRequestForReboot(text);
    if (type <= 64)
        return sendRequestForPresetData(text, (type - 35) / 10 + 1, (type - 35) % 10);
    // Types above 64 that passed the range check end here.
    return sendRequestForPresetDataWildcard(text);
}

bool PKA24Protocol::sendRequestForArrayCount(TText *text)
{
    return sendQuery(text, buildQueryStructArrayCount(), false);
}
bool PKA24Protocol::sendRequestForAudioLevel(TText *text)
{
    return sendQuery(text, buildQueryStructAudioLevel(), false);
}
bool PKA24Protocol::sendRequestForOldQueryInputMode(TText *text)
{
    return sendQuery(text, buildQueryStructOldQueryInputMode(), false);
}
bool PKA24Protocol::sendRequestForBkupStgMode(TText *text)
{
    return sendQuery(text, buildQueryStructBkupStgMode(), false);
}
bool PKA24Protocol::sendRequestForNewQueryInputMode(TText *text)
{
    return sendQuery(text, buildQueryStructNewQueryInputMode(), false);
}
bool PKA24Protocol::sendRequestForStandbyMode(TText *text)
{
    return sendQuery(text, buildQueryStructStandbyMode(), false);
}
bool PKA24Protocol::sendRequestForStandByTime(TText *text)
{
    return sendQuery(text, buildQueryStructStandByTime(), false);
}
bool PKA24Protocol::sendRequestForCurrentSelectedPreset(TText *text)
{
    return sendQuery(text, buildQueryStructCurrentSelectedPreset(), false);
}
bool PKA24Protocol::sendRequestForModuleFaultStatus(TText *text, int module)
{
    return sendQuery(text, buildQueryStructArrayStatus(1, module), false);
}
bool PKA24Protocol::sendRequestForModuleWarningStatus(TText *text, int module)
{
    return sendQuery(text, buildQueryStructArrayStatus(0, module), false);
}
bool PKA24Protocol::sendRequestForDriverFaults(TText *text, int module)
{
    return sendQuery(text, buildQueryStructDriverFaults(module), false);
}
bool PKA24Protocol::sendRequestForVersionNumber(TText *text, int module)
{
    // Only version requests ask for the FW prefix on their reply.
    return sendQuery(text, buildQueryStructVersionNumber(module), true);
}
bool PKA24Protocol::sendRequestForTemperatureOfAmplifier(TText *text, int module, int amplifier)
{
    return sendQuery(text, buildQueryStructTemperatureOfAmplifier(module, amplifier), false);
}
bool PKA24Protocol::sendRequestForPresetDescription1(TText *text)
{
    if (!text)
        return false;
    QString data;
    text->getData(data);
    return sendQuery(text, buildQueryStructPresetDescription1(data), false);
}
bool PKA24Protocol::sendRequestForReboot(TText *text)
{
    // A reboot must never be repeated: the array may be restarting already
    // when its answer goes missing.
    return sendQuery(text, buildQueryStructReboot(), false, WaitForResponseOnce);
}
bool PKA24Protocol::sendRequestForPresetData(TText *text, int first, int second)
{
    return sendQuery(text, buildQueryStructPresetData(first, second), false);
}
bool PKA24Protocol::sendRequestForPresetDataWildcard(TText *text)
{
    if (!text)
        return false;
    QString data;
    text->getData(data);
    return sendQuery(text, buildQueryStructPresetDataWildcard(data), false);
}

bool PKA24Protocol::sendQuery(TText *text, const QString &query, bool firmwarePrefix, WaitType waitType)
{
    if (!text)
        return false;
    // The query ends in its own carriage return and nowhere else.
    if (!isSafeArgument(query.chopped(1))) {
        qCWarning(lcProtocol) << "KA24: refusing a request text that holds a line break or NUL.";
        return false;
    }
    QString prefix = query.chopped(1);
    if (firmwarePrefix)
        prefix.prepend(QStringLiteral("FW "));
    return enqueueCommandForNetworking(prefix, text, query, RequestTimeoutMs, waitType);
}

bool PKA24Protocol::enqueueCommandForNetworking(QString replyPrefix, TText *text, QString query, int timeout,
                                                WaitType waitType)
{
    if (!text)
        return false;
    // The prefix is set on the transform even when there is no transport to send through.
    text->setReplyPrefix(replyPrefix);
    if (!m_pInterface)
        return false;
    // The entry joins its prefix's queue before the write, so it is waiting whenever the transport
    // delivers the reply.
    addRoutingInfoForReplyPrefix(replyPrefix, text);
    const QByteArray bytes = query.toUtf8();
    const QByteArray expected = replyPrefix.toUtf8();
    // The transport queues the message and answers it later, whatever comes.
    m_pInterface->writeData(bytes.constData(), uint(bytes.size()), waitType, expected.constData(), timeout);
    return true;
}

bool PKA24Protocol::send(QList<TTransform *> transforms)
{
    // Packs every known request into one datagram sent with WaitForMultiResponse. The expected key
    // lists each prefix followed by a carriage return, such as "ARRAY\rGCP\r", and readData()
    // later splits it back into prefixes. An empty list or a missing transport returns false.
    if (transforms.isEmpty() || !m_pInterface)
        return false;
    QString datagram;
    QString expected;
    for (TTransform *transform : std::as_const(transforms)) {
        TText *text = asText(transform);
        if (!text)
            continue;
        const int type = text->getRequestType();
        if (type < FirstRequestType || type > LastRequestType)
            continue; // no query of ours; it would only wait for nothing
        const QString prefix = getQueryForReplyPrefixForRequestType(type);
        text->setReplyPrefix(prefix);
        datagram += getQueryForRequestType(type);
        expected += prefix + QLatin1Char('\r');
        addRoutingInfoForReplyPrefix(prefix, text);
    }
    if (datagram.isEmpty())
        return false; // nothing of ours in the list
    const QByteArray bytes = datagram.toUtf8();
    const QByteArray expectedBytes = expected.toUtf8();
    m_pInterface->writeData(bytes.constData(), uint(bytes.size()), WaitForMultiResponse,
                            expectedBytes.constData(), RequestTimeoutMs);
    return true;
}

void PKA24Protocol::addRoutingInfoForReplyPrefix(QString replyPrefix, TText *text)
{
    // Behind the requests of the same prefix already waiting: the transport
    // sends in order, so the oldest is answered first.
    m_routingMap[replyPrefix].append(
        std::make_shared<RoutingInfo>(text ? text->getRequestType() : 0, text, replyPrefix));
}

int PKA24Protocol::pendingRequestCount() const
{
    // Counts the entries in all prefix queues together.
    int count = 0;
    for (const auto &waiting : m_routingMap)
        count += int(waiting.size());
    return count;
}

// ---- Replies ----------------------------------------------------------------

std::shared_ptr<RoutingInfo> PKA24Protocol::getRoutingInfoForReplyPrefix(QString replyPrefix)
{
    const auto found = m_routingMap.find(replyPrefix);
    if (found == m_routingMap.end())
        return nullptr;
    // The oldest entry is taken. An emptied queue is erased so the map holds no empty prefixes.
    std::shared_ptr<RoutingInfo> entry = found->takeFirst();
    if (found->isEmpty())
        m_routingMap.erase(found);
    return entry;
}

QString PKA24Protocol::findReplyPrefix(const QString &reply) const
{
    // Tries each table type in ascending order and returns the first prefix the reply starts with.
    for (auto it = m_queryMap.constBegin(); it != m_queryMap.constEnd(); ++it) {
        const QString prefix = getQueryForReplyPrefixForRequestType(it.key());
        if (!prefix.isEmpty() && reply.startsWith(prefix))
            return prefix;
    }
    return QString();
}

bool PKA24Protocol::readData(const QByteArray &replyBytes, QString key)
{
    QString reply = QString::fromUtf8(replyBytes);
    // A key ending in a carriage return loses it and its surrounding spaces: "ARRAY\rGCP\r"
    // becomes "ARRAY\rGCP".
    if (key.endsWith(QLatin1Char('\r'))) {
        key.chop(1);
        key = key.trimmed();
    }
    QString marker;
    // At most one marker is stripped, tried in this order.
    for (const QString &candidate : {NackMarker, UnknownMarker, NetworkMarker}) {
        if (key.startsWith(candidate)) {
            marker = candidate;
            key.remove(0, candidate.size());
            break;
        }
    }
    const QStringList prefixes = key.split(QLatin1Char('\r'));

    auto deliverToEvery = [&]() {
        for (const QString &prefix : prefixes)
            getTransformAndProcessReplyFor(reply, prefix.trimmed(), marker);
    };

    // Without a marker, a single prefix takes the reply as it is. With several, each prefix that
    // starts the reply and has an entry gets it. For any other prefix, the reply goes instead to
    // the prefix it starts with, if one is known.
    if (marker.isEmpty()) {
        if (prefixes.size() == 1) {
            getTransformAndProcessReplyFor(reply, prefixes.first().trimmed(), QString());
            return true;
        }
        for (const QString &prefix : prefixes) {
            if (reply.startsWith(prefix) &&
                getTransformAndProcessReplyFor(reply, prefix.trimmed(), QString()))
                continue;
            const QString own = findReplyPrefix(reply);
            if (!own.isEmpty())
                getTransformAndProcessReplyFor(reply, own, QString());
            else
                qCDebug(lcProtocol) << "some thing went wrong!! ideally it should never happen";
        }
        return true;
    }
    // An unknown-command marker goes first to the reply's own prefix. If nothing waits there, each
    // prefix in the key gets the reply with the marker.
    if (marker == UnknownMarker) {
        const QString own = findReplyPrefix(reply);
        bool delivered = false;
        if (!own.isEmpty())
            delivered = getTransformAndProcessReplyFor(reply, own, marker);
        else
            qCDebug(lcProtocol) << "some thing went wrong!! ideally it should never happen";
        if (!delivered)
            deliverToEvery();
        return true;
    }
    // NACK and network markers go to each prefix in the key.
    deliverToEvery();
    return true;
}

bool PKA24Protocol::getTransformAndProcessReplyFor(QString &reply, QString replyPrefix, QString marker)
{
    std::shared_ptr<RoutingInfo> entry = getRoutingInfoForReplyPrefix(replyPrefix);
    // A version reply may arrive without FW in front, so a miss on "VERSION n" tries again under
    // "FW VERSION n".
    if (!entry && replyPrefix.startsWith(QLatin1String("VERSION")))
        entry = getRoutingInfoForReplyPrefix(QStringLiteral("FW ") + replyPrefix);
    // Only texts are registered; an entry whose text was released routes nothing.
    TText *text = entry ? qobject_cast<TText *>(entry->getTransform()) : nullptr;
    if (text)
        return processReply(reply, text, marker);

    // A reply whose request was dropped on purpose (a closed dashboard, a
    // refresh that ended) or that came after its time-out: nothing waits for it.
    qCDebug(lcProtocol).noquote() << "No request waits for this reply (dropped or timed out): " +
                                         reply.left(256) + " reply prefix " + replyPrefix.left(256) +
                                         " Error type " + marker;
    return false;
}

bool PKA24Protocol::processReply(QString &reply, TText *text, QString marker)
{
    // The marker is set first, so an empty marker clears any earlier error text before the new
    // reply is stored.
    text->setErrorText(marker);
    text->setReplyData(reply);
    return true;
}
