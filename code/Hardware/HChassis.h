#pragma once

#include "Hardware/HComposite.h"
#include "Hardware/HRCGroupInfo.h"
#include "Interface/IInterface.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class IWebSocketClient;
class PVXQProtocol;
class VxqModelRepository;
class VxqRestApiRepository;

// The node of one networked device of the design: a processor, an amplifier
// or a loudspeaker array. It holds the device's blocks and cards as children
// and owns what it takes to talk to the device: the protocol made from its
// platform, the transport made when it is first configured, its
// room-combining book and, for a networked amplifier ("VXQ" in its title),
// the WebSocket stream, the meter and REST repositories, the amplifier
// protocol and the proxy decision with its proxy-address monitor.
//
// Connection values come from a design file or a panel file and are
// untrusted: a chassis whose address is no IP address or whose port lies
// outside 1 to 65535 gets no transport and stays offline with a warning.
class HChassis : public HComposite
{
    Q_OBJECT

public:
    // Makes the device protocol of a platform ("KOR", "KA24", ...); the
    // caller owns the result, which may be null.
    using ProtocolMaker = std::function<PProtocol *(const QString &platform)>;
    // Makes the transport for a key ("KA24", "VXQ" or a platform); the
    // caller owns the result.
    using TransportMaker = std::function<IInterface *(const QString &key)>;

    // The most devices one design may hold. Each device is a transport the
    // GUI thread drives, a set of timers and (for a networked amplifier) a
    // REST poll and a WebSocket stream. An installation is built from a few
    // processors, amplifiers and loudspeaker arrays on one control network,
    // tens of devices at most; a design that names more than this is no
    // installation but a damaged or crafted file.
    static constexpr int MaxDevices = 256;

    // Platform "KOR", serial port "10055".
    HChassis();
    // The loudspeaker-array type "Zarn" gives platform "KA24", serial port
    // "49494" and the dashboard flag; every other type is the default.
    explicit HChassis(const QString &type);
    ~HChassis() override;

    // --- Node interface ----------------------------------------------------------

    void processProperty(const QXmlAttributes &attributes) override;
    void processAttributes(QString &name, const QString &value) override;
    void terminateAttributes(const QString &name) override;
    bool completeNode() override;
    // A chassis read only to be counted (XVKPHandler::keptDevices()) never
    // opens a connection of a networked amplifier (its REST poll and
    // WebSocket stream).
    void holdConnections() { m_connectionsHeld = true; }
    bool write(XmlWriter *writer, QList<QString> &writtenAddresses) override;
    void updateFromReload(HNode *newNode) override;

    using HComposite::findNode;
    // This chassis when the category is "Chassis"; the children are not searched.
    HNode *findNode(QString category) override;
    HNode *findNode(const QString &category, int nodeID) override;
    HNode *findNode(const QString &category, const QString &field, const QString &value) override;

    // "Chassis" appends this chassis only; other categories are collected
    // from the children.
    bool getNodeList(QString category, QList<HNode *> *list) override;
    bool getNodeListForHealthDashBoard(QList<HNode *> *list) override;
    bool getExpandedNodeList(QString category, QList<HNode *> *list) override;
    void connect(MPanelHost *model) override;
    void trace() override;
    bool getOnline() override;
    void addNode(HNode *node) override;
    void collectRCGroupInfo(HNode *node) override;
    void consolidateRCGroupInfo(HChassis *chassis, QString groupID) override;
    void setRCGroupName(int groupID, QString name) override;
    QString getPlatform() override;
    HNode *isNodeAlreadyPresent(HNode *parent) override;
    QString getNodeCategory() override;
    HChassis *asChassis() override { return this; }
    bool isHexar() const override { return m_isHexar; }

    // --- Chassis operations --------------------------------------------------------

    // True when the title, lower-cased, contains "vxq".
    bool isVxqChassis() const;
    // Sets the platform (and the Hexar and dashboard flags) from a device type.
    void loadPlatform(const QString &deviceType);
    // Makes and sets up the transport once the chassis has a protocol.
    void configureInterface();
    // Releases the transport and configures a new one. Whoever listed the
    // old transport finds it gone once it is deleted (deferred).
    void reconfigureInterface();
    // True when the platform's dictionary ":/data/<platform>/<dictName>" has
    // a line equal to the title.
    bool findInDict(const QString &dictName, const QString &title);
    // Configures when needed; opens or closes the transport only while a
    // panel uses the chassis.
    void setOnline(bool &online);
    // The model's timer named "interface".
    QTimer *getTimer(QObject *model);

    IInterface *getInterface() const { return m_pInterface.data(); }
    QString getIPAddress() const { return m_ipAddress; }
    QString getIPPort() const { return m_ipPort; }
    QString getMonitorPort() const { return m_monitorPort; }
    QString getSerialPort() const { return m_serialPort; }
    // The key configureInterface hands the transport factory: "VXQ" for a
    // networked amplifier, else the platform.
    QString getTransportKey() const;
    VxqModelRepository *getVxqWebSocketRepository() const { return m_webSocketRepository.get(); }
    VxqRestApiRepository *getVxqRestRepository() const { return m_restRepository.get(); }
    IWebSocketClient *getWebSocketClient() const { return m_webSocketClient.get(); }
    PVXQProtocol *getVXQProtocol() const { return m_vxqProtocol.get(); }
    HRCGroupInfo *getRCGroupInfo() { return &m_rcGroupInfo; }
    void clearRCGroupInfo();
    bool isNodeForHealthDashboard() const { return m_isHealthDashboardNode; }

    // The proxy decision's state (networked amplifiers).
    bool isProxyMonitorActive() const { return m_proxyMonitorActive; }
    QString getCurrentProxyAddress() const { return m_currentProxyAddress; }
    const QTimer *getProxyMonitorTimer() const { return &m_proxyMonitorTimer; }

    // Seams for the factories: an empty function restores the default.
    static void setProtocolMaker(ProtocolMaker maker);
    static void setTransportMaker(TransportMaker maker);

    // Validation of untrusted connection values.
    static bool isValidTransportAddress(const QString &address);
    // The port as a number in 1 to 65535, else 0.
    static quint16 parsePort(const QString &port);

signals:
    void onlineStateChanged(bool online);

private slots:
    void onPcProxyIpMonitorTimeout();

private:
    void construct(const QString &type);
    static PProtocol *makeProtocol(const QString &platform);
    static IInterface *makeTransport(const QString &key);
    QString decideVxqProxy(IInterface *&transport, bool &isNullTransport);
    void resetProxySettingsWithoutVxq();
    void completeVxqNode();
    void silenceWebSocketClient();
    void releaseTransport();
    void releaseProtocol();

    // Owned: the chassis is the only owner of its transport and of its
    // device protocol (the node's protocol field). Transports, protocols and
    // the transport list hold each other through guarded pointers; the nodes
    // below the chassis copy its protocol and go with the chassis, before the
    // protocol's deferred deletion. This pointer is guarded too, so that a
    // transport deleted through the transport list's own delete operations
    // is not deleted twice.
    QPointer<IInterface> m_pInterface;
    QString m_ipAddress;
    QString m_ipPort;
    QString m_monitorPort;
    QString m_serialPort;
    QString m_platform;
    bool m_isHexar = false;
    bool m_isLoudspeakerArray = false; // built as "Zarn": always the array platform
    HRCGroupInfo m_rcGroupInfo;
    // The amplifier side, owned. Members go in the reverse order of their
    // declaration: the amplifier protocol and the repositories go before the
    // WebSocket client they keep a pointer to (and take their callbacks out
    // of as they go), so the client is declared first.
    std::unique_ptr<IWebSocketClient> m_webSocketClient;
    std::unique_ptr<VxqRestApiRepository> m_restRepository;
    std::unique_ptr<VxqModelRepository> m_webSocketRepository;
    std::unique_ptr<PVXQProtocol> m_vxqProtocol;
    bool m_isHealthDashboardNode = false;
    bool m_proxyMonitorActive = false;
    bool m_connectionsHeld = false;
    QTimer m_proxyMonitorTimer;
    QString m_currentProxyAddress;
};
