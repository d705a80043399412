/*
 * Fetches a detailed status model of a four-source, four-output amplifier and hands it to whoever
 * asked for it. A fetch runs four REST reads in a fixed chain: backup strategies, input
 * priorities, matrix mutes and output enables. Each read's clientId must match the step that was
 * sent, and each parsed reply starts the next step. A WebSocket stream runs alongside and caches
 * the latest "meters" and "slows" readings. After the fourth REST step, two timers wait until both
 * kinds are cached, fold them into the model and answer every pending request. A fetch counter
 * discards replies that arrive after their fetch has ended.
 */
#include "Protocol/PVXQProtocol.h"

#include "Interface/IRestAPIClient.h"
#include "Interface/IWebSocketClient.h"
#include "Protocol/PLog.h"
#include "Transforms/TText.h"
#include "Utilities/UDefaultTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDebug>

namespace {
// Enough of an untrusted frame to recognise it in the log.
QString excerpt(const QString &text)
{
    // Past 512 characters the text is cut and "..." is appended, so a huge frame cannot flood the
    // log.
    constexpr int limit = 512;
    return text.size() <= limit ? text : text.left(limit) + QStringLiteral("...");
}
} // namespace

const QString PVXQProtocol::ClientIdMismatchError =
    QStringLiteral("The amplifier answered another request of the status fetch.");
const QString PVXQProtocol::WaitingForMeterDataError = QStringLiteral("Waiting for meter Data");

namespace {
// Each name becomes the clientId suffix after "VNZ-". onApiReply uses it to tell which chain step
// a reply answers, so each name has to stay distinct.
const QString BackupStrategyName = QStringLiteral("BackupStategyMode");
const QString InputPrioritiesName = QStringLiteral("InputPriorities");
const QString MatrixSelectionName = QStringLiteral("MatrixSelection");
const QString PilotToneFaultsName = QStringLiteral("PilotToneFaults");
// The reads, the parsers and the size checks all assume exactly these counts. The model counts as
// complete only when it holds four sources and four outputs.
constexpr int SourceCount = 4;
constexpr int OutputCount = 4;

const QString SourceSelection = QStringLiteral("/Device/Audio/Presets/Live/SourceSelection");

// Example: backupStrategyPath(2, "/Enable/Value") gives SourceSelection +
// "/BackupStrategy/BackupStrategy-2/Enable/Value". Both the request builder and the reply parser
// call these helpers, so each id sent is matched exactly against the ids that come back.
QString backupStrategyPath(int strategy, const QString &leaf)
{
    return SourceSelection + QStringLiteral("/BackupStrategy/BackupStrategy-%1").arg(strategy) + leaf;
}
QString backupEnablePath(int strategy)
{
    return backupStrategyPath(strategy, QStringLiteral("/Enable/Value"));
}
QString backupPilotTonePath(int strategy)
{
    return backupStrategyPath(strategy, QStringLiteral("/PilotTone/Enable/Value"));
}
QString backupCustomThresholdPath(int strategy)
{
    return backupStrategyPath(strategy, QStringLiteral("/CustomThresholdSignalDetect/Enable/Value"));
}
// Channel and source are zero-based. Src-0 is the first priority of a routing channel, and the
// request builder relies on that for sources in Force mode.
QString prioritySourcePath(int channel, int source)
{
    return SourceSelection + QStringLiteral("/RoutingChannel-%1/Src-%2/Value").arg(channel).arg(source);
}
// Mute-N of Channel-C is read as whether input source N is muted into output C. See
// applyMatrixSelection.
QString matrixMutePath(int channel, int mute)
{
    return QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-%1/Mute-%2/Value")
        .arg(channel)
        .arg(mute);
}
// The four output enables, in the order of the read.
const QStringList OutputEnableLeaves{
    QStringLiteral("/PilotToneGenerator/Enable/Value"), QStringLiteral("/PilotTone/Enable/Value"),
    QStringLiteral("/LoadMonitor/Enable/Value"), QStringLiteral("/NominalImpedance/Enable/Value")};
QString outputEnablePath(int channel, const QString &leaf)
{
    return QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-%1").arg(channel) + leaf;
}

// Each read entry carries only the path as its id. The reply echoes the id together with a "data"
// object holding the value.
QJsonObject readEntry(const QString &path)
{
    return QJsonObject{{QStringLiteral("id"), path}};
}

// Readings members: a missing member reads as 0, false or empty.
int intMember(const QJsonObject &object, const char *name)
{
    return object.value(QLatin1String(name)).toInt(0);
}
double numberMember(const QJsonObject &object, const char *name)
{
    return object.value(QLatin1String(name)).toDouble(0.0);
}
bool boolMember(const QJsonObject &object, const char *name)
{
    return object.value(QLatin1String(name)).toBool(false);
}
QJsonObject objectMember(const QJsonObject &object, const char *name)
{
    return object.value(QLatin1String(name)).toObject();
}
QJsonArray arrayMember(const QJsonObject &object, const char *name)
{
    return object.value(QLatin1String(name)).toArray();
}
} // namespace

PVXQProtocol::PVXQProtocol() : m_pRestApiClient(new IRestAPIClient())
{
    // The check timer repeats and polls the cached readings. The limit timer fires once and ends
    // the wait with an error.
    m_readingsCheckTimer.setInterval(ReadingsCheckIntervalMs);
    m_readingsLimitTimer.setSingleShot(true);
    // The process-wide default is read here, once per protocol, when the protocol is built.
    m_readingsLimitTimer.setInterval(defaultReadingsWaitLimit());
    connect(&m_readingsCheckTimer, &QTimer::timeout, this, &PVXQProtocol::onReadingsCheck);
    connect(&m_readingsLimitTimer, &QTimer::timeout, this, &PVXQProtocol::onReadingsWaitLimit);
}

PVXQProtocol::~PVXQProtocol()
{
    m_readingsCheckTimer.stop();
    m_readingsLimitTimer.stop();
    // The stream may outlive us: it must not call back into a deleted protocol.
    if (m_pWebSocketClient) {
        // Empty callbacks detach the stream from this object. A frame arriving after destruction
        // then has nothing to call.
        m_pWebSocketClient->setFirstSuccessCallBack({});
        m_pWebSocketClient->setFirstErrorCallBack({});
    }
    // Our REST client never touches itself after handing over an answer, so
    // it can go at once even when an answer is what deletes us; its pending
    // answers go with it. A running request is our child and goes unanswered.
    delete m_pRestApiClient;
}

// Example: with a 5000 ms client timeout, a 3000 ms readings limit and a 200 ms check interval,
// this gives 20000 + 3000 + 200 = 23200 ms.
int PVXQProtocol::longestFetchMs() const
{
    // Four REST steps, each up to the client's limit, then the readings wait
    // and its last check.
    return 4 * m_pRestApiClient->timeout() + readingsWaitLimitMs() + ReadingsCheckIntervalMs;
}

namespace {
// This default is shared by every protocol instance, and only constructors read it.
UDefaultTime g_defaultReadingsWaitLimit(PVXQProtocol::ReadingsWaitLimitMs);
} // namespace

void PVXQProtocol::setDefaultReadingsWaitLimit(int ms)
{
    g_defaultReadingsWaitLimit.set(ms);
}

int PVXQProtocol::defaultReadingsWaitLimit()
{
    return g_defaultReadingsWaitLimit.get();
}

QString PVXQProtocol::getProtocolName()
{
    return QStringLiteral("VXQProtocol");
}

// Both setters are deliberately inert. This protocol needs only the address and the stream.
void PVXQProtocol::setInterface(IInterface *) {}

void PVXQProtocol::setModel(MPanelHost *) {}

void PVXQProtocol::setAddress(QString address)
{
    m_address = address;
}

// ---- Serving a request ------------------------------------------------------

bool PVXQProtocol::send(TTransform *transform)
{
    // Every request wakes a stream that is not running.
    if (m_pWebSocketClient && !m_pWebSocketClient->getIsRunning())
        m_pWebSocketClient->restart();
    // A null or non-Text transform is refused and is not deleted, so it stays with the caller.
    if (!transform || transform->getType() != QLatin1String("Text"))
        return false;
    auto *request = static_cast<TText *>(transform);
    // A Text request of any other type is consumed here: it is scheduled for deletion and refused.
    if (request->getRequestType() != FetchRequestType) {
        request->deleteLater();
        return false;
    }
    if (m_pRequest) {
        // One fetch at a time: a second one would reset the model under the
        // first. The request waits for the running fetch and gets its answer.
        qCDebug(lcProtocol) << "VXQ: a status fetch is already running; the request waits for its answer.";
        // Parenting a queued request keeps it alive and owned until
        // processFinalReplyForDeviceStatusDashboard answers it along with the running fetch.
        request->setParent(this);
        m_waitingRequests.append(request);
        return true;
    }
    // Ours until it is answered; it goes with us if we go first.
    request->setParent(this);
    m_pRequest = request;
    // Bumping the id before the first post makes any reply still on its way from an earlier fetch
    // fail the fetchId check in onApiReply and onApiFailure.
    ++m_fetchId;
    sendRequestForBackupStrategyModeForSource();
    return true;
}

void PVXQProtocol::sendRequestForBackupStrategyModeForSource()
{
    // The model is cleared only at the start of a chain. Every later step appends to it or fills
    // in what earlier steps built.
    m_detailedModel = VxqDetailedModel();
    enqueueCommandForNetworking(
        createJsonReadRequest(buildRequestForBackupStrategyModeForSource(), READ, BackupStrategyName));
}

void PVXQProtocol::sendRequestForInputPriorityDefinationsForSource()
{
    enqueueCommandForNetworking(
        createJsonReadRequest(buildRequestForInputPriorityDefinationsForSource(), READ, InputPrioritiesName));
}

void PVXQProtocol::sendRequestForForMatrixDefinations()
{
    enqueueCommandForNetworking(
        createJsonReadRequest(buildRequestForMatrixDefinations(), READ, MatrixSelectionName));
}

void PVXQProtocol::sendRequestForPilotToneFaultActiveStatus()
{
    enqueueCommandForNetworking(
        createJsonReadRequest(buildRequestForPilotToneFaultActiveStatus(), READ, PilotToneFaultsName));
}

// Each call overwrites m_expectedClientId, so only the most recently posted step is accepted as an
// answer.
void PVXQProtocol::enqueueCommandForNetworking(const QJsonDocument &request)
{
    // The id is copied now, not read in the callback. A reply then belongs to the fetch that
    // posted it, even if a later fetch has started by the time it arrives.
    const quint64 fetchId = m_fetchId;
    m_expectedClientId = request.object().value(QLatin1String("clientId")).toString();
    // The client is ours and drops its answers when it goes, so the
    // callbacks never outlive this protocol.
    m_pRestApiClient->postJson(
        m_address, request, [this, fetchId](QJsonDocument reply) { onApiReply(fetchId, reply); },
        [this, fetchId](QString text) { onApiFailure(fetchId, text); });
    qCDebug(lcProtocol).noquote() << "API Call Enqueued:" +
                                         request.object().value(QLatin1String("clientId")).toString();
}

// Each REST reply lands here, and the chain advances only through this method. The checks run in
// order: stale fetch, prefix, known step, expected step, parse. Any failure ends the whole fetch
// with an error message.
void PVXQProtocol::onApiReply(quint64 fetchId, const QJsonDocument &reply)
{
    if (fetchId != m_fetchId || !m_pRequest)
        return;
    const QString clientId = reply.object().value(QLatin1String("clientId")).toString();
    if (!clientId.startsWith(QLatin1String("VNZ-"))) {
        processFinalReplyForDeviceStatusDashboard(false, QStringLiteral("Error decoding JSON"));
        return;
    }
    // Example: "VNZ-InputPriorities" yields "InputPriorities" after the four-character prefix is
    // dropped.
    const QString name = clientId.mid(4);
    static const QStringList chain{BackupStrategyName, InputPrioritiesName, MatrixSelectionName,
                                   PilotToneFaultsName};
    if (!chain.contains(name)) {
        processFinalReplyForDeviceStatusDashboard(false, QStringLiteral("Client ID not recognized"));
        return;
    }
    if (clientId != m_expectedClientId) {
        // An answer to another step of the chain: applying it would post that
        // step's successor again, for ever. The fetch ends here.
        qCWarning(lcProtocol).noquote() << "VXQ: the amplifier answered " + m_expectedClientId +
                                               " with the client id " + excerpt(clientId) +
                                               "; the status fetch ends.";
        processFinalReplyForDeviceStatusDashboard(false, ClientIdMismatchError);
        return;
    }
    if (!parseApiResponse(reply, name)) {
        processFinalReplyForDeviceStatusDashboard(false, QStringLiteral("Could not parse API response"));
        return;
    }
    // A successful step posts its successor. After the last step (pilot-tone faults), the wait for
    // WebSocket readings begins instead.
    if (name == BackupStrategyName)
        sendRequestForInputPriorityDefinationsForSource();
    else if (name == InputPrioritiesName)
        sendRequestForForMatrixDefinations();
    else if (name == MatrixSelectionName)
        sendRequestForPilotToneFaultActiveStatus();
    else
        addWebsocketDataForCurrentDeviceStatusModel();
}

void PVXQProtocol::onApiFailure(quint64 fetchId, const QString &text)
{
    // Failures from an ended fetch are dropped, the same as late replies.
    if (fetchId != m_fetchId || !m_pRequest)
        return;
    qCDebug(lcProtocol).noquote() << "API Call Failed: " + text;
    processFinalReplyForDeviceStatusDashboard(false, text);
}

// Ends the current fetch and answers the running request and every queued one, with the same
// result. All timers, ids and queues are reset before the first answer goes out, so a requester
// that starts a new fetch from its handler finds a clean state.
void PVXQProtocol::processFinalReplyForDeviceStatusDashboard(bool ok, const QString &message)
{
    m_readingsCheckTimer.stop();
    m_readingsLimitTimer.stop();
    // Both the REST callbacks and the readings timers check against this counter. After the bump,
    // none of them can reach the fetch that just ended.
    ++m_fetchId; // whatever is still on its way belongs to an ended fetch
    m_expectedClientId.clear();
    // QPointer entries become null when a request is deleted elsewhere, so the loop skips requests
    // that are already gone.
    QList<QPointer<TText>> requests{m_pRequest};
    requests += m_waitingRequests;
    m_pRequest.clear();
    m_waitingRequests.clear();
    // Every request that waited for this fetch gets its answer. A requester
    // may delete this protocol, or start the next fetch, while it handles an
    // answer: nothing of ours is touched after the first emission.
    for (const QPointer<TText> &request : qAsConst(requests)) {
        if (!request)
            continue;
        // The request is released back to its requester before it is answered, so deleting this
        // protocol during the answer does not take the request with it.
        request->setParent(nullptr);
        // An empty error text means success. The reply data is always empty, so the result is only
        // whether the error text is empty.
        request->setErrorText(ok ? QString() : message);
        QString empty;
        request->setReplyData(empty);
        // The answer handler may already have deleted the request. The QPointer turns null in that
        // case, and the second deletion is skipped.
        if (request)
            request->deleteLater();
    }
}

// ---- The request catalogue ----------------------------------------------------

QJsonArray PVXQProtocol::buildRequestForBackupStrategyModeForSource()
{
    // Three reads per strategy in enable, pilot-tone, custom-threshold order, 12 entries in all.
    // applyBackupStrategies looks each one up by path, not by position.
    QJsonArray values;
    for (int strategy = 0; strategy < SourceCount; ++strategy) {
        values.append(readEntry(backupEnablePath(strategy)));
        values.append(readEntry(backupPilotTonePath(strategy)));
        values.append(readEntry(backupCustomThresholdPath(strategy)));
    }
    return values;
}

// Runs after the backup-strategy step, so it depends on signalSources having been filled by
// applyBackupStrategies.
QJsonArray PVXQProtocol::buildRequestForInputPriorityDefinationsForSource() const
{
    QJsonArray values;
    for (int channel = 0; channel < m_detailedModel.signalSources.size() && channel < SourceCount;
         ++channel) {
        values.append(readEntry(prioritySourcePath(channel, 0)));
        // A source in Force mode reads only its first priority. Example: with source 1 in Force
        // mode, the request holds 4 + 1 + 4 + 4 = 13 entries. applyInputPriorities then finds no
        // id for Src-1..Src-3 of that channel and records them as "None".
        if (m_detailedModel.signalSources.at(channel).backupStrategy == SignalSourceObject::Force)
            continue;
        for (int source = 1; source < SourceCount; ++source)
            values.append(readEntry(prioritySourcePath(channel, source)));
    }
    return values;
}

QJsonArray PVXQProtocol::buildRequestForMatrixDefinations()
{
    QJsonArray values;
    // Mute is the outer loop and channel the inner, 16 entries in all. Order does not matter
    // because replies are matched by id.
    for (int mute = 0; mute < SourceCount; ++mute) {
        for (int channel = 0; channel < OutputCount; ++channel)
            values.append(readEntry(matrixMutePath(channel, mute)));
    }
    return values;
}

QJsonArray PVXQProtocol::buildRequestForPilotToneFaultActiveStatus()
{
    QJsonArray values;
    // The leaves are the outer loop, so the request groups all four channels of one enable
    // together. applyPilotToneFaults indexes its lists the same way.
    for (const QString &leaf : OutputEnableLeaves) {
        for (int channel = 0; channel < OutputCount; ++channel)
            values.append(readEntry(outputEnablePath(channel, leaf)));
    }
    return values;
}

// ---- Reading the replies ------------------------------------------------------

bool PVXQProtocol::isObjectContainsMember(const QJsonObject &object, const QString &name)
{
    if (object.contains(name))
        return true;
    qCWarning(lcProtocol).noquote() << "Json object does not contain expected member: " + name;
    return false;
}

bool PVXQProtocol::isObjectContainsValidObject(const QJsonObject &object, const QString &name)
{
    if (!isObjectContainsMember(object, name))
        return false;
    if (object.value(name).isObject())
        return true;
    qCWarning(lcProtocol).noquote() << "Json member is not an object: " + name;
    return false;
}

bool PVXQProtocol::isObjectContainsValidList(const QJsonObject &object, const QString &name)
{
    if (!isObjectContainsMember(object, name))
        return false;
    if (object.value(name).isArray())
        return true;
    qCWarning(lcProtocol).noquote() << "Json member is not an array: " + name;
    return false;
}

// Walks payload, then action, then values. A missing or mistyped level logs a warning and yields
// an empty array, which parseApiResponse treats as a failed step.
QJsonArray PVXQProtocol::stripAPIResponseAndGetValues(const QJsonDocument &reply)
{
    const QJsonObject root = reply.object();
    if (!isObjectContainsValidObject(root, QStringLiteral("payload")))
        return {};
    const QJsonObject payload = root.value(QLatin1String("payload")).toObject();
    if (!isObjectContainsValidObject(payload, QStringLiteral("action")))
        return {};
    const QJsonObject action = payload.value(QLatin1String("action")).toObject();
    if (!isObjectContainsValidList(action, QStringLiteral("values")))
        return {};
    const QJsonArray values = action.value(QLatin1String("values")).toArray();
    // An empty list is returned as is, so the caller fails the step while the log still records
    // the cause.
    if (values.isEmpty())
        qCWarning(lcProtocol) << "Values list is empty.";
    return values;
}

namespace {
// The "data" object of the first entry whose "id" is the path, else null.
bool findData(const QJsonArray &values, const QString &id, QJsonObject *data)
{
    // A linear search per lookup. Entries that are not objects, or that have another id, are
    // passed over, and the first matching id wins.
    for (const QJsonValue &entry : values) {
        if (!entry.isObject())
            continue;
        const QJsonObject object = entry.toObject();
        // A match whose "data" is missing or not an object yields an empty object. Every value
        // looked up in it then reads as its default.
        if (object.value(QLatin1String("id")).toString() == id) {
            *data = object.value(QLatin1String("data")).toObject();
            return true;
        }
    }
    qCDebug(lcProtocol) << "ID not found!";
    return false;
}
} // namespace

// A missing id and a missing or non-bool boolValue both read as false. Callers cannot tell them
// apart from a real false.
bool PVXQProtocol::findBoolValueById(const QJsonArray &values, const QString &id)
{
    QJsonObject data;
    if (!findData(values, id, &data))
        return false;
    return data.value(QLatin1String("boolValue")).toBool(false);
}

// Returns -1 for a missing id, a non-numeric intValue, NaN or a value outside int. -1 is the
// "None" priority id.
int PVXQProtocol::findIntValueById(const QJsonArray &values, const QString &id)
{
    QJsonObject data;
    if (!findData(values, id, &data))
        return -1;
    const QJsonValue value = data.value(QLatin1String("intValue"));
    if (!value.isDouble())
        return -1;
    const double number = value.toDouble();
    // An id far outside int is no routing source.
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()))
        return -1;
    // The conversion truncates toward zero. For example, 2.7 becomes 2.
    return int(number);
}

SignalSourceObject PVXQProtocol::createAndSetBackupStrategyForSignalSource(bool enable, bool pilotTone,
                                                                           bool customThreshold)
{
    SignalSourceObject source;
    // Only three combinations are recognised: all off is Force, enable with custom threshold is
    // SignalPresence, and enable with pilot tone is PilotTone. Any other combination leaves the
    // source as default-constructed, with no strategy name.
    if (!enable && !pilotTone && !customThreshold) {
        source.backupStrategy = SignalSourceObject::Force;
        source.backupStrategyName = QStringLiteral("Force");
    } else if (enable && !pilotTone && customThreshold) {
        source.backupStrategy = SignalSourceObject::SignalPresence;
        source.backupStrategyName = QStringLiteral("SignalPresence");
    } else if (enable && pilotTone && !customThreshold) {
        source.backupStrategy = SignalSourceObject::PilotTone;
        source.backupStrategyName = QStringLiteral("PilotTone");
    }
    return source;
}

PriorityObject PVXQProtocol::createAndGetPriorityObjectForID(int id)
{
    PriorityObject priority;
    priority.id = id;
    // Only even ids from 0 to 14 have names. Multiples of 4 are analog, and the ids 2 past them
    // are Dante. Example: 8 gives "Analog 3" (8 / 4 + 1) and 10 gives "Dante 3". Odd or larger ids
    // are "Undefined".
    switch (id) {
    case -1:
        priority.name = QStringLiteral("None");
        break;
    case 0:
    case 4:
    case 8:
    case 12:
        priority.name = QStringLiteral("Analog %1").arg(id / 4 + 1);
        break;
    case 2:
    case 6:
    case 10:
    case 14:
        priority.name = QStringLiteral("Dante %1").arg(id / 4 + 1);
        break;
    default:
        priority.name = QStringLiteral("Undefined");
        break;
    }
    return priority;
}

bool PVXQProtocol::parseApiResponse(const QJsonDocument &reply, const QString &name)
{
    const QJsonArray values = stripAPIResponseAndGetValues(reply);
    // An empty values list fails every step, including one whose reply was well formed but carried
    // nothing.
    if (values.isEmpty())
        return false;
    if (name == BackupStrategyName)
        applyBackupStrategies(values);
    else if (name == InputPrioritiesName)
        applyInputPriorities(values);
    else if (name == MatrixSelectionName)
        applyMatrixSelection(values);
    else if (name == PilotToneFaultsName)
        applyPilotToneFaults(values);
    // An unknown name cannot get here, because onApiReply has already checked it against the
    // chain.
    return true;
}

void PVXQProtocol::applyBackupStrategies(const QJsonArray &values)
{
    for (int strategy = 0; strategy < SourceCount; ++strategy) {
        SignalSourceObject source = createAndSetBackupStrategyForSignalSource(
            findBoolValueById(values, backupEnablePath(strategy)),
            findBoolValueById(values, backupPilotTonePath(strategy)),
            findBoolValueById(values, backupCustomThresholdPath(strategy)));
        // Sources are appended in strategy order, so the index within signalSources equals the
        // source index that later steps use.
        source.index = strategy;
        m_detailedModel.signalSources.append(source);
    }
}

void PVXQProtocol::applyInputPriorities(const QJsonArray &values)
{
    // Without exactly four sources from the first step, priorities are skipped and the step still
    // counts as parsed.
    if (m_detailedModel.signalSources.size() != SourceCount)
        return;
    for (int channel = 0; channel < SourceCount; ++channel) {
        // All four sources are looked up even for Force channels. The entries that were not
        // requested come back as -1, "None".
        QList<PriorityObject> &priorities = m_detailedModel.signalSources[channel].priorities;
        for (int source = 0; source < SourceCount; ++source)
            priorities.append(createAndGetPriorityObjectForID(
                findIntValueById(values, prioritySourcePath(channel, source))));
    }
}

// A source is routed to an output when its mute reads false. A mute id missing from the reply also
// reads as false and so counts as routed.
void PVXQProtocol::applyMatrixSelection(const QJsonArray &values)
{
    // Outputs are only created here. If this guard skips them, the pilot-tone and readings steps
    // find no outputs to fill.
    if (m_detailedModel.signalSources.size() != SourceCount)
        return;
    for (int channel = 0; channel < OutputCount; ++channel) {
        OutputObject output;
        for (int mute = 0; mute < SourceCount; ++mute) {
            if (!findBoolValueById(values, matrixMutePath(channel, mute)))
                output.routedSources.append(mute);
        }
        m_detailedModel.outputs.append(output);
    }
}

void PVXQProtocol::applyPilotToneFaults(const QJsonArray &values)
{
    // One list per entry of OutputEnableLeaves, in its order: generator, pilot tone, load monitor,
    // nominal impedance.
    QList<bool> enables[4];
    for (int leaf = 0; leaf < OutputEnableLeaves.size(); ++leaf) {
        for (int channel = 0; channel < OutputCount; ++channel)
            enables[leaf].append(
                findBoolValueById(values, outputEnablePath(channel, OutputEnableLeaves.at(leaf))));
    }
    // The values are collected first but applied only when the matrix step has built all four
    // outputs.
    if (m_detailedModel.outputs.size() != OutputCount)
        return;
    for (int channel = 0; channel < OutputCount; ++channel) {
        OutputObject &output = m_detailedModel.outputs[channel];
        output.isPilotToneGeneratorEnabled = enables[0].at(channel);
        output.isPilotToneEnabled = enables[1].at(channel);
        output.isLoadMonitorEnabled = enables[2].at(channel);
        output.isNominalImpedanceEnabled = enables[3].at(channel);
    }
}

// ---- Readings ---------------------------------------------------------------

void PVXQProtocol::addWebsocketDataForCurrentDeviceStatusModel()
{
    // No readings frame has arrived since this protocol was built. The fetch fails at once rather
    // than waiting out the limit.
    if (m_isWaitingForFirstReadings) {
        processFinalReplyForDeviceStatusDashboard(false, WaitingForMeterDataError);
        return;
    }
    // The earliest answer is at the first check, even with both kinds kept.
    m_readingsCheckTimer.start();
    // Both timers are restarted, so a limit left over from an earlier wait does not shorten this
    // one.
    m_readingsLimitTimer.start();
}

// Polled at every check-timer tick. It answers with success only once both meters and slows are
// cached; otherwise it waits for the next tick or for the limit.
void PVXQProtocol::onReadingsCheck()
{
    // The fetch has already ended, for example through a failure, so the timers are simply
    // stopped.
    if (!m_pRequest) {
        m_readingsCheckTimer.stop();
        m_readingsLimitTimer.stop();
        return;
    }
    if (!m_isMetersReceived || !m_isSlowsReceived)
        return;
    m_readingsCheckTimer.stop();
    m_readingsLimitTimer.stop();
    // The cached frames are kept after use. The next fetch can succeed at its first check without
    // waiting for new frames.
    processWebsocketMessageForMeters(m_lastMeters);
    processWebsocketMessageForSlows(m_lastSlows);
    processFinalReplyForDeviceStatusDashboard(true, QString());
}

// The limit ran out before both kinds of readings were cached.
void PVXQProtocol::onReadingsWaitLimit()
{
    m_readingsCheckTimer.stop();
    processFinalReplyForDeviceStatusDashboard(false, WaitingForMeterDataError);
}

void PVXQProtocol::processWebsocketMessageForMeters(const QJsonObject &meters)
{
    const QJsonArray sources = arrayMember(meters, "source_selection");
    // Entries beyond four, or any entries at all when the sources are incomplete, are ignored.
    for (int i = 0;
         i < sources.size() && m_detailedModel.signalSources.size() == SourceCount && i < SourceCount; ++i) {
        const QJsonObject entry = sources.at(i).toObject();
        SignalSourceObject &source = m_detailedModel.signalSources[i];
        source.peakLevel = float(numberMember(entry, "meter_peak_0"));
        source.normalizedLevel = float(_rmsToNormalizedValue(source.peakLevel));
        // A missing selected_backup reads as 0 and selects the first priority whenever one exists.
        // Indexes outside the priority list are ignored.
        const int selected = intMember(entry, "selected_backup");
        if (selected >= 0 && selected < source.priorities.size()) {
            source.priorities[selected].isSelected = true;
            source.selectedPriorityIndex = selected;
        }
        source.isSignalClipping = boolMember(entry, "signal_clipping_active");
        source.isSignalPresent = boolMember(entry, "signal_presence_active");
    }

    m_detailedModel.dspLoadAverage = numberMember(objectMember(meters, "dsp_tskmgr"), "dsp_load_avg");

    const QJsonArray outputs = arrayMember(meters, "output_process");
    for (int j = 0; j < outputs.size() && m_detailedModel.outputs.size() == OutputCount && j < OutputCount;
         ++j) {
        const QJsonObject entry = outputs.at(j).toObject();
        OutputObject &output = m_detailedModel.outputs[j];
        output.rmsLevel = float(numberMember(entry, "meter_v_post_rms"));
        output.normalizedLevel = float(_rmsToNormalizedValue(output.rmsLevel));
        // signal_presence is read as an int, and any nonzero value counts as present.
        output.isSignalPresent = intMember(entry, "signal_presence") != 0;
        const double gain = numberMember(entry, "user_gain_reduction_total");
        const double headroom = numberMember(entry, "meter_headroom");
        // A missing gain reads as 0, which also counts as limiting below.
        output.isGainReductionTotalAtUnity = gain >= 1.0;
        // Example: a gain of 0.5 with a headroom of 1.0 counts as clipping (1.0 <= 1.25 and 0.5 <
        // 0.999) and also as limiting (0.5 < 0.99). With a gain of 1.0, the signal_clipping flag
        // decides.
        output.isClipping =
            (headroom <= 1.25 && gain < 0.999) ? true : intMember(entry, "signal_clipping") != 0;
        output.isLimiting = gain < 0.99 || headroom <= 0.7;
    }
}

// Folds the cached slow readings into the model: device state, per-output protection, processor
// load, amplifier temperatures and impedance readings. Missing members read as 0, false or empty.
void PVXQProtocol::processWebsocketMessageForSlows(const QJsonObject &slows)
{
    const QJsonObject state = objectMember(slows, "ext_state");
    m_detailedModel.standby = intMember(state, "standby");
    m_detailedModel.mains = intMember(state, "mains");
    m_detailedModel.fan = intMember(state, "fan");
    m_detailedModel.genericHardwareFault = intMember(state, "generic_hw_fault");
    m_detailedModel.powerSupply = intMember(state, "power_supply");

    // Per-output entries beyond the outputs built by the matrix step are ignored.
    const QJsonArray channels = arrayMember(state, "output_channels");
    for (int i = 0; i < channels.size() && i < m_detailedModel.outputs.size(); ++i) {
        const QJsonObject entry = channels.at(i).toObject();
        OutputObject &output = m_detailedModel.outputs[i];
        output.isThermalLimiting = boolMember(entry, "protection_thermal_limiting");
        output.isProtectionActive = boolMember(entry, "protection");
        output.isProtectionUnrecoverable = boolMember(entry, "protection_unrecoverable");
        // The alarm is the inverse of the reported flag, so a missing flag raises the alarm.
        output.isPilotToneVoltageAlarm = !boolMember(entry, "pilot_tone_voltage");
        output.isLoadMonitorAlarm = !boolMember(entry, "load_monitor");
    }

    const QJsonObject arm = objectMember(slows, "arm_info_slow");
    m_detailedModel.cpuUsage = double(intMember(arm, "cpu_usage"));
    m_detailedModel.memoryUsage = double(intMember(arm, "memory_usage"));
    m_detailedModel.memoryFreeMb = numberMember(arm, "memory_free_mb");
    m_detailedModel.diskUsage = double(intMember(arm, "disk_usage"));
    m_detailedModel.diskFreeMb = numberMember(arm, "disk_free_mb");

    // Temperatures are taken only when the model has all four outputs.
    if (m_detailedModel.outputs.size() == OutputCount) {
        const QJsonArray amplifiers = arrayMember(slows, "ampli");
        for (int k = 0; k < amplifiers.size(); ++k) {
            const QJsonObject entry = amplifiers.at(k).toObject();
            // Example: peaks of 41.0 and 44.0 give a mean of 42.5, stored as 42. The first
            // amplifier entry fills channels 1 and 2. Every later entry writes channels 3 and 4,
            // so the last one wins.
            const double mean =
                (numberMember(entry, "temp_ch_a_peak") + numberMember(entry, "temp_ch_b_peak")) / 2.0;
            // A reading far outside int is no temperature.
            const int temperature = std::isfinite(mean) && std::fabs(mean) < 1e6 ? int(mean) : 0;
            if (k == 0)
                m_detailedModel.temperatureCh1Ch2 = temperature;
            else
                m_detailedModel.temperatureCh3Ch4 = temperature;
        }
    }

    m_detailedModel.isEnergySaveEnabled =
        boolMember(objectMember(slows, "conf_slow"), "dip_switch_energy_save");

    const QJsonArray processes = arrayMember(slows, "output_process");
    for (int j = 0; j < processes.size() && j < m_detailedModel.outputs.size(); ++j) {
        const QJsonObject entry = processes.at(j).toObject();
        OutputObject &output = m_detailedModel.outputs[j];
        // Each impedance is formatted with one decimal. Example: 7.96 becomes "8.0", and a missing
        // value becomes "0.0".
        output.pilotToneDetectionImpedance =
            QString::number(numberMember(entry, "pilot_tone_detection_impedence_rms"), 'f', 1);
        output.detectionNominalImpedance =
            QString::number(numberMember(entry, "detection_nominal_impedence_rms"), 'f', 1);
        output.pilotToneDetection = QString::number(numberMember(entry, "pilot_tone_detection_rms"), 'f', 1);
        output.isNominalImpedanceAlarm = !boolMember(entry, "detected_nominal_impedence");
    }
}

double PVXQProtocol::_rmsToDbfs(double rms)
{
    constexpr double reference = 40.0; // 0 dBFS
    constexpr double floor = -60.0;
    // Zero, negative and NaN inputs all fail this test and return the -60 floor.
    if (!(rms > 0.0))
        return floor;
    const double scale = 60.0 / (-std::log(0.01 / reference));
    return 20.0 * std::log10(rms / reference) * scale * std::log(10.0) / 20.0 + floor + 60.0;
}

double PVXQProtocol::_normalizeDbfs(double dbfs)
{
    constexpr double low = -50.0;
    constexpr double high = 0.0;
    // Maps -50..0 dB linearly onto 0..1. Example: -16.7 dB gives (33.3) / 50, about 0.67, and
    // anything at or below -50 gives 0.
    const double clamped = std::clamp(dbfs, low, high);
    return (clamped - low) / (high - low);
}

double PVXQProtocol::_rmsToNormalizedValue(double rms)
{
    return _normalizeDbfs(_rmsToDbfs(rms));
}

// Attaches the stream whose frames feed the readings cache. A null client leaves the current
// stream in place.
void PVXQProtocol::connectWithWebsocketInstance(IWebSocketClient *client)
{
    if (!client)
        return;
    // Only the old client's Qt signals are disconnected here. Its callbacks are not cleared.
    if (m_pWebSocketClient)
        disconnect(m_pWebSocketClient, nullptr, this, nullptr);
    m_pWebSocketClient = client;
    client->setFirstSuccessCallBack(
        [this](const QString &message) { onReceiveWebsocketDataSuccess(message); });
    // The stream ends whenever the amplifier goes away or restarts; the
    // connection reports its own faults.
    client->setFirstErrorCallBack(
        [](const QString &text) { qCInfo(lcProtocol).noquote() << "VXQ WebSocket stream error: " + text; });
    // A disconnect drops the cached readings, so later fetches wait for fresh frames.
    connect(client, &IWebSocketClient::websocketDisconnected, this, &PVXQProtocol::onWebsocketDisconnect);
}

// Builds {"clientId": id, "payload": {"type": "ACTION", "action": {"type": "READ" or "WRITE",
// "values": [...]}}}. stripAPIResponseAndGetValues walks the same shape in the reply.
QJsonDocument PVXQProtocol::createJsonEnvelope(const QString &clientId, const QJsonArray &values,
                                               APIType type)
{
    const QJsonObject action{
        {QStringLiteral("type"), type == READ ? QStringLiteral("READ") : QStringLiteral("WRITE")},
        {QStringLiteral("values"), values}};
    const QJsonObject payload{{QStringLiteral("type"), QStringLiteral("ACTION")},
                              {QStringLiteral("action"), action}};
    return QJsonDocument(
        QJsonObject{{QStringLiteral("clientId"), clientId}, {QStringLiteral("payload"), payload}});
}

QJsonDocument PVXQProtocol::createJsonReadRequest(const QJsonArray &values, APIType type, const QString &name)
{
    return createJsonEnvelope(QStringLiteral("VNZ-") + name, values, type);
}

// Only frames that start with "42[" carry data. Dropping the first two characters leaves the
// bracketed array. Example: "42[\"x\",{...}]" becomes "[\"x\",{...}]". Anything else yields an
// empty string, which the caller ignores.
QString PVXQProtocol::extractJsonFromWebsocketMessage(QString message)
{
    if (message.startsWith(QLatin1String("42[")))
        return message.mid(2);
    return QString();
}

// Validates a stream frame step by step: a JSON array, an object at index 1, payload, then
// readings. Each failure is logged with an excerpt and the frame is dropped, leaving the cache
// untouched.
void PVXQProtocol::onReceiveWebsocketDataSuccess(QString message)
{
    const QString json = extractJsonFromWebsocketMessage(message);
    if (json.isEmpty())
        return;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
    if (!document.isArray()) {
        const QString reason = parseError.error == QJsonParseError::NoError
                                   ? QStringLiteral("not an array")
                                   : parseError.errorString() + QStringLiteral(" at offset ") +
                                         QString::number(parseError.offset);
        qCWarning(lcProtocol).noquote()
            << "Invalid JSON Received from WebSocket: " + excerpt(json) + " (" + reason + ")";
        return;
    }
    const QJsonArray frame = document.array();
    // Index 0 of the frame is not read. Only the object at index 1 matters.
    if (frame.size() < 2 || !frame.at(1).isObject()) {
        qCWarning(lcProtocol).noquote()
            << "Unexpected JSON structure obtained from WebSocket: " + excerpt(json);
        return;
    }
    const QJsonObject event = frame.at(1).toObject();
    if (!event.contains(QLatin1String("payload"))) {
        qCWarning(lcProtocol).noquote() << "WebSocket JSON does not have payload member: " + excerpt(json);
        return;
    }
    if (!event.value(QLatin1String("payload")).isObject()) {
        qCWarning(lcProtocol).noquote() << "WebSocket payload member is not an object: " + excerpt(json);
        return;
    }
    const QJsonObject payload = event.value(QLatin1String("payload")).toObject();
    if (!payload.contains(QLatin1String("readings"))) {
        qCWarning(lcProtocol).noquote()
            << "WebSocket payload does not contain readings member: " + excerpt(json);
        return;
    }
    if (!payload.value(QLatin1String("readings")).isObject()) {
        qCWarning(lcProtocol).noquote() << "WebSocket readings member is not an object. " + excerpt(json);
        return;
    }
    // Any readings object ends the initial wait, even one that holds neither meters nor slows.
    m_isWaitingForFirstReadings = false;
    const QJsonObject readings = payload.value(QLatin1String("readings")).toObject();
    // Meters take precedence: a frame carrying both kinds caches only its meters.
    if (readings.contains(QLatin1String("meters"))) {
        m_lastMeters = readings.value(QLatin1String("meters")).toObject();
        m_isMetersReceived = true;
    } else if (readings.contains(QLatin1String("slows"))) {
        m_lastSlows = readings.value(QLatin1String("slows")).toObject();
        m_isSlowsReceived = true;
    }
}

// Clearing the flags makes a readings wait in progress keep polling until fresh frames arrive or
// the limit runs out. m_isWaitingForFirstReadings stays false, so later fetches still wait rather
// than fail at once.
void PVXQProtocol::onWebsocketDisconnect()
{
    m_isMetersReceived = false;
    m_isSlowsReceived = false;
    m_lastMeters = QJsonObject();
    m_lastSlows = QJsonObject();
    // Listeners are told after the cache is cleared, so they see the emptied state.
    emit websocketDisconnect();
}
