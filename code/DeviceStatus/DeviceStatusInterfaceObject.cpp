#include "DeviceStatus/DeviceStatusInterfaceObject.h"

#include "DeviceStatus/Model/DeviceStatusInterfaceKA24ModuleObject.h"
#include "Protocol/PProtocol.h"
#include "Protocol/PVXQProtocol.h"
#include "Transforms/TText.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>

using Row = DeviceStatusInterfaceFeatureDisplayObject;

const QString DeviceStatusInterfaceObject::NewQueryFirmwareVersion = QStringLiteral("1.56");

namespace {
const QString NetworkErrorMarker = QStringLiteral("IDS_NETWORK_ERROR");
const QString JsonParsingErrorMarker = QStringLiteral("IDS_JSON_PARSING_ERROR_RECEIVED");
// An array has at most three modules; a larger count is a reply we cannot use.
constexpr int MaxModuleCount = 3;
// How much longer than an amplifier's longest fetch its refresh may run.
constexpr int AmplifierDeadlineMarginMs = 2000;
const QString InvalidCodeText = QStringLiteral("Please connect to Vantor Designer for more info");

Row::FeatureSequenceNumbers sequence(int number)
{
    return Row::FeatureSequenceNumbers(number);
}

QString faultText(const QString &code)
{
    static const QHash<QString, QString> texts{
        {"1101", "Amp board detected driver failure"},
        {"1102", "Module count has decreased at least once after booting"},
        {"1103", "Beam preset in use has desired module count different from current active module count"},
        {"1104", "Temperature Fault (over 95 degree Celsius)"},
        {"1105", "Bad amp board connection (internal flat cable)"},
        {"1201", "The loudspeaker has fewer modules connected than it had when the presets were stored"},
        {"1202", "The loudspeaker has more modules connected than it had when the presets were stored"},
        {"1203", "The loudspeaker modules appear to have been rearranged since the presets were stored"},
        {"1204",
         "The loudspeaker modules have mismatched presets and appear to have come from different arrays"}};
    return texts.value(code);
}

QString warningText(const QString &code)
{
    static const QHash<QString, QString> texts{{"18", "Amplifier exceeds clip level"},
                                               {"19", "Amplifier exceeds limit level"},
                                               {"20", "Temperature Warning (80-95 degree Celsius)"}};
    return texts.value(code);
}

// The module (1 to 3) whose temperature a request type asks for, else 0.
int temperatureModule(int type)
{
    if (type >= 21 && type <= 32)
        return (type - 21) / 4 + 1;
    return 0;
}

QString firstWord(const QString &text)
{
    const int blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}
} // namespace

DeviceStatusInterfaceObject::DeviceStatusInterfaceObject(QObject *parent) : QObject(parent)
{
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
    for (const QPointer<TText> &text : qAsConst(m_transforms))
        delete text.data();
    for (const QPointer<TText> &text : qAsConst(m_refreshTexts))
        delete text.data();
    for (const QPointer<TText> &text : qAsConst(m_rebootTexts))
        delete text.data();
}

void DeviceStatusInterfaceObject::setDeviceType(QString type)
{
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
    QList<Row *> rows = m_displayItems;
    if (m_deviceType == DeviceTypeKA24)
        std::stable_sort(rows.begin(), rows.end(), compareDisplayItemsBySequence);
    return rows;
}

void DeviceStatusInterfaceObject::appendDisplayItem(Row *item, int position)
{
    emit displayItemListAboutToChange();
    if (position < 0 || position > m_displayItems.size())
        m_displayItems.append(item);
    else
        m_displayItems.insert(position, item);
    emit displayItemListChanged();
}

void DeviceStatusInterfaceObject::addDisplayItemIndicator(QString name, IndicatorDisplayColor color,
                                                          FeatureSequenceNumbers sequence)
{
    insertDisplayItemIndicator(-1, name, color, sequence);
}

void DeviceStatusInterfaceObject::addDisplayItemText(QString name, QString value,
                                                     FeatureSequenceNumbers sequence)
{
    auto *row = new Row(this);
    row->setDisplayType(Row::TypeText);
    row->setDisplayName(name);
    row->setDisplayValue(value);
    row->setSequenceNumber(sequence);
    appendDisplayItem(row);
}

void DeviceStatusInterfaceObject::addDisplayItemTextWithWarning(QString name, QString value, QString warning,
                                                                FeatureSequenceNumbers sequence)
{
    auto *row = new Row(this);
    row->setDisplayType(Row::TypeWarning);
    row->setDisplayName(name);
    row->setDisplayValue(value);
    row->setErrorDisplayValue(warning);
    row->setSequenceNumber(sequence);
    appendDisplayItem(row);
}

void DeviceStatusInterfaceObject::addDisplayItemIndicatorForStandbyStatus(QString name, QString value,
                                                                          FeatureSequenceNumbers sequence)
{
    const bool standby = value != QLatin1String("0");
    addDisplayItemIndicator(name, standby ? Row::Yellow : Row::Gray, sequence);
    if (standby)
        processDeviceOverallStatus(Standby);
}

void DeviceStatusInterfaceObject::addDisplayItemError(QString name, IndicatorDisplayColor color, QString code,
                                                      QString text, FeatureSequenceNumbers sequence)
{
    auto *row = new Row(this);
    row->setDisplayType(Row::TypeError);
    row->setDisplayName(name);
    row->setIndicatorColor(color);
    row->setErrorCode(code);
    row->setErrorDisplayValue(text);
    row->setSequenceNumber(sequence);
    appendDisplayItem(row);
}

void DeviceStatusInterfaceObject::addDisplayItemHeader(QString name, FeatureSequenceNumbers sequence)
{
    auto *row = new Row(this);
    row->setDisplayType(Row::TypeHeader);
    row->setDisplayName(name);
    row->setSequenceNumber(sequence);
    appendDisplayItem(row);
}

// --- Status merge ----------------------------------------------------------------------------------

void DeviceStatusInterfaceObject::processDeviceOverallStatus(DeviceStatus status)
{
    if (m_deviceType == DeviceTypeVXQ && (m_deviceStatus == Standby || status == Standby)) {
        m_deviceStatus = Standby;
        return;
    }
    if (m_deviceStatus != Connecting && int(status) >= int(m_deviceStatus))
        return;
    m_deviceStatus = status;
}

DeviceStatusInterfaceObject::DeviceStatus
DeviceStatusInterfaceObject::getDeviceStatusForErrorResponse(QString errorText)
{
    if (errorText == NetworkErrorMarker)
        return DeviceUnreachable;
    return UnknownStatus;
}

QString DeviceStatusInterfaceObject::stripReplyPrefix(QString reply, QString prefix)
{
    if (reply.startsWith(prefix))
        return reply.mid(prefix.size()).trimmed();
    return reply;
}

bool DeviceStatusInterfaceObject::isFirmwareVersionOlderThan(const QString &version, const QString &reference)
{
    auto parts = [](const QString &text, bool &ok) {
        QList<qlonglong> numbers;
        ok = !text.isEmpty();
        for (const QString &part : text.split(QLatin1Char('.'))) {
            bool partOk = false;
            const qlonglong number = part.toLongLong(&partOk);
            if (!partOk || number < 0 || part.startsWith(QLatin1Char('+'))) {
                ok = false;
                break;
            }
            numbers.append(number);
        }
        return numbers;
    };
    bool versionOk = false;
    bool referenceOk = false;
    const QList<qlonglong> mine = parts(version, versionOk);
    const QList<qlonglong> theirs = parts(reference, referenceOk);
    // A text that is no version ("nan", "") is unknown, not older.
    if (!versionOk)
        return false;
    const int count = std::max(mine.size(), theirs.size());
    for (int i = 0; i < count; ++i) {
        const qlonglong a = i < mine.size() ? mine.at(i) : 0;
        const qlonglong b = i < theirs.size() ? theirs.at(i) : 0;
        if (a != b)
            return a < b;
    }
    return false;
}

// --- Requests --------------------------------------------------------------------------------------

TText *DeviceStatusInterfaceObject::newRequest(int type, const QString &data)
{
    auto *text = new TText;
    text->setRequestType(type);
    if (!data.isNull())
        text->setData(data);
    return text;
}

QList<TText *> DeviceStatusInterfaceObject::getTransformList() const
{
    QList<TText *> list;
    for (const QPointer<TText> &text : m_transforms) {
        if (text)
            list.append(text.data());
    }
    return list;
}

QList<TText *> DeviceStatusInterfaceObject::getTransformListForKA24FirmwareLessThan1_56()
{
    QList<TText *> list;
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
    connect(text, &TTransform::replyValueReady, this,
            &DeviceStatusInterfaceObject::responseReceivedForTransform);
    if (m_pProtocol)
        m_pProtocol->send(text);
}

void DeviceStatusInterfaceObject::queueNetworkRequestForPresetData(QString token)
{
    const int modules = m_moduleObjects.size();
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
    cleanInterfaceObject();
    m_isRefreshRunning = true;
    if (m_deviceType != DeviceTypeKA24 && m_deviceType != DeviceTypeVXQ) {
        qDebug() << "Device" << m_displayTitle << "is of no type the dashboard can query";
        addDisplayItemError(statusText(UnknownStatus), Row::Gray, QString(),
                            QStringLiteral("The dashboard cannot query this type of device"), sequence(0));
        finishRefreshLater(UnknownStatus);
        return;
    }
    if (!m_pProtocol) {
        qWarning() << "Device" << m_displayTitle << m_ipAddress << "has no protocol";
        finishRefreshLater(UnknownStatus);
        return;
    }
    m_refreshDeadline.start(effectiveRefreshDeadline());
    TText *text = newRequest(1);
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
    if (m_deviceType == DeviceTypeVXQ && amplifier)
        return std::max(m_refreshDeadlineMs, amplifier->longestFetchMs() + AmplifierDeadlineMarginMs);
    return m_refreshDeadlineMs;
}

void DeviceStatusInterfaceObject::releaseRefreshTexts()
{
    for (const QPointer<TText> &text : qAsConst(m_transforms)) {
        if (!text)
            continue;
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
    if (m_pFetchText)
        m_pFetchText->disconnect(this);
    m_pFetchText.clear();
}

void DeviceStatusInterfaceObject::cleanInterfaceObject()
{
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
    disconnect(this, &DeviceStatusInterfaceObject::interfaceObjectDataReady, nullptr, nullptr);
    disconnect(this, &DeviceStatusInterfaceObject::deviceRebooted, nullptr, nullptr);

    emit displayItemListAboutToChange();
    const QList<Row *> rows = m_displayItems;
    m_displayItems.clear();
    emit displayItemListChanged();
    for (Row *row : rows)
        row->deleteLater();
}

void DeviceStatusInterfaceObject::rebootDevice()
{
    if (m_deviceType != DeviceTypeKA24)
        return;
    TText *text = newRequest(34);
    m_rebootTexts.append(text);
    queueNetworkRequestForTransform(text);
}

// --- Ending a refresh ------------------------------------------------------------------------------

void DeviceStatusInterfaceObject::finishRefresh()
{
    if (!m_isRefreshRunning)
        return;
    m_isRefreshRunning = false;
    m_refreshDeadline.stop();
    emit interfaceObjectDataReady();
}

void DeviceStatusInterfaceObject::finishRefreshLater(DeviceStatus status)
{
    m_deviceStatus = status;
    const quint64 generation = m_refreshGeneration;
    QTimer::singleShot(0, this, [this, generation]() {
        if (generation == m_refreshGeneration)
            finishRefresh();
    });
}

void DeviceStatusInterfaceObject::onRefreshDeadline()
{
    if (!m_isRefreshRunning)
        return;
    qWarning() << "No complete answer from" << m_displayTitle << m_ipAddress << "within"
               << m_refreshDeadline.interval() << "ms";
    m_deviceStatus = DeviceUnreachable;
    finishRefresh();
}

void DeviceStatusInterfaceObject::runCompletionCheck()
{
    if (m_deviceReplyCount != m_transforms.size() || !m_isCurrentPresetDone ||
        m_presetReplyCount != m_presetRequestCount)
        return;
    if (m_deviceStatus == Connecting)
        m_deviceStatus = Connected;
    if (!m_hasFaultRow)
        addDisplayItemIndicator(QStringLiteral("Fault"), Row::Green, Row::SeqFaultRows);
    qDebug().noquote() << "DEBUG: All data got for " + m_displayTitle + " and IP: " + m_ipAddress;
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
        if (!errorText.isEmpty() || parts.size() < 2) {
            m_deviceStatus = getDeviceStatusForErrorResponse(errorText);
            finishRefresh();
            return;
        }
        bool ok = false;
        int modules = parts.at(1).toInt(&ok, 10);
        if (!ok || modules <= 0 || modules > MaxModuleCount) {
            // Nothing sensible to ask the modules: end the refresh now.
            qWarning() << "Array" << m_displayTitle << m_ipAddress
                       << "reports no usable module count:" << reply.left(64);
            m_deviceStatus = UnknownStatus;
            finishRefresh();
            return;
        }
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
        if (!errorText.isEmpty()) {
            ++m_deviceReplyCount;
            m_isCurrentPresetDone = true;
        } else {
            const QString token = reply.split(QLatin1Char(' ')).constLast();
            TText *description = newRequest(33, token);
            m_refreshTexts.append(description);
            queueNetworkRequestForTransform(description);
            queueNetworkRequestForPresetData(token);
        }
        runCompletionCheck();
        return;
    case 33:
        processResponseForTransform(text);
        m_isCurrentPresetDone = true;
        ++m_deviceReplyCount;
        runCompletionCheck();
        return;
    case 65:
        handlePresetDataReply(text);
        runCompletionCheck();
        return;
    default:
        processResponseForTransform(text);
        ++m_deviceReplyCount;
        runCompletionCheck();
        return;
    }
}

void DeviceStatusInterfaceObject::handlePresetDataReply(TText *text)
{
    const QStringList parts = text->getReplyPrefix().split(QLatin1Char(' '));
    if (parts.size() != 3) {
        // Counted all the same, so that the refresh can still complete.
        ++m_presetReplyCount;
        return;
    }
    QString module = parts.at(1);
    if (m_moduleObjects.size() == 2 && module == QLatin1String("3"))
        module = QStringLiteral("2");
    QString reply;
    text->getReplyData(reply);
    validateResponseForPresetData(module, stripReplyPrefix(reply, text->getReplyPrefix()));
}

void DeviceStatusInterfaceObject::onModuleObjectDataReady()
{
    if (m_deviceType != DeviceTypeKA24 || !m_isRefreshRunning)
        return;
    ++m_moduleReplyCount;
    if (m_moduleReplyCount != m_moduleObjects.size())
        return;
    processResponseForModuleList();
    const QList<TText *> list = m_isOldFirmware ? getTransformListForKA24FirmwareLessThan1_56()
                                                : getTransformListForKA24FirmwareGreaterThan1_56();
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
    qDebug().noquote() << "Voltari got response  error " + errorText + " " + m_ipAddress;
    if (errorText.startsWith(JsonParsingErrorMarker))
        processDeviceOverallStatus(UnknownStatus);
    else if (errorText.startsWith(NetworkErrorMarker))
        processDeviceOverallStatus(DeviceUnreachable);
    else if (!errorText.isEmpty())
        processDeviceOverallStatus(getDeviceStatusForErrorResponse(errorText));
    else if (type == PVXQProtocol::FetchRequestType && m_pProtocol &&
             m_pProtocol->getProtocolName() == QLatin1String("VXQProtocol")) {
        auto *protocol = qobject_cast<PVXQProtocol *>(m_pProtocol.data());
        if (protocol)
            populateObjectForVoltariQ(protocol->getLastUpdatedModel());
    }
    m_pFetchText.clear();
    finishRefresh();
}

// --- Array decoding --------------------------------------------------------------------------------

QString DeviceStatusInterfaceObject::temperatureText(int celsius)
{
    const double fahrenheit = celsius * 9.0 / 5.0 + 32.0;
    return QString::number(celsius) + QStringLiteral("C / ") + QString::number(fahrenheit, 'g', 6) +
           QStringLiteral("F");
}

void DeviceStatusInterfaceObject::processResponseForModuleList()
{
    bool warningRow = false;
    bool driverFault = false;
    bool reportedWarning20 = false;
    bool reportedFault1104 = false;
    int highest[3] = {0, 0, 0};
    QString version;

    for (DeviceStatusInterfaceKA24ModuleObject *module : qAsConst(m_moduleObjects)) {
        const int moduleIndex = module->getModuleIndex();
        for (TText *text : module->getTransformList()) {
            const QString errorText = text->getErrorText();
            if (!errorText.isEmpty()) {
                if (getDeviceStatusForErrorResponse(errorText) == DeviceUnreachable)
                    processDeviceOverallStatus(DeviceUnreachable);
                continue;
            }
            QString raw;
            text->getReplyData(raw);
            const QString reply = stripReplyPrefix(raw, text->getReplyPrefix());
            const int type = text->getRequestType();
            if (const int temperatureOf = temperatureModule(type)) {
                bool ok = false;
                const int celsius = reply.toInt(&ok, 10);
                if (ok && celsius > highest[temperatureOf - 1])
                    highest[temperatureOf - 1] = celsius;
            } else if (type >= 9 && type <= 11) {
                if (addDisplayItemForWarningAndFault(moduleIndex, true, reply))
                    m_hasFaultRow = true;
                if (reply == QLatin1String("1104"))
                    reportedFault1104 = true;
            } else if (type >= 12 && type <= 14) {
                if (addDisplayItemForWarningAndFault(moduleIndex, false, reply))
                    warningRow = true;
                if (reply == QLatin1String("20"))
                    reportedWarning20 = true;
            } else if (type >= 18 && type <= 20) {
                if (type == 18)
                    version = firstWord(reply);
                if (isFirmwareVersionOlderThan(firstWord(reply), NewQueryFirmwareVersion))
                    m_isOldFirmware = true;
            } else if (type >= 15 && type <= 17) {
                if (reply != QLatin1String("0x00000000")) {
                    addDisplayItemIndicator(QStringLiteral("Driver Fault at Module: ") +
                                                QString::number(moduleIndex),
                                            Row::Red, Row::SeqDriverFaults);
                    driverFault = true;
                }
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (highest[i] > 0)
            addDisplayItemText(QStringLiteral("Module %1 Temperature").arg(i + 1),
                               temperatureText(highest[i]), sequence(Row::SeqTemperatureModule1 + i));
    }
    for (int i = 0; i < 3; ++i) {
        if (highest[i] >= 80 && highest[i] <= 95 && !reportedWarning20) {
            warningRow = true;
            processDeviceOverallStatus(WarningDetected);
            addDisplayItemError(QStringLiteral("Warning at Module: ") + QString::number(i + 1), Row::Yellow,
                                QStringLiteral("20"), warningText(QStringLiteral("20")),
                                Row::SeqTemperatureWarning);
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (highest[i] > 95 && !reportedFault1104) {
            m_hasFaultRow = true;
            processDeviceOverallStatus(FaultDetected);
            addDisplayItemError(QStringLiteral("Fault at Module: ") + QString::number(i + 1), Row::Red,
                                QStringLiteral("1104"), faultText(QStringLiteral("1104")),
                                Row::SeqTemperatureFault);
        }
    }
    if (!warningRow)
        addDisplayItemIndicator(QStringLiteral("Warning"), Row::Green, Row::SeqWarningRows);
    if (!driverFault)
        addDisplayItemIndicator(QStringLiteral("Driver Faults"), Row::Green, Row::SeqDriverFaults);
    if (m_isOldFirmware)
        addDisplayItemTextWithWarning(QStringLiteral("Firmware Version"), version,
                                      QStringLiteral("Firmaware update recommended"),
                                      Row::SeqFirmwareVersion);
    else
        addDisplayItemText(QStringLiteral("Firmware Version"), version, Row::SeqFirmwareVersion);
}

bool DeviceStatusInterfaceObject::addDisplayItemForWarningAndFault(int moduleIndex, bool isFault,
                                                                   QString code)
{
    if (code == QLatin1String("0"))
        return false;
    QString shownCode = code;
    QString text = isFault ? faultText(code) : warningText(code);
    if (text.isEmpty()) {
        shownCode = QStringLiteral("API Invalid response ") + code;
        text = InvalidCodeText;
    }
    if (isFault) {
        processDeviceOverallStatus(FaultDetected);
        addDisplayItemError(QStringLiteral("Fault at Module: ") + QString::number(moduleIndex), Row::Red,
                            shownCode, text, Row::SeqFaultRows);
    } else {
        processDeviceOverallStatus(WarningDetected);
        addDisplayItemError(QStringLiteral("Warning at Module: ") + QString::number(moduleIndex), Row::Yellow,
                            shownCode, text, Row::SeqWarningRows);
    }
    return true;
}

void DeviceStatusInterfaceObject::processResponseForTransform(TText *text)
{
    if (!text)
        return;
    const QString errorText = text->getErrorText();
    if (!errorText.isEmpty()) {
        const DeviceStatus status = getDeviceStatusForErrorResponse(errorText);
        processDeviceOverallStatus(status == DeviceUnreachable ? RestartRequired : status);
        return;
    }
    QString raw;
    text->getReplyData(raw);
    const QString reply = stripReplyPrefix(raw, text->getReplyPrefix());
    switch (text->getRequestType()) {
    case 2:
        addDisplayItemIndicatorForAudioLevel(reply);
        break;
    case 3:
    case 5:
        addDisplayItemText(QStringLiteral("Active Input Priority"), reply, Row::SeqActiveInputPriority);
        break;
    case 4:
        addDisplayItemText(QStringLiteral("Backup strategy Input Mode"),
                           reply == QLatin1String("FORCE") ? reply : QStringLiteral("Signal presence"),
                           Row::SeqBackupStrategyInputMode);
        break;
    case 6:
        addDisplayItemIndicatorForStandbyStatus(QStringLiteral("Standby Status"), reply,
                                                Row::SeqStandbyStatus);
        break;
    case 7:
        addDisplayItemText(QStringLiteral("Auto-Standby"),
                           reply == QLatin1String("0") ? QStringLiteral("Disabled")
                                                       : QStringLiteral("Enabled"),
                           Row::SeqAutoStandby);
        break;
    case 33:
        if (!reply.isEmpty())
            addDisplayItemText(QStringLiteral("Currently Active Preset"), reply, Row::SeqCurrentPreset);
        break;
    default:
        break;
    }
}

void DeviceStatusInterfaceObject::addDisplayItemIndicatorForAudioLevel(QString reply)
{
    const QString word = firstWord(reply);
    if (word == QLatin1String("18")) {
        processDeviceOverallStatus(WarningDetected);
        addDisplayItemIndicator(QStringLiteral("Amplifier Clip"), Row::Red, Row::SeqAmplifierClipAndLimit);
        addDisplayItemIndicator(QStringLiteral("Signal Presence"), Row::Green, Row::SeqSignalPresence);
    } else {
        addDisplayItemIndicator(QStringLiteral("Amplifier Clip"), Row::Gray, Row::SeqAmplifierClipAndLimit);
    }
    if (word == QLatin1String("19")) {
        processDeviceOverallStatus(WarningDetected);
        addDisplayItemIndicator(QStringLiteral("Amplifier Limit"), Row::Orange,
                                Row::SeqAmplifierClipAndLimit);
        addDisplayItemIndicator(QStringLiteral("Signal Presence"), Row::Green, Row::SeqSignalPresence);
    } else {
        addDisplayItemIndicator(QStringLiteral("Amplifier Limit"), Row::Gray, Row::SeqAmplifierClipAndLimit);
    }
    if (word == QLatin1String("1"))
        addDisplayItemIndicator(QStringLiteral("Signal Presence"), Row::Green, Row::SeqSignalPresence);
    else if (word == QLatin1String("0"))
        addDisplayItemIndicator(QStringLiteral("Signal Presence"), Row::Gray, Row::SeqSignalPresence);
}

void DeviceStatusInterfaceObject::validateResponseForPresetData(QString moduleNumber, QString reply)
{
    ++m_presetReplyCount;
    static const QRegularExpression pattern(QStringLiteral("MDN(\\d+):MDC(\\d+):"));
    const QRegularExpressionMatch match = pattern.match(reply);
    if (!match.hasMatch()) {
        qDebug().noquote() << "Preset response " + m_ipAddress + " Pattern not found! " + reply.left(256);
        return;
    }
    const QString mdn = match.captured(1);
    const int mdc = match.captured(2).toInt();
    const int modules = m_moduleObjects.size();
    if (moduleNumber == mdn && mdc == modules)
        return;
    processDeviceOverallStatus(FaultDetected);
    if (moduleNumber.toInt() != mdn.toInt() && !m_hasBeamPresetError) {
        addDisplayItemError(QStringLiteral("Fault"), Row::Red, QStringLiteral("1201"),
                            QStringLiteral("Beam Preset Error"), Row::SeqFaultRows);
        m_hasBeamPresetError = true;
    }
    if (modules != mdc && !m_hasModuleCountMismatch) {
        addDisplayItemError(QStringLiteral("Fault"), Row::Red, QStringLiteral("1103"),
                            QStringLiteral("Module count mismatch error"), Row::SeqFaultRows);
        m_hasModuleCountMismatch = true;
    }
    m_hasFaultRow = true;
}

// --- Amplifier decoding ----------------------------------------------------------------------------

void DeviceStatusInterfaceObject::insertDisplayItemIndicator(int position, QString name,
                                                             IndicatorDisplayColor color,
                                                             FeatureSequenceNumbers sequence)
{
    auto *row = new Row(this);
    row->setDisplayType(Row::TypeIndicator);
    row->setDisplayName(name);
    row->setIndicatorColor(color);
    row->setSequenceNumber(sequence);
    appendDisplayItem(row, position);
}

void DeviceStatusInterfaceObject::addVXQFaultForClipAtIndex(int index)
{
    insertDisplayItemIndicator(index, QStringLiteral("Amplifier clip"), Row::Red, sequence(1));
}

void DeviceStatusInterfaceObject::addVXQFaultForLimitAtIndex(int index)
{
    insertDisplayItemIndicator(index, QStringLiteral("Amplifier Limit"), Row::Red, sequence(1));
}

void DeviceStatusInterfaceObject::addVoltariQDeviceRows(const VxqDetailedModel &model, bool &fault,
                                                        bool &warning)
{
    const FeatureSequenceNumbers device = sequence(0);
    addDisplayItemIndicatorForStandbyStatus(QStringLiteral("Standby Status"),
                                            model.standby == 0 ? QStringLiteral("0") : QStringLiteral("1"),
                                            device);
    addDisplayItemIndicator(QStringLiteral("Auto Standby (NRG SAVE)"),
                            model.isEnergySaveEnabled ? Row::Yellow : Row::Gray, device);
    addDisplayItemText(QStringLiteral("Amp Temp. CH 1 and CH 2"), temperatureText(model.temperatureCh1Ch2),
                       device);
    addDisplayItemText(QStringLiteral("Amp Temp. CH 3 and CH 4"), temperatureText(model.temperatureCh3Ch4),
                       device);

    auto addWarning = [&](const QString &name, const QString &text) {
        addDisplayItemError(name, Row::Yellow, QString(), text, device);
        processDeviceOverallStatus(WarningDetected);
        warning = true;
    };
    auto addFault = [&](const QString &name, const QString &text) {
        addDisplayItemError(name, Row::Red, QString(), text, device);
        processDeviceOverallStatus(FaultDetected);
        fault = true;
    };
    switch (model.mains) {
    case 1:
        addWarning(QStringLiteral("Warning: Power Supply "),
                   QStringLiteral("power-supply operating near to overvoltage or overvoltage area"));
        break;
    case 2:
        addFault(QStringLiteral("Fault: Power Supply"),
                 QStringLiteral("power supply undervoltage operation"));
        break;
    case 3:
        addFault(QStringLiteral("Fault: Power Supply"), QStringLiteral("power supply overvoltage operation"));
        break;
    case 4:
        addFault(QStringLiteral("Fault: fuseblown"), QStringLiteral("main fuse is blown"));
        break;
    default:
        break;
    }
    switch (model.fan) {
    case 1:
        addWarning(QStringLiteral("Warning: Fan "), QStringLiteral("fan control is short-circuited"));
        break;
    case 2:
        addWarning(QStringLiteral("Warning: Fan "), QStringLiteral("fan is stuck"));
        break;
    case 3:
        addWarning(QStringLiteral("Warning: Fan "),
                   QStringLiteral("fan is broken, no/low current flowing from fan power-supply"));
        break;
    default:
        break;
    }
    if (model.genericHardwareFault != 0)
        addFault(QStringLiteral("Fault: critical hardware fault"),
                 QStringLiteral("recoverable only with a power off/on cycle"));
    if (model.powerSupply == 1)
        addFault(QStringLiteral("Fault: over temperature"),
                 QStringLiteral("power-supply thermal limiter engaged, global mute could be applied"));
}

void DeviceStatusInterfaceObject::addVoltariQOutputRows(const VxqDetailedModel &model, int channel,
                                                        int position, bool &fault, bool &warning,
                                                        bool &clipAdded, bool &limitAdded)
{
    const OutputObject &output = model.outputs.at(channel);
    const FeatureSequenceNumbers plain = sequence(0);
    const FeatureSequenceNumbers channelRow = sequence(1);
    bool outputFault = false;
    auto addFault = [&](const QString &name, const QString &text) {
        addDisplayItemError(name, Row::Red, QString(), text, plain);
        outputFault = true;
    };

    addDisplayItemHeader(QStringLiteral("Output Channel: ") + QString::number(channel + 1), channelRow);
    if (output.isThermalLimiting)
        addFault(QStringLiteral("Fault: Thermal Limiter"),
                 QStringLiteral("channel thermal limiter engaged, channel mute could be applied"));
    if (output.isLoadMonitorEnabled) {
        if (output.isLoadMonitorAlarm) {
            addFault(QStringLiteral("Fault: Pilot Tone Load Alarm"),
                     QStringLiteral("Pilot tone load alarm detected"));
            addDisplayItemText(QStringLiteral("Detected Pilot Tone Load Impedance"),
                               output.pilotToneDetectionImpedance, plain);
        } else {
            addDisplayItemIndicator(QStringLiteral("Pilot Tone Load Alarm"), Row::Green, plain);
        }
    }
    if (output.isPilotToneEnabled) {
        if (output.isPilotToneVoltageAlarm) {
            addFault(QStringLiteral("Fault: Pilot Tone Voltage Alarm"),
                     QStringLiteral("Pilot tone load voltage alarm detected"));
            addDisplayItemText(QStringLiteral("Detected Pilot Tone Voltage Amplitude"),
                               output.pilotToneDetection, plain);
        } else {
            addDisplayItemIndicator(QStringLiteral("Pilot Tone Voltage Alarm"), Row::Green, plain);
        }
    }
    if (output.isNominalImpedanceEnabled) {
        if (output.isNominalImpedanceAlarm) {
            addFault(QStringLiteral("Fault: Nominal Impedance Alarm"),
                     QStringLiteral("Nominal impedance alarm detected"));
            addDisplayItemText(QStringLiteral("Detected Nominal Impedance"), output.detectionNominalImpedance,
                               plain);
        } else {
            addDisplayItemIndicator(QStringLiteral("Nominal Impedance Alarm"), Row::Green, plain);
        }
    }
    if (output.isProtectionActive) {
        if (model.isEnergySaveEnabled) {
            addDisplayItemError(QStringLiteral("Warning"), Row::Red, QString(),
                                QStringLiteral("NRG Save is enabled, output is in standby"), plain);
            processDeviceOverallStatus(WarningDetected);
            warning = true;
        } else if (model.standby != 0) {
            addFault(QStringLiteral("Fault: Standby"),
                     QStringLiteral("channel output is turned-off because the device is in standby"));
        } else {
            addFault(QStringLiteral("Fault: protection"),
                     QStringLiteral("channel output is turned-off for unknown reason"));
        }
    }
    if (output.isProtectionUnrecoverable)
        addFault(QStringLiteral("Fault: critical hardware fault"),
                 QStringLiteral("recoverable only with a power off/on cycle"));
    if (!outputFault) {
        addDisplayItemIndicator(QStringLiteral("Fault"), Row::Green, channelRow);
    } else {
        processDeviceOverallStatus(FaultDetected);
        // An output fault is a fault of the device as well.
        fault = true;
    }

    const QList<const SignalSourceObject *> sources = model.routedSources(output);
    const bool numbered = sources.size() >= 2;
    for (int i = 0; i < sources.size(); ++i) {
        const SignalSourceObject *source = sources.at(i);
        auto name = [&](const QString &base) {
            return numbered ? base + QStringLiteral(": ") + QString::number(i + 1) : base;
        };
        const PriorityObject *priority = source->pSelectedPriority();
        addDisplayItemText(name(QStringLiteral("Backup Strategy")), source->backupStrategyName, channelRow);
        addDisplayItemText(name(QStringLiteral("Active Source")), priority ? priority->name : QString(),
                           channelRow);
        addDisplayItemIndicator(name(QStringLiteral("Input Source Clip")),
                                source->isSignalClipping ? Row::Red : Row::Gray, channelRow);
        addDisplayItemIndicator(name(QStringLiteral("Input Source Signal")),
                                source->isSignalPresent ? Row::Green : Row::Gray, channelRow);
        if (source->isSignalClipping) {
            processDeviceOverallStatus(WarningDetected);
            if (!clipAdded)
                addVXQFaultForClipAtIndex(position);
            clipAdded = true;
            warning = true;
        }
    }

    addDisplayItemIndicator(QStringLiteral("Output Clip"), output.isClipping ? Row::Red : Row::Gray,
                            channelRow);
    if (output.isClipping) {
        if (!clipAdded)
            addVXQFaultForClipAtIndex(position);
        clipAdded = true;
        warning = true;
        processDeviceOverallStatus(WarningDetected);
    }
    addDisplayItemIndicator(QStringLiteral("Output Limit"), output.isLimiting ? Row::Red : Row::Gray,
                            channelRow);
    if (output.isLimiting) {
        if (!limitAdded)
            addVXQFaultForLimitAtIndex(position);
        limitAdded = true;
        warning = true;
        processDeviceOverallStatus(WarningDetected);
    }
    addDisplayItemIndicator(QStringLiteral("Output Signal"), output.isSignalPresent ? Row::Green : Row::Gray,
                            channelRow);
}

void DeviceStatusInterfaceObject::populateObjectForVoltariQ(VxqDetailedModel model)
{
    bool fault = false;
    bool warning = false;
    bool clipAdded = false;
    bool limitAdded = false;

    addVoltariQDeviceRows(model, fault, warning);
    const int position = m_displayItems.size();
    if (model.signalSources.size() == 4 && model.outputs.size() == 4) {
        for (int channel = 0; channel < model.outputs.size(); ++channel)
            addVoltariQOutputRows(model, channel, position, fault, warning, clipAdded, limitAdded);
    }
    if (m_deviceStatus == Connecting)
        m_deviceStatus = Connected;
    if (!fault)
        insertDisplayItemIndicator(position, QStringLiteral("Fault"), Row::Green, sequence(1));
    if (!warning)
        insertDisplayItemIndicator(position, QStringLiteral("Warning"), Row::Green, sequence(1));
    else
        processDeviceOverallStatus(WarningDetected);
    qDebug().noquote() << "DEBUG: All data got for " + m_displayTitle + " and IP: " + m_ipAddress;
}
