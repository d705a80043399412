/*
 * Runs one status refresh at a time for one array (KA24) or amplifier (VXQ) and turns the replies
 * into display rows and an overall status. fetchDataForInterfaceObject clears the last refresh,
 * starts a deadline and sends a type 1 request. For an array, the reply creates module objects.
 * When every module has reported, a batch of device requests follows, chosen by firmware; the type
 * 8 reply then leads to a preset description request and one preset request per module, and
 * runCompletionCheck waits for all of them. An amplifier's single fetch reply is decoded at once.
 * Every path ends in finishRefresh, which emits interfaceObjectDataReady once per refresh.
 */
#include "DeviceStatus/DeviceStatusInterfaceObject.h"

#include "DeviceStatus/AmplifierStatusDecoder.h"
#include "DeviceStatus/ArrayStatusDecoder.h"
#include "DeviceStatus/DeviceStatusLog.h"
#include "DeviceStatus/Model/DeviceStatusInterfaceKA24ModuleObject.h"
#include "Protocol/PProtocol.h"
#include "Protocol/PVXQProtocol.h"
#include "RichText/WShownPlainText.h"
#include "Transforms/TText.h"
#include "Utilities/UDefaultTime.h"

#include <QDebug>

#include <algorithm>

using Row = DeviceStatusInterfaceFeatureDisplayObject;

namespace {
// Compared with the protocol's error texts: exactly, in getDeviceStatusForErrorResponse, and as a
// prefix, in handleAmplifierReply.
const QString NetworkErrorMarker = QStringLiteral("IDS_NETWORK_ERROR");
const QString JsonParsingErrorMarker = QStringLiteral("IDS_JSON_PARSING_ERROR_RECEIVED");
// An array has at most three modules; a larger count is a reply we cannot use.
constexpr int MaxModuleCount = 3;
// How much longer than an amplifier's longest fetch its refresh may run.
constexpr int AmplifierDeadlineMarginMs = 2000;

// Turns a plain number into a sequence value; the row for an unqueryable device uses 0.
Row::FeatureSequenceNumbers sequence(int number)
{
    return Row::FeatureSequenceNumbers(number);
}

// The one value that defaultRefreshDeadline and setDefaultRefreshDeadline read and write for every
// device object, constructed from DefaultRefreshDeadlineMs.
UDefaultTime g_defaultRefreshDeadline(DeviceStatusInterfaceObject::DefaultRefreshDeadlineMs);
} // namespace

int DeviceStatusInterfaceObject::defaultRefreshDeadline()
{
    return g_defaultRefreshDeadline.get();
}

void DeviceStatusInterfaceObject::setDefaultRefreshDeadline(int ms)
{
    g_defaultRefreshDeadline.set(ms);
}

DeviceStatusInterfaceObject::DeviceStatusInterfaceObject(QObject *parent) : QObject(parent)
{
    // One deadline per refresh. fetchDataForInterfaceObject restarts it with start(ms), and that
    // interval replaces the one set here.
    m_refreshDeadline.setSingleShot(true);
    m_refreshDeadline.setInterval(m_refreshDeadlineMs);
    connect(&m_refreshDeadline, &QTimer::timeout, this, &DeviceStatusInterfaceObject::onRefreshDeadline);
}

DeviceStatusInterfaceObject::~DeviceStatusInterfaceObject()
{
    // The texts of the last refresh are ours; the amplifier's fetch text is
    // its protocol's and only loses its connection.
    if (m_pFetchText)
        m_pFetchText->disconnect(this);
    // The QPointers skip texts that are already gone, so each remaining text is deleted once.
    for (const QPointer<TText> &text : qAsConst(m_transforms))
        delete text.data();
    for (const QPointer<TText> &text : qAsConst(m_refreshTexts))
        delete text.data();
    for (const QPointer<TText> &text : qAsConst(m_rebootTexts))
        delete text.data();
}

void DeviceStatusInterfaceObject::setDisplayTitle(const QString &title)
{
    m_displayTitle = WShownPlainText::oneLine(title, lcDashboard(), "Dashboard device label");
}

void DeviceStatusInterfaceObject::setIpAddress(const QString &address)
{
    m_ipAddress = WShownPlainText::oneLine(address, lcDashboard(), "Dashboard device address");
}

void DeviceStatusInterfaceObject::setDeviceType(QString type)
{
    // Any other string, the empty one included, gives DeviceTypeOther, which a refresh answers
    // with an error row and UnknownStatus.
    if (type == QLatin1String("KA24"))
        m_deviceType = DeviceTypeKA24;
    else if (type == QLatin1String("VXQ"))
        m_deviceType = DeviceTypeVXQ;
    else
        m_deviceType = DeviceTypeOther;
}

void DeviceStatusInterfaceObject::setProtocol(PProtocol *protocol)
{
    m_pProtocol = protocol;
}

PProtocol *DeviceStatusInterfaceObject::getProtocol() const
{
    return m_pProtocol.data();
}

// --- Status texts ----------------------------------------------------------------------------------

QString DeviceStatusInterfaceObject::statusText(int status)
{
    // Also names the error row for a device of unknown type; a value outside the cases gives
    // "Unknown Error".
    switch (status) {
    case Connecting:
        return QStringLiteral("Connecting");
    case RestartRequired:
        return QStringLiteral("Restart Required");
    case DeviceUnreachable:
        return QStringLiteral("Device Unreachable");
    case FaultDetected:
        return QStringLiteral("Fault Detected");
    case WarningDetected:
        return QStringLiteral("Warning Detected");
    case Standby:
        return QStringLiteral("Standby");
    case UnknownStatus:
        return QStringLiteral("Unknown Status");
    case Connected:
        return QStringLiteral("Connected");
    default:
        return QStringLiteral("Unknown Error");
    }
}

QString DeviceStatusInterfaceObject::statusColor(int status)
{
    // RestartRequired and DeviceUnreachable share a colour; UnknownStatus and out-of-range values
    // fall to the default.
    switch (status) {
    case Connecting:
        return QStringLiteral("#63c0df");
    case RestartRequired:
    case DeviceUnreachable:
        return QStringLiteral("#eaeaea");
    case FaultDetected:
        return QStringLiteral("#cf000f");
    case WarningDetected:
        return QStringLiteral("#f0541e");
    case Standby:
        return QStringLiteral("#f5c122");
    case Connected:
        return QStringLiteral("#009944");
    default:
        return QStringLiteral("#7975a9");
    }
}

QString DeviceStatusInterfaceObject::statusSplitViewText(int status)
{
    // Only these four statuses carry an explanation; every other status gives an empty string.
    switch (status) {
    case Connecting:
        return QStringLiteral("Please wait while we gather information from the device");
    case RestartRequired:
        return QStringLiteral(
            "Unable to connect to the device, please try restarting the array. If the issue "
            "persists, please check power and data interconnect cables and network settings.");
    case DeviceUnreachable:
        return QStringLiteral(
            "Unable to connect to the device. Please check network settings or try again later");
    case UnknownStatus:
        return QStringLiteral("Unknown Error occurred. Please try refreshing and try again later");
    default:
        return QString();
    }
}

QString DeviceStatusInterfaceObject::statusImagePath(int status)
{
    switch (status) {
    case Connecting:
        return QStringLiteral("qrc:/images/loadingInfo.png");
    case RestartRequired:
    case DeviceUnreachable:
        return QStringLiteral("qrc:/images/warning.png");
    case UnknownStatus:
        return QStringLiteral("qrc:/images/errorRetrievingInfo.png");
    default:
        return QString();
    }
}

QString DeviceStatusInterfaceObject::getDeviceConnectionStatusForUI() const
{
    return statusText(m_deviceStatus);
}

QString DeviceStatusInterfaceObject::getPieChartColorForCurrentDeviceStatus() const
{
    return statusColor(m_deviceStatus);
}

QString DeviceStatusInterfaceObject::getDeviceConnectionStatusForSplitViewUI() const
{
    return statusSplitViewText(m_deviceStatus);
}

QString DeviceStatusInterfaceObject::getDeviceConnectionStatusImagePath() const
{
    return statusImagePath(m_deviceStatus);
}

// --- Rows ------------------------------------------------------------------------------------------

bool DeviceStatusInterfaceObject::compareDisplayItemsBySequence(const Row *first, const Row *second)
{
    return first->getSequenceNumber() < second->getSequenceNumber();
}

QList<Row *> DeviceStatusInterfaceObject::getSortedDisplayItemList() const
{
    // Returns a copy, so m_displayItems keeps its append order. Only array rows are sorted, and
    // stable_sort keeps append order among rows with equal sequence numbers.
    QList<Row *> rows = m_displayItems;
    if (m_deviceType == DeviceTypeKA24)
        std::stable_sort(rows.begin(), rows.end(), compareDisplayItemsBySequence);
    return rows;
}

void DeviceStatusInterfaceObject::appendDisplayRow(const DecodedStatusRow &decoded)
{
    // Parented to this device object, so it dies with it, or earlier through cleanInterfaceObject.
    auto *row = new Row(this);
    row->setDisplayType(decoded.type);
    row->setDisplayName(decoded.name);
    row->setDisplayValue(decoded.value);
    row->setIndicatorColor(decoded.color);
    row->setErrorCode(decoded.code);
    row->setErrorDisplayValue(decoded.errorText);
    row->setSequenceNumber(decoded.sequence);
    // The two signals bracket the append, so a listening model sees the list both before and after
    // the new row.
    emit displayItemListAboutToChange();
    m_displayItems.append(row);
    emit displayItemListChanged();
}

void DeviceStatusInterfaceObject::addDisplayItemIndicator(QString name, IndicatorDisplayColor color,
                                                          FeatureSequenceNumbers sequence)
{
    appendDisplayRow(DecodedStatusRow::indicator(name, color, sequence));
}

void DeviceStatusInterfaceObject::addDisplayItemText(QString name, QString value,
                                                     FeatureSequenceNumbers sequence)
{
    appendDisplayRow(DecodedStatusRow::text(name, value, sequence));
}

void DeviceStatusInterfaceObject::addDisplayItemError(QString name, IndicatorDisplayColor color, QString code,
                                                      QString text, FeatureSequenceNumbers sequence)
{
    appendDisplayRow(DecodedStatusRow::error(name, color, code, text, sequence));
}

// --- Status merge ----------------------------------------------------------------------------------

void DeviceStatusInterfaceObject::applyDecoded(const DecodedDeviceStatus &decoded)
{
    for (const DecodedStatusRow &row : decoded.rows)
        appendDisplayRow(row);
    // Connecting means the decoder reported no status, so the device's status stays as it is.
    if (decoded.status != Connecting)
        processDeviceOverallStatus(decoded.status);
    // Only ever set here; cleanInterfaceObject clears it at the start of each refresh.
    if (decoded.hasFaultRow)
        m_hasFaultRow = true;
}

void DeviceStatusInterfaceObject::processDeviceOverallStatus(DeviceStatus status)
{
    // For an amplifier, Standby wins once either side has it, even over a more severe status, and
    // no other status replaces it later in that refresh.
    if (m_deviceType == DeviceTypeVXQ && (m_deviceStatus == Standby || status == Standby)) {
        m_deviceStatus = Standby;
        return;
    }
    // Same rule as DecodedDeviceStatus::report: the first real status replaces Connecting, then
    // only a lower enum value replaces it.
    if (m_deviceStatus != Connecting && int(status) >= int(m_deviceStatus))
        return;
    m_deviceStatus = status;
}

DeviceStatusInterfaceObject::DeviceStatus
DeviceStatusInterfaceObject::getDeviceStatusForErrorResponse(QString errorText)
{
    // Exact match only. Any other text, the empty one included (as on a type 1 reply with too few
    // words), gives UnknownStatus.
    if (errorText == NetworkErrorMarker)
        return DeviceUnreachable;
    return UnknownStatus;
}

QString DeviceStatusInterfaceObject::stripReplyPrefix(QString reply, QString prefix)
{
    // With prefix "AB", the reply "AB  12 " becomes "12"; a reply without the prefix is returned
    // untouched, spaces included.
    if (reply.startsWith(prefix))
        return reply.mid(prefix.size()).trimmed();
    return reply;
}

// --- Requests --------------------------------------------------------------------------------------

TText *DeviceStatusInterfaceObject::newRequest(int type, const QString &data)
{
    // Has no parent. The caller keeps it in m_refreshTexts, m_transforms or m_rebootTexts, or, for
    // an amplifier's fetch, hands it to the protocol.
    auto *text = new TText;
    text->setRequestType(type);
    if (!data.isNull())
        text->setData(data);
    return text;
}

QList<TText *> DeviceStatusInterfaceObject::getTransformList() const
{
    QList<TText *> list;
    // Texts already deleted drop out of the list.
    for (const QPointer<TText> &text : m_transforms) {
        if (text)
            list.append(text.data());
    }
    return list;
}

QList<TText *> DeviceStatusInterfaceObject::getTransformListForKA24FirmwareLessThan1_56()
{
    QList<TText *> list;
    // Five requests for older firmware, six for newer. Each is counted in m_deviceReplyCount
    // against m_transforms.size(), and both lists include the type 8 request that leads to the
    // preset requests.
    for (int type : {3, 2, 6, 7, 8})
        list.append(newRequest(type));
    return list;
}

QList<TText *> DeviceStatusInterfaceObject::getTransformListForKA24FirmwareGreaterThan1_56()
{
    QList<TText *> list;
    for (int type : {4, 5, 2, 6, 7, 8})
        list.append(newRequest(type));
    return list;
}

void DeviceStatusInterfaceObject::queueNetworkRequestForTransform(TText *text)
{
    if (!text)
        return;
    // Every reply comes back through responseReceivedForTransform, which finds the request through
    // sender().
    connect(text, &TTransform::replyValueReady, this,
            &DeviceStatusInterfaceObject::responseReceivedForTransform);
    if (m_pProtocol)
        m_pProtocol->send(text);
}

void DeviceStatusInterfaceObject::queueNetworkRequestForPresetData(QString token)
{
    const int modules = m_moduleObjects.size();
    // Set before sending so that runCompletionCheck waits for one type 65 reply per module. With
    // two modules, the requests carry "1 token" and "3 token".
    m_presetRequestCount = modules;
    for (int i = 1; i <= modules; ++i) {
        // A two-module array keeps its second module's presets under "3".
        const int number = (modules == 2 && i == 2) ? 3 : i;
        TText *text = newRequest(65, QString::number(number) + QLatin1Char(' ') + token);
        m_refreshTexts.append(text);
        queueNetworkRequestForTransform(text);
    }
}

void DeviceStatusInterfaceObject::fetchDataForInterfaceObject()
{
    // Clearing first raises the generation, so a deferred finish left over from the previous
    // refresh does nothing. It also drops every connection to interfaceObjectDataReady, so callers
    // connect after this call.
    cleanInterfaceObject();
    m_isRefreshRunning = true;
    if (m_deviceType != DeviceTypeKA24 && m_deviceType != DeviceTypeVXQ) {
        qCDebug(lcDashboard) << "Device" << m_displayTitle << "is of no type the dashboard can query";
        addDisplayItemError(statusText(UnknownStatus), Row::Gray, QString(),
                            QStringLiteral("The dashboard cannot query this type of device"), sequence(0));
        // Deferred, so the signal reaches a listener that connects after this call has returned.
        finishRefreshLater(UnknownStatus);
        return;
    }
    if (!m_pProtocol) {
        qCWarning(lcDashboard) << "Device" << m_displayTitle << m_ipAddress << "has no protocol";
        finishRefreshLater(UnknownStatus);
        return;
    }
    // Started before any request goes out, so a device that never answers still ends its refresh.
    m_refreshDeadline.start(effectiveRefreshDeadline());
    TText *text = newRequest(1);
    // The array's request is deleted with the others at the next cleanup. The amplifier's is only
    // kept to cut its connection later.
    if (m_deviceType == DeviceTypeKA24)
        m_refreshTexts.append(text);
    else
        m_pFetchText = text; // the amplifier protocol takes it over
    queueNetworkRequestForTransform(text);
}

int DeviceStatusInterfaceObject::effectiveRefreshDeadline() const
{
    // An amplifier's fetch ends by itself, at the latest when every step has
    // run to its own limit: the deadline waits for that, so that a slow but
    // healthy amplifier is never taken for an unreachable one.
    auto *amplifier = qobject_cast<PVXQProtocol *>(m_pProtocol.data());
    // With a 10000 ms deadline and a longest fetch of 15000 ms, the deadline becomes 17000 ms;
    // with a longest fetch of 5000 ms it stays 10000 ms.
    if (m_deviceType == DeviceTypeVXQ && amplifier)
        return std::max(m_refreshDeadlineMs, amplifier->longestFetchMs() + AmplifierDeadlineMarginMs);
    return m_refreshDeadlineMs;
}

void DeviceStatusInterfaceObject::releaseRefreshTexts()
{
    for (const QPointer<TText> &text : qAsConst(m_transforms)) {
        if (!text)
            continue;
        // Disconnected before deleteLater, so a reply that arrives before deletion no longer
        // reaches this object.
        text->disconnect(this);
        text->deleteLater();
    }
    m_transforms.clear();
    for (const QPointer<TText> &text : qAsConst(m_refreshTexts)) {
        if (!text)
            continue;
        text->disconnect(this);
        text->deleteLater();
    }
    m_refreshTexts.clear();
    // Only disconnected: the amplifier protocol holds this text.
    if (m_pFetchText)
        m_pFetchText->disconnect(this);
    m_pFetchText.clear();
}

void DeviceStatusInterfaceObject::cleanInterfaceObject()
{
    // Deferred finishes compare this counter with the value they captured, so any finish queued
    // before this point is ignored.
    ++m_refreshGeneration;
    m_refreshDeadline.stop();
    m_isRefreshRunning = false;
    m_deviceStatus = Connecting;
    m_moduleReplyCount = 0;
    m_deviceReplyCount = 0;
    m_presetReplyCount = 0;
    m_presetRequestCount = 0;
    m_isOldFirmware = false;
    m_isCurrentPresetDone = false;
    m_hasFaultRow = false;
    m_hasBeamPresetError = false;
    m_hasModuleCountMismatch = false;

    for (DeviceStatusInterfaceKA24ModuleObject *module : qAsConst(m_moduleObjects)) {
        module->resetAndCleanModuleObject();
        module->deleteLater();
    }
    m_moduleObjects.clear();
    releaseRefreshTexts();
    // Removes every receiver of both signals, not only this object's own connections.
    disconnect(this, &DeviceStatusInterfaceObject::interfaceObjectDataReady, nullptr, nullptr);
    disconnect(this, &DeviceStatusInterfaceObject::deviceRebooted, nullptr, nullptr);

    emit displayItemListAboutToChange();
    // Listeners see the emptied list before the old rows are destroyed.
    const QList<Row *> rows = m_displayItems;
    m_displayItems.clear();
    emit displayItemListChanged();
    for (Row *row : rows)
        row->deleteLater();
}

void DeviceStatusInterfaceObject::rebootDevice()
{
    // Only arrays can reboot; for other types nothing is sent and deviceRebooted is never emitted.
    if (m_deviceType != DeviceTypeKA24)
        return;
    TText *text = newRequest(34);
    m_rebootTexts.append(text);
    queueNetworkRequestForTransform(text);
}

// --- Ending a refresh ------------------------------------------------------------------------------

void DeviceStatusInterfaceObject::finishRefresh()
{
    // Replies, the deadline and a deferred call can all reach this point; the flag lets only the
    // first one emit the signal.
    if (!m_isRefreshRunning)
        return;
    m_isRefreshRunning = false;
    m_refreshDeadline.stop();
    emit interfaceObjectDataReady();
}

void DeviceStatusInterfaceObject::finishRefreshLater(DeviceStatus status)
{
    // The status is set now, and the signal follows on a later turn of the event loop.
    m_deviceStatus = status;
    const quint64 generation = m_refreshGeneration;
    // The lambda is bound to this object as its context, so it does not run after this object is
    // destroyed; the generation check also drops it if a new refresh began.
    QTimer::singleShot(0, this, [this, generation]() {
        if (generation == m_refreshGeneration)
            finishRefresh();
    });
}

void DeviceStatusInterfaceObject::onRefreshDeadline()
{
    // A timeout that arrives after the refresh has already ended is ignored.
    if (!m_isRefreshRunning)
        return;
    qCWarning(lcDashboard) << "No complete answer from" << m_displayTitle << m_ipAddress << "within"
                           << m_refreshDeadline.interval() << "ms";
    // Replaces whatever status the partial replies had reported.
    m_deviceStatus = DeviceUnreachable;
    finishRefresh();
}

void DeviceStatusInterfaceObject::runCompletionCheck()
{
    // All three conditions must hold. Right after the type 1 reply, m_transforms is still empty (0
    // == 0), but the preset chain is not done, so the check returns.
    if (m_deviceReplyCount != m_transforms.size() || !m_isCurrentPresetDone ||
        m_presetReplyCount != m_presetRequestCount)
        return;
    if (m_deviceStatus == Connecting)
        m_deviceStatus = Connected;
    // The green Fault row is added only when no decoder has already added a fault row.
    if (!m_hasFaultRow)
        addDisplayItemIndicator(QStringLiteral("Fault"), Row::Green, Row::SeqFaultRows);
    qCDebug(lcDashboard).noquote() << "DEBUG: All data got for " + m_displayTitle + " and IP: " + m_ipAddress;
    finishRefresh();
}

// --- Replies ---------------------------------------------------------------------------------------

void DeviceStatusInterfaceObject::responseReceivedForTransform()
{
    auto *text = qobject_cast<TText *>(sender());
    if (!text)
        return;
    QString reply;
    text->getReplyData(reply);
    const int type = text->getRequestType();
    const QString errorText = text->getErrorText();

    // Reboot answers are handled before the running-refresh check, so they count even between
    // refreshes; an empty error text means success.
    if (m_deviceType == DeviceTypeKA24 && type == 34) {
        text->disconnect(this);
        m_rebootTexts.removeAll(text);
        text->deleteLater();
        emit deviceRebooted(errorText.isEmpty());
        return;
    }
    if (!m_isRefreshRunning)
        return; // an answer after the refresh ended
    if (m_deviceType == DeviceTypeKA24)
        handleArrayReply(text, type, reply, errorText);
    else if (m_deviceType == DeviceTypeVXQ)
        handleAmplifierReply(type, errorText);
}

void DeviceStatusInterfaceObject::handleArrayReply(TText *text, int type, const QString &reply,
                                                   const QString &errorText)
{
    switch (type) {
    case 1: {
        const QStringList parts = reply.split(QLatin1Char(' '));
        // An error, or a reply of fewer than two words, ends the refresh with a status derived
        // from the error text.
        if (!errorText.isEmpty() || parts.size() < 2) {
            m_deviceStatus = getDeviceStatusForErrorResponse(errorText);
            finishRefresh();
            return;
        }
        bool ok = false;
        // The second word is the module count: "X 2" gives two modules, while "X 0", "X 4" or "X
        // two" end the refresh with UnknownStatus.
        int modules = parts.at(1).toInt(&ok, 10);
        if (!ok || modules <= 0 || modules > MaxModuleCount) {
            // Nothing sensible to ask the modules: end the refresh now.
            qCWarning(lcDashboard) << "Array" << m_displayTitle << m_ipAddress
                                   << "reports no usable module count:" << reply.left(64);
            m_deviceStatus = UnknownStatus;
            finishRefresh();
            return;
        }
        // Modules are numbered from 1; each reports back through onModuleObjectDataReady.
        for (int i = 1; i <= modules; ++i) {
            auto *module = new DeviceStatusInterfaceKA24ModuleObject(i, this);
            module->setProtocol(m_pProtocol.data());
            m_moduleObjects.append(module);
            connect(module, &DeviceStatusInterfaceKA24ModuleObject::moduleObjectDataReady, this,
                    &DeviceStatusInterfaceObject::onModuleObjectDataReady);
            module->refreshModuleData();
        }
        runCompletionCheck();
        return;
    }
    case 8:
        // A failed type 8 reply is counted here and closes the preset chain, so no preset requests
        // go out.
        if (!errorText.isEmpty()) {
            ++m_deviceReplyCount;
            m_isCurrentPresetDone = true;
        } else {
            // The last word of the reply is the token for one type 33 request and one type 65
            // request per module. This branch does not count the reply; the type 33 answer raises
            // m_deviceReplyCount instead, so the count still reaches m_transforms.size() once.
            const QString token = reply.split(QLatin1Char(' ')).constLast();
            TText *description = newRequest(33, token);
            m_refreshTexts.append(description);
            queueNetworkRequestForTransform(description);
            queueNetworkRequestForPresetData(token);
        }
        runCompletionCheck();
        return;
    case 33:
        handleArrayDeviceReply(text);
        m_isCurrentPresetDone = true;
        ++m_deviceReplyCount;
        runCompletionCheck();
        return;
    case 65:
        handlePresetDataReply(text);
        runCompletionCheck();
        return;
    default:
        handleArrayDeviceReply(text);
        ++m_deviceReplyCount;
        runCompletionCheck();
        return;
    }
}

void DeviceStatusInterfaceObject::handlePresetDataReply(TText *text)
{
    // The prefix is expected to have three words, the second of which is the module number. A
    // reply with any other shape still counts, so the refresh can end.
    const QStringList parts = text->getReplyPrefix().split(QLatin1Char(' '));
    if (parts.size() != 3) {
        // Counted all the same, so that the refresh can still complete.
        ++m_presetReplyCount;
        return;
    }
    QString module = parts.at(1);
    // Reverses the "3" that queueNetworkRequestForPresetData uses for the second module of a
    // two-module array.
    if (m_moduleObjects.size() == 2 && module == QLatin1String("3"))
        module = QStringLiteral("2");
    QString reply;
    text->getReplyData(reply);
    validateResponseForPresetData(module, stripReplyPrefix(reply, text->getReplyPrefix()));
}

void DeviceStatusInterfaceObject::onModuleObjectDataReady()
{
    // Reports outside a running refresh are ignored. Nothing more happens until every module has
    // reported once.
    if (m_deviceType != DeviceTypeKA24 || !m_isRefreshRunning)
        return;
    ++m_moduleReplyCount;
    if (m_moduleReplyCount != m_moduleObjects.size())
        return;
    // Must run before the batch is chosen, because decoding sets m_isOldFirmware.
    handleModuleReplies();
    const QList<TText *> list = m_isOldFirmware ? getTransformListForKA24FirmwareLessThan1_56()
                                                : getTransformListForKA24FirmwareGreaterThan1_56();
    // Every request is in m_transforms before any is sent, so the completion check counts against
    // the full batch.
    QList<TTransform *> batch;
    for (TText *text : list) {
        m_transforms.append(text);
        connect(text, &TTransform::replyValueReady, this,
                &DeviceStatusInterfaceObject::responseReceivedForTransform);
        batch.append(text);
    }
    if (m_pProtocol)
        m_pProtocol->send(batch);
}

void DeviceStatusInterfaceObject::handleAmplifierReply(int type, const QString &errorText)
{
    qCDebug(lcDashboard).noquote() << "Voltari got response  error " + errorText + " " + m_ipAddress;
    // The parsing marker is checked before the network marker. Any other non-empty error gives
    // UnknownStatus, because an exact match with the network marker was already caught as a prefix
    // match.
    if (errorText.startsWith(JsonParsingErrorMarker))
        processDeviceOverallStatus(UnknownStatus);
    else if (errorText.startsWith(NetworkErrorMarker))
        processDeviceOverallStatus(DeviceUnreachable);
    else if (!errorText.isEmpty())
        processDeviceOverallStatus(getDeviceStatusForErrorResponse(errorText));
    else if (type == PVXQProtocol::FetchRequestType && m_pProtocol &&
             m_pProtocol->getProtocolName() == QLatin1String("VXQProtocol")) {
        auto *protocol = qobject_cast<PVXQProtocol *>(m_pProtocol.data());
        if (protocol) {
            applyDecoded(AmplifierStatusDecoder::decode(protocol->getLastUpdatedModel()));
            qCDebug(lcDashboard).noquote()
                << "DEBUG: All data got for " + m_displayTitle + " and IP: " + m_ipAddress;
        }
    }
    // The single reply ends the amplifier's refresh, whatever its content.
    m_pFetchText.clear();
    finishRefresh();
}

// --- Array replies ---------------------------------------------------------------------------------

void DeviceStatusInterfaceObject::handleModuleReplies()
{
    // Gathers every module's replies, with their prefixes stripped, so the decoder sees all
    // modules at once.
    QList<ArrayStatusDecoder::ModuleReply> replies;
    for (DeviceStatusInterfaceKA24ModuleObject *module : qAsConst(m_moduleObjects)) {
        for (TText *text : module->getTransformList()) {
            QString reply;
            text->getReplyData(reply);
            replies.append({module->getModuleIndex(), text->getRequestType(),
                            stripReplyPrefix(reply, text->getReplyPrefix()), text->getErrorText()});
        }
    }
    const ArrayStatusDecoder::ModuleStatus decoded = ArrayStatusDecoder::decodeModuleReplies(replies);
    m_isOldFirmware = decoded.isOldFirmware;
    applyDecoded(decoded);
}

void DeviceStatusInterfaceObject::handleArrayDeviceReply(TText *text)
{
    QString reply;
    text->getReplyData(reply);
    applyDecoded(ArrayStatusDecoder::decodeDeviceReply(
        text->getRequestType(), stripReplyPrefix(reply, text->getReplyPrefix()), text->getErrorText()));
}

void DeviceStatusInterfaceObject::validateResponseForPresetData(QString moduleNumber, QString reply)
{
    // Counted before the check, so an unrecognised reply still advances completion.
    ++m_presetReplyCount;
    const ArrayStatusDecoder::PresetCheck check = ArrayStatusDecoder::checkPresetData(
        moduleNumber, reply, m_moduleObjects.size(), {m_hasBeamPresetError, m_hasModuleCountMismatch});
    if (!check.isRecognised) {
        qCDebug(lcDashboard).noquote()
            << "Preset response " + m_ipAddress + " Pattern not found! " + reply.left(256);
        return;
    }
    m_hasBeamPresetError = check.shown.beamPreset;
    m_hasModuleCountMismatch = check.shown.moduleCount;
    applyDecoded(check);
}
