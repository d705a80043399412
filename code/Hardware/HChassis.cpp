#include "Hardware/HChassis.h"

#include "Interface/IInterface.h"
#include "Interface/IInterfaceFactory.h"
#include "Interface/IWebSocketClient.h"
#include "Protocol/PProtocol.h"
#include "Protocol/PVXQProtocol.h"
#include "Rest/VxqModelRepository.h"
#include "Rest/VxqRestApiRepository.h"
#include "Utilities/UHostName.h"
#include "Utilities/USettings.h"
#include "Xml/XmlWriter.h"

#include <QDebug>
#include <QFile>
#include <QHostAddress>
#include <QSettings>
#include <QTextStream>
#include <QXmlAttributes>

#include "Protocol/PProtocolFactory.h"

#include "Hardware/HLog.h"
#include "Model/MPanelHost.h"

namespace {

const char *const LoudspeakerArrayType = "Zarn";
const char *const DefaultPlatform = "KOR";
const char *const DefaultSerialPort = "10055";
const char *const LoudspeakerArrayPlatform = "KA24";
const char *const LoudspeakerArraySerialPort = "49494";
const char *const VxqTransportKey = "VXQ";
const char *const ChassisCategory = "Chassis";
const char *const RtcMark = "(RTC)";
const int ProxyMonitorInterval = 1000;

HChassis::ProtocolMaker &protocolMakerSeam()
{
    static HChassis::ProtocolMaker maker;
    return maker;
}

HChassis::TransportMaker &transportMakerSeam()
{
    static HChassis::TransportMaker maker;
    return maker;
}

} // namespace

// --- Construction ----------------------------------------------------------------------

HChassis::HChassis()
{
    construct(QString());
}

HChassis::HChassis(const QString &type)
{
    construct(type);
}

void HChassis::construct(const QString &type)
{
    m_webSocketClient = std::make_unique<IWebSocketClient>(nullptr);
    m_webSocketRepository = std::make_unique<VxqModelRepository>(nullptr);
    m_restRepository = std::make_unique<VxqRestApiRepository>(nullptr);
    setFlag(FlagChassis);

    if (type == QLatin1String(LoudspeakerArrayType)) {
        m_isLoudspeakerArray = true;
        m_isHealthDashboardNode = true;
        m_serialPort = QLatin1String(LoudspeakerArraySerialPort);
        m_platform = QLatin1String(LoudspeakerArrayPlatform);
    } else {
        m_serialPort = QLatin1String(DefaultSerialPort);
        m_platform = QLatin1String(DefaultPlatform);
    }

    m_protocol = makeProtocol(m_platform);

    m_proxyMonitorTimer.setInterval(ProxyMonitorInterval);
    m_proxyMonitorTimer.setSingleShot(false);
    QObject::connect(&m_proxyMonitorTimer, &QTimer::timeout, this, &HChassis::onPcProxyIpMonitorTimeout);
}

// Nothing that outlives this chassis may reach it, its transport or its
// WebSocket client: the client is silenced first; the device protocol and the
// transport go by deferred deletion, because the chassis may be deleted from
// inside one of their signals (a reply or a change of the connection state
// that ends in closing the panel). They hold each other through guarded
// pointers, so either may go first. The amplifier side goes with the members,
// in the order they are declared in.
HChassis::~HChassis()
{
    m_proxyMonitorTimer.stop();
    silenceWebSocketClient();
    releaseTransport();
    releaseProtocol();
}

// While the client goes, it calls back into no one.
void HChassis::silenceWebSocketClient()
{
    if (!m_webSocketClient)
        return;
    m_webSocketClient->disconnect();
    m_webSocketClient->setFirstSuccessCallBack({});
    m_webSocketClient->setFirstErrorCallBack({});
    m_webSocketClient->setSecondSuccessCallBack({});
    m_webSocketClient->setSecondErrorCallBack({});
}

// The device protocol goes by deferred deletion. Its listeners are cut off;
// destroyed() stays connected so that whoever still holds it is told when it
// goes.
void HChassis::releaseProtocol()
{
    PProtocol *protocol = m_protocol;
    if (!protocol)
        return;
    m_protocol = nullptr;
    QObject::disconnect(protocol, &PProtocol::onlineStateChanged, nullptr, nullptr);
    protocol->deleteLater();
}

// The transport stops serving this chassis at once: it is unlinked from the
// chassis and the protocol, its listeners are cut off, and it goes by
// deferred deletion (this may run inside one of its signals). Until then it
// stays a valid, silent object for anyone who still lists it.
void HChassis::releaseTransport()
{
    IInterface *old = m_pInterface.data();
    m_pInterface = nullptr;
    if (!old)
        return;
    QObject::disconnect(old, &IInterface::interfaceStateChanged, nullptr, nullptr);
    QObject::disconnect(old, &IInterface::connectionClose, nullptr, nullptr);
    old->setOwner(nullptr);
    old->setProtocol(nullptr);
    if (m_protocol && m_protocol->getInterface() == old)
        m_protocol->setInterface(nullptr);
    old->deleteLater();
}

// --- Seams ---------------------------------------------------------------------------------

void HChassis::setProtocolMaker(ProtocolMaker maker)
{
    protocolMakerSeam() = std::move(maker);
}

void HChassis::setTransportMaker(TransportMaker maker)
{
    transportMakerSeam() = std::move(maker);
}

PProtocol *HChassis::makeProtocol(const QString &platform)
{
    if (protocolMakerSeam())
        return protocolMakerSeam()(platform);
    QString key = platform;
    PProtocolFactory factory;
    return factory.getProtocol(key);
}

IInterface *HChassis::makeTransport(const QString &key)
{
    if (transportMakerSeam())
        return transportMakerSeam()(key);
    IInterfaceFactory factory;
    return factory.getInterface(key);
}

// --- Validation -------------------------------------------------------------------------------

bool HChassis::isValidTransportAddress(const QString &address)
{
    QHostAddress parsed;
    return parsed.setAddress(address.trimmed()) && UHostName::isDeviceAddress(parsed);
}

quint16 HChassis::parsePort(const QString &port)
{
    bool ok = false;
    const uint value = port.trimmed().toUInt(&ok, 10);
    return ok && value >= 1 && value <= 65535 ? static_cast<quint16>(value) : 0;
}

// --- Properties and attributes ------------------------------------------------------------------

void HChassis::processProperty(const QXmlAttributes &attributes)
{
    HNode::processProperty(attributes);

    const QString name = getAttribute(QStringLiteral("name"), attributes);
    const QString value = getAttribute(QStringLiteral("value"), attributes);

    if (name == QLatin1String("ipAddress")) {
        m_ipAddress = value;
        m_restRepository->setVxqIpAddress(value);
        if (isVxqChassis() && !m_connectionsHeld && !m_restRepository->isPollRunning())
            m_restRepository->startRestPoll();
    } else if (name == QLatin1String("ipPort")) {
        m_ipPort = value;
    } else if (name == QLatin1String("monitorPort")) {
        m_monitorPort = value;
    } else if (name == QLatin1String("serialPortNumber")) {
        m_serialPort = value;
    } else if (name == QLatin1String("deviceType")) {
        loadPlatform(value);
    } else if (name == QLatin1String("isMainKOR")) {
        if (value == QLatin1String("True"))
            setFlag(FlagMain);
    }
}

void HChassis::processAttributes(QString &name, const QString &value)
{
    if (name == QLatin1String("title"))
        m_title = value;
    else if (name == QLatin1String("ipaddress"))
        m_ipAddress = value;
    else if (name == QLatin1String("ipport"))
        m_ipPort = value;
    else if (name == QLatin1String("monitorport"))
        m_monitorPort = value;
    else if (name == QLatin1String("serialport"))
        m_serialPort = value;
    else if (name == QLatin1String("platform"))
        m_platform = value;
}

void HChassis::terminateAttributes(const QString &name)
{
    // Configuration needs a protocol, so this changes nothing; it is kept for
    // the readers that call it.
    if (name == QLatin1String("platform") && !m_protocol)
        configureInterface();
}

void HChassis::loadPlatform(const QString &deviceType)
{
    // A loudspeaker array keeps its UDP transport and array protocol whatever
    // device type its design gives it.
    if (m_isLoudspeakerArray)
        return;
    if (deviceType.startsWith(QLatin1String("KOR")) || deviceType.startsWith(QLatin1String("VKP"))) {
        m_platform = QStringLiteral("KOR");
    } else if (deviceType.startsWith(QLatin1String("HX"))) {
        // "HXR" and "HX" alike.
        m_platform = QStringLiteral("KOR");
        m_isHexar = true;
    } else if (deviceType.startsWith(QLatin1String("DV"))) {
        m_platform = QStringLiteral("DV");
    } else if (deviceType.startsWith(QLatin1String("VXQ"))) {
        m_platform = QStringLiteral("VT");
        m_isHealthDashboardNode = true;
    } else if (deviceType.startsWith(QLatin1String("VT"))) {
        m_platform = QStringLiteral("VT");
    } else {
        m_platform.clear();
    }
}

bool HChassis::isVxqChassis() const
{
    return m_title.toLower().contains(QLatin1String("vxq"));
}

QString HChassis::getTransportKey() const
{
    return isVxqChassis() ? QString::fromLatin1(VxqTransportKey) : m_platform;
}

// --- Completion -------------------------------------------------------------------------------------

bool HChassis::completeNode()
{
    // The model name is the title without a parenthesised suffix such as
    // "(RTC)" and the blanks before it.
    QString name = m_title;
    const int bracket = name.lastIndexOf(QLatin1Char('('));
    if (bracket > 0) {
        name.truncate(bracket);
        while (!name.isEmpty() && name.back().isSpace())
            name.chop(1);
    }

    if (name == QLatin1String(LoudspeakerArrayPlatform))
        return true;

    if (isVxqChassis() && !m_connectionsHeld)
        completeVxqNode();

    if (findInDict(QStringLiteral("Chassis.dict"), name))
        return true;

    qCWarning(lcHardware).noquote()
        << "Failed to find the chassis title in resource file :data/Chassis.dict. This can "
           "happen when a new device has been added to VKD but not VNZ. Make sure the resurce "
           "file has the string "
        << name;
    return false;
}

// Opens the amplifier's WebSocket stream and makes its amplifier protocol,
// once: completing the chassis again changes nothing.
void HChassis::completeVxqNode()
{
    if (m_vxqProtocol)
        return;
    m_webSocketClient->open(m_ipAddress);
    m_vxqProtocol = std::make_unique<PVXQProtocol>();
    m_vxqProtocol->setAddress(m_ipAddress);
    m_vxqProtocol->connectWithWebsocketInstance(m_webSocketClient.get());
    m_webSocketRepository->connectWithWebsocketInstance(m_webSocketClient.get());
    m_restRepository->setVxqIpAddress(m_ipAddress);
    if (!m_restRepository->isPollRunning())
        m_restRepository->startRestPoll();
}

bool HChassis::findInDict(const QString &dictName, const QString &title)
{
    QFile file(QStringLiteral(":/data/") + getPlatform() + QLatin1Char('/') + dictName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    QString line;
    while (stream.readLineInto(&line)) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line == title)
            return true;
    }
    return false;
}

// --- Transport --------------------------------------------------------------------------------------

void HChassis::configureInterface()
{
    if (!m_protocol || m_pInterface)
        return;

    IInterface *transport = makeTransport(getTransportKey());
    if (!transport) {
        qCWarning(lcHardware) << "No transport for the chassis" << m_label << "with the key"
                              << getTransportKey();
        return;
    }

    QString address = m_ipAddress;
    bool isNullTransport = false;
    if (isVxqChassis())
        address = decideVxqProxy(transport, isNullTransport);
    else
        resetProxySettingsWithoutVxq();

    const quint16 port = parsePort(m_serialPort);
    if (!isNullTransport && (!isValidTransportAddress(address) || port == 0)) {
        if (!isValidTransportAddress(address) && UHostName::isValidHost(address.trimmed()))
            qCWarning(lcHardware)
                << "Chassis" << m_label << ": the address" << address
                << "is a host name; the device connection needs an IP address. The device stays offline.";
        else
            qCWarning(lcHardware)
                << "Chassis" << m_label << ": the address" << address << "or the port" << m_serialPort
                << "is not valid (an IP address and a port from 1 to 65535 are needed). The device stays "
                   "offline.";
        m_proxyMonitorActive = false;
        m_proxyMonitorTimer.stop();
        delete transport;
        return;
    }

    m_pInterface = transport;
    m_pInterface->setProtocol(m_protocol);
    m_pInterface->setAddress(QHostAddress(address.trimmed()));
    m_pInterface->setPort(port);
    m_pInterface->setOwner(this);
    m_protocol->setInterface(m_pInterface);
}

void HChassis::reconfigureInterface()
{
    // The old transport is released (not merely forgotten) before a new one
    // is made.
    releaseTransport();
    configureInterface();
}

// Which proxy a networked amplifier's text commands go through: the main
// processor when it is a real-time controller, or the computer that runs the
// design tool. Returns the proxy address; with no proxy at all the transport
// becomes a null transport.
QString HChassis::decideVxqProxy(IInterface *&transport, bool &isNullTransport)
{
    HChassis *mainChassis = getMainChassis();
    bool rtc = false;
    if (mainChassis) {
        rtc = mainChassis->getTitle().contains(QLatin1String(RtcMark));
        if (rtc)
            qCDebug(lcHardware) << "Found main chassis IP for VXQ: " << mainChassis->getTitle();
        else
            qCDebug(lcHardware) << "This design does not have an RTC";
    } else {
        qCWarning(lcHardware) << "Failed to obtain RTC for VXQ.";
    }

    const bool pcProxy = getIsVxqUsePcProxy();
    qCDebug(lcHardware) << "Is this design configured to use a Proxy on PC: " << pcProxy;
    const QString pcAddress = getPcProxyIp();
    const bool hasPcAddress = !pcAddress.isEmpty();
    if (hasPcAddress)
        qCDebug(lcHardware) << "The configured PC Proxy IP is: " << pcAddress;

    // The decision goes to the settings in one write, and only what changed:
    // every networked amplifier of a design comes to the same answer.
    USettings::Values decision{{QString::fromLatin1(USettings::KeyIsDesignHasVxq), true}};
    auto describe = [&decision](const QString &info, const QString &type) {
        decision.append({QString::fromLatin1(USettings::KeyProxyInfo), info});
        decision.append({QString::fromLatin1(USettings::KeyProxyType), type});
    };

    QString address;
    bool monitor = false;
    if (!rtc && !hasPcAddress) {
        qCDebug(lcHardware) << "Condition B and Condition H";
        qCWarning(lcHardware) << "Warning: There is no Proxy configured for the VXQ to communicate with.";
        describe(QStringLiteral("There is no VXQ Proxy configured for VKD or RTC."), QStringLiteral("none"));
        delete transport;
        transport = new IInterface();
        isNullTransport = true;
    } else if (hasPcAddress && (pcProxy || !rtc)) {
        qCDebug(lcHardware) << "Condition A, Condition C, and Condition G";
        describe(QStringLiteral("Using VKD for VXQ Proxy."), QStringLiteral("vkd"));
        address = pcAddress;
        monitor = true;
    } else {
        qCDebug(lcHardware) << (hasPcAddress ? "Condition F" : "Condition D and Condition E");
        address = mainChassis->getIPAddress();
        describe(QStringLiteral("Using RTC for VXQ Proxy.\n") + address, QStringLiteral("rtc"));
    }
    USettings::update(USettings::Store::Proxy, decision);

    m_proxyMonitorActive = monitor;
    if (monitor) {
        m_currentProxyAddress = address;
        m_proxyMonitorTimer.start();
    }
    qCDebug(lcHardware) << "Decided on Proxy Address: " << address;
    return address;
}

// A chassis that is no networked amplifier resets the proxy settings while no
// networked amplifier has been seen. A proxy address the user or a design
// stored is kept.
void HChassis::resetProxySettingsWithoutVxq()
{
    if (USettings::value(USettings::Store::Proxy, USettings::KeyIsDesignHasVxq, false).toBool())
        return;
    USettings::Values reset;
    if (!USettings::value(USettings::Store::Proxy, USettings::KeyIsVxqIpSet, false).toBool()) {
        reset.append({QString::fromLatin1(USettings::KeyIsVxqIpSet), false});
        reset.append({QString::fromLatin1(USettings::KeyVxqIp), QString()});
    }
    reset.append({QString::fromLatin1(USettings::KeyProxyType), QStringLiteral("rtc")});
    reset.append(
        {QString::fromLatin1(USettings::KeyProxyInfo), QStringLiteral("This design does not use VXQ.")});
    // Every chassis of the design writes the same: only the first one that
    // finds a difference touches the disk, and only that one says so (a line
    // per device floods the log of a large design).
    if (USettings::update(USettings::Store::Proxy, reset) == 0)
        return;
    qCDebug(lcHardware) << "No VXQ Chassis, so no Condition set.";
    qCDebug(lcHardware) << "Settings namespace: "
                        << USettings::open(USettings::Store::Proxy)->applicationName();
}

void HChassis::onPcProxyIpMonitorTimeout()
{
    if (!m_proxyMonitorActive) {
        m_proxyMonitorTimer.stop();
        qCDebug(lcHardware) << "Not using the PC for Proxy. Ending the monitor.";
        return;
    }
    const QString address =
        USettings::value(USettings::Store::Fullscreen, USettings::KeyVxqIp, m_currentProxyAddress).toString();
    if (address == m_currentProxyAddress)
        return;
    qCDebug(lcHardware) << "Proxy IP Changed from " << m_currentProxyAddress << " to " << address;
    m_currentProxyAddress = address;
    const bool valid = isValidTransportAddress(address);
    if (!valid)
        qCWarning(lcHardware)
            << "The proxy address" << address
            << "is no IP address of a device; the amplifier's proxy connection has no address until a "
               "valid one is stored.";
    if (m_pInterface)
        m_pInterface->setAddress(valid ? QHostAddress(address.trimmed()) : QHostAddress());
}

void HChassis::setOnline(bool &online)
{
    if (!m_pInterface)
        configureInterface();

    if (isVxqChassis()) {
        // The meter repository has its WebSocket client only once the chassis
        // was completed from a design file.
        const bool completed = m_vxqProtocol != nullptr;
        if (online) {
            qCDebug(lcHardware) << "Starting VXQ Rest Poll and Websocket Listener.";
            m_restRepository->startRestPoll();
            if (completed)
                m_webSocketRepository->start();
        } else {
            qCDebug(lcHardware) << "Stopping VXQ Rest Poll and Websocket Listener.";
            m_restRepository->stopRestPoll();
            if (completed)
                m_webSocketRepository->stop();
        }
        if (m_pInterface)
            m_pInterface->setDropMeterQueries(true);
    }

    if (getFlag(FlagConnection) && m_pInterface) {
        emit onlineStateChanged(online);
        if (online)
            m_pInterface->open();
        else
            m_pInterface->close();
    }
}

bool HChassis::getOnline()
{
    return m_pInterface && m_pInterface->getStatus();
}

QTimer *HChassis::getTimer(QObject *model)
{
    return model ? model->findChild<QTimer *>(QStringLiteral("interface")) : nullptr;
}

void HChassis::connect(MPanelHost *model)
{
    if (m_pInterface && model)
        QObject::connect(m_pInterface, &IInterface::interfaceStateChanged, model,
                         &MPanelHost::interfaceStatusChanged, Qt::UniqueConnection);
    HComposite::connect(model);
}

// --- Tree operations ---------------------------------------------------------------------------------

bool HChassis::write(XmlWriter *writer, QList<QString> &writtenAddresses)
{
    if (!writer || !getFlag(FlagConnection) || writtenAddresses.contains(m_ipAddress))
        return false;
    writtenAddresses.append(m_ipAddress);
    writer->openSection(QStringLiteral("Connection"), getNodeCategory(), m_label, m_nodeID);
    writer->openSection(QStringLiteral("Property"), QStringLiteral("attributes"));
    writer->writeValue(QStringLiteral("title"), m_title);
    writer->writeValue(QStringLiteral("ipaddress"), m_ipAddress);
    writer->writeValue(QStringLiteral("ipport"), m_ipPort);
    writer->writeValue(QStringLiteral("monitorport"), m_monitorPort);
    writer->writeValue(QStringLiteral("serialport"), m_serialPort);
    writer->writeValue(QStringLiteral("platform"), m_platform);
    writer->closeSection(QStringLiteral("Property"));
    writer->closeSection(QStringLiteral("Connection"));
    return true;
}

void HChassis::updateFromReload(HNode *) {}

HNode *HChassis::findNode(QString category)
{
    return category == getNodeCategory() ? this : nullptr;
}

HNode *HChassis::findNode(const QString &category, int nodeID)
{
    if (nodeID == m_nodeID && category == getNodeCategory())
        return this;
    return HComposite::findNode(category, nodeID);
}

HNode *HChassis::findNode(const QString &category, const QString &field, const QString &value)
{
    if (category == getNodeCategory() && getField(field) == value)
        return this;
    return HComposite::findNode(category, field, value);
}

bool HChassis::getNodeList(QString category, QList<HNode *> *list)
{
    if (category == getNodeCategory()) {
        if (!list)
            return false;
        list->append(this);
        return true;
    }
    return HComposite::getNodeList(category, list);
}

bool HChassis::getNodeListForHealthDashBoard(QList<HNode *> *list)
{
    if (!list || !m_isHealthDashboardNode)
        return false;
    list->append(this);
    return true;
}

bool HChassis::getExpandedNodeList(QString category, QList<HNode *> *list)
{
    if (category == getNodeCategory()) {
        if (!list)
            return false;
        list->append(this);
        return true;
    }
    return HComposite::getExpandedNodeList(category, list);
}

void HChassis::trace()
{
    qCDebug(lcHardware) << getNodeCategory() << m_label << m_flags;
}

void HChassis::addNode(HNode *node)
{
    HComposite::addNode(node);
}

void HChassis::collectRCGroupInfo(HNode *node)
{
    if (node)
        node->setUpRCGroupInfo(m_rcGroupInfo);
}

void HChassis::consolidateRCGroupInfo(HChassis *chassis, QString groupID)
{
    m_rcGroupInfo.consolidateRCGroupInfo(chassis, groupID);
}

void HChassis::setRCGroupName(int groupID, QString name)
{
    m_rcGroupInfo.setGroupName(groupID, name);
}

void HChassis::clearRCGroupInfo()
{
    m_rcGroupInfo.clear();
}

QString HChassis::getPlatform()
{
    return m_platform;
}

HNode *HChassis::isNodeAlreadyPresent(HNode *parent)
{
    if (!parent)
        return nullptr;
    QList<HNode *> candidates;
    parent->getExpandedNodeList(getNodeCategory(), &candidates);
    for (HNode *candidate : qAsConst(candidates)) {
        if (!candidate || candidate->getNodeID() != m_nodeID || candidate->getTypeNum() != m_typeNum ||
            candidate->getIndex() != m_index)
            continue;
        const QString title = candidate->getTitle();
        if (title == m_title || title + QLatin1String(" (Main)") == m_title)
            return candidate;
    }
    return nullptr;
}

QString HChassis::getNodeCategory()
{
    return QString::fromLatin1(ChassisCategory);
}
