#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QXmlAttributes;
class CParameter;
class HChassis;
class HNodeFactory;
class HRCGroupInfo;
class MPanelHost;
class PProtocol;
class XmlWriter;

// Base of every node of the hardware tree. The whole node interface lives here
// as virtual operations with leaf behaviour: a plain node has no children,
// finds only itself, reports empty room-combining data and takes its platform
// from its parent. Composites, chassis, blocks and room-combining nodes
// override what they need.
//
// Nodes get no QObject parent: the tree owns them (a composite deletes its
// children). Operations that may delete a node return true when the node
// deleted itself; the composite above then drops it from its child list.
//
// Note for subclasses: the node operation connect(MPanelHost*) hides the static
// QObject::connect overloads inside the node classes; write QObject::connect.
class HNode : public QObject
{
    Q_OBJECT

public:
    // Single bits of the flag word.
    enum nodeFlags {
        FlagChassis = 1,     // the node is a chassis
        FlagEmpty = 2,       // no content received yet (initial value)
        FlagInPanel = 4,     // a control of the open panel uses the node
        FlagKeep = 8,        // clear() keeps the node (nothing sets it)
        FlagMain = 16,       // the design's main device
        FlagConnection = 32, // a child of the node is in the panel
        FlagReferenced = 64  // read or found again by the last design read
    };

    // The shared empty list answered where a node has no combo colours.
    static const QList<QString> EmptyStringList;

    HNode();
    ~HNode() override;

    // --- Virtual node interface (leaf behaviour) -------------------------------

    virtual void processProperty(const QXmlAttributes &attributes);
    virtual bool processAssignment(const QXmlAttributes &attributes, bool reload);
    virtual void processAttributes(QString &name, const QString &value);
    virtual void terminateAttributes(const QString &name);
    virtual bool completeNode();
    virtual bool write(XmlWriter *writer, QList<QString> &writtenAddresses);
    virtual void updateFromReload(HNode *newNode);

    virtual HNode *findNode(QString category);
    virtual HNode *findNode(int nodeID);
    virtual HNode *findNode(const QString &category, int nodeID);
    virtual HNode *findNode(const QString &field, const QString &value);
    virtual HNode *findNode(const QString &category, const QString &field, const QString &value);

    virtual bool remove(HNode *node);
    virtual bool removeEmptyNodes();
    virtual void releaseInPanel();
    virtual bool removeInPanel(bool inPanel);
    virtual void setInPanel(bool inPanel);
    virtual bool getInPanel();
    virtual void markAllNodesUnreferenced(bool keepSelf);
    virtual bool getNodeList(QString category, QList<HNode *> *list);
    virtual bool getNodeListForHealthDashBoard(QList<HNode *> *list);
    virtual void sortNodeList(QList<HNode *> *list);
    virtual bool getExpandedNodeList(QString category, QList<HNode *> *list);
    virtual void connect(MPanelHost *model);
    virtual void resetConnectionFlag();
    virtual bool clear();
    virtual void trace();
    virtual bool getOnline();
    virtual void adjustFilter(QString &filter);
    virtual bool qualifyLoad(const QString &filter, MPanelHost *model);
    virtual void addNode(HNode *node);
    virtual void reorderNodeList(HNode *node);
    virtual HNode *getNode(int index);

    // Room-combining hooks: the base answers neutral values; the chassis and
    // the room-combining group and room nodes override them.
    virtual void collectRCGroupInfo(HNode *node);
    virtual void consolidateRCGroupInfo(HChassis *chassis, QString groupID);
    virtual void setUpRCGroupInfo(HRCGroupInfo &info);
    virtual void setRCGroupName(int groupID, QString name);
    virtual bool addRCRooms(HNodeFactory *factory, bool reload);
    virtual void processRoomControlClick();
    virtual QString getRoomColor(int roomID);
    virtual int getSelectedComboIndex();
    virtual void setSelectedComboIndex(int index);
    virtual const QList<QString> &getComboColorList();
    virtual void getCombinedRooms(int roomID, QList<QString> &rooms);
    virtual bool isQueryActive();
    virtual QString getQueryMessage();
    virtual void setQueryResponse(const QString &response);
    virtual QString getQueryResponse();

    virtual void setProtocol(PProtocol *protocol);
    virtual HNode *selectChassis(HNode *mainChassis, HNode *activeChassis);
    virtual QString getChannelLabel(int index);
    virtual int getCardPin(int index);
    virtual QString getPath(const QString &control);
    virtual QString getPlatform();
    virtual HNode *isNodeAlreadyPresent(HNode *chassis);
    virtual QString getNodeCategory();
    virtual void setParent(HNode *parent);
    virtual bool getItemandIndexLists(QList<QString> &items, QList<int> &indexes);
    virtual bool getBGMSourceList(QList<QString> &sources);
    virtual int getChannelCount();
    virtual int getChannelIndex(QString label);

    // Type seams for the chassis class: it answers itself and its Hexar flag.
    // Every other node answers null and false.
    virtual HChassis *asChassis();
    virtual bool isHexar() const;

    // --- Flags -----------------------------------------------------------------

    void setFlag(int flags) { m_flags |= flags; }
    void clrFlag(int flags) { m_flags &= ~flags; }
    bool getFlag(int flags) const { return (m_flags & flags) == flags; }
    int getFlags() const { return m_flags; }
    bool isChassis() const { return getFlag(FlagChassis); }
    bool getEmpty() const { return getFlag(FlagEmpty); }
    bool isMain() const { return getFlag(FlagMain | FlagChassis); }
    void clearEmpty() { clrFlag(FlagEmpty); }

    // --- Accessors ---------------------------------------------------------------

    HNode *getParent() const { return m_parent; }
    PProtocol *getProtocol() const { return m_protocol; }
    QString getLabel() const { return m_label; }
    void setLabel(QString label);
    QString getTitle() const { return m_title; }
    int getIndex() const { return m_index; }
    int getNodeID() const { return m_nodeID; }
    void setNodeID(int nodeID);
    QString getTypeNum() const { return m_typeNum; }
    void setTypeNum(QString typeNum) { m_typeNum = typeNum; }
    QString getID() const { return m_id; }
    void setID(QString id) { m_id = id; }
    int getListOrder() const { return m_listOrder; }
    QString getItemList() const { return m_itemList; }
    int getControlCount() const { return m_controlCount; }
    int getPhoneCount() const { return m_phoneCount; }
    int getRoomNumber() const { return m_roomNumber; }
    void setRoomNumber(int roomNumber) { m_roomNumber = roomNumber; }
    int getRCGroupNumber() const { return m_rcGroupNumber; }
    bool getIsBGMSourceNode() const { return m_isBGMSource; }
    void setIsBGMSourceNode(bool isSource) { m_isBGMSource = isSource; }
    QString getMaxValue() const { return m_maxValue; }
    QString getMinValue() const { return m_minValue; }
    QString getSliderLimits(QString name) const { return m_sliderLimits.value(name); }
    bool getIsNodeWithMultipleChannels() const { return m_multipleChannels; }
    int getPortIndex() const { return m_portIndex; }
    void setPortIndex(int portIndex) { m_portIndex = portIndex; }
    int getPinIndex() const { return m_pinIndex; }
    void setPinIndex(int pinIndex) { m_pinIndex = pinIndex; }
    void setIsVxqComponent() { m_isVxqComponent = true; }
    HChassis *getMainChassis() const { return m_mainChassis; }
    void setMainChassis(HChassis *chassis) { m_mainChassis = chassis; }
    bool getIsVxqUsePcProxy() const { return m_useVxqPcProxy; }
    void setIsVxqUsePcProxy(bool useProxy) { m_useVxqPcProxy = useProxy; }
    void setPcProxyIp(QString address) { m_pcProxyIp = address; }
    QString getPcProxyIp() const;
    // The nodes titled "Analog In" or "Amp Output" attached to a chassis.
    QList<HNode *> *getMeteredNodeList() { return &m_meteredNodes; }

    // --- Properties and derived answers -----------------------------------------

    QString getField(const QString &name);
    static QString getAttribute(QString name, const QXmlAttributes &attributes);
    void storeGainLevels(QString name, const QXmlAttributes &attributes);
    QString getLabelName(int index) const;
    QString getPortLabel(int index) const;
    int getSlotIndex() const;

    // --- Tree walks upwards -------------------------------------------------------

    HChassis *getChassisObj();
    HNode *getChassisNode();
    QString getChassis() const;
    QString getChassisNodeIDString() const;
    HNode *getNodeType(int flags);
    HNode *getRoot();

    // --- Parameters and phone names -------------------------------------------------

    CParameter *findParameter(const QString &text) const;
    QString getTranslatedName(QString name) const;
    QString getReverseTranslatedName(QString name) const;
    bool replacePhoneName(QString &text, bool reverse);
    void replacePhoneNames();
    int extractChannelIndex(QString text) const;

signals:
    void queryResponseReady();
    void updateComboColorList();
    void updateRoomColor(QString color, int id);
    void sendMessage(QString message, int id);
    void showErrorDialog(QString message, int id);

protected:
    // Reads a decimal integer; a text that is no number reads as 0.
    static int toNumber(const QString &text);

    HNode *m_parent = nullptr;
    PProtocol *m_protocol = nullptr;
    QString m_label;
    QString m_title;
    QString m_scriptFile;
    int m_module = 0;
    int m_channel = 0;
    int m_index = 0;
    int m_nodeID = 0;
    QString m_typeNum;
    QString m_id;
    int m_flags = FlagEmpty;
    int m_listOrder = -1;
    QString m_itemList;
    int m_controlCount = 0;
    int m_mixerChannelCount = -1;
    int m_logicChannelCount = 0;
    int m_phoneCount = -1;
    int m_micCount = -1;
    QMap<QString, QString> m_translatedNames;
    QMap<QString, QString> m_reverseTranslatedNames;
    int m_roomNumber = -1;
    int m_rcGroupNumber = -1;
    QString m_roomCombine;
    QList<CParameter *> m_parameters; // owned
    bool m_isBGMSource = false;
    QString m_maxValue;
    QString m_minValue;
    QMap<QString, QString> m_sliderLimits;
    QList<QString> m_inputLabels;
    bool m_multipleChannels = false;
    int m_portIndex = -1;
    int m_pinIndex = -1;
    QList<QString> m_portLabels;
    bool m_isVxqComponent = false;
    HChassis *m_mainChassis = nullptr;
    bool m_useVxqPcProxy = false;
    QString m_pcProxyIp;
    QList<HNode *> m_meteredNodes; // not owned: the nodes live in the tree

private:
    void processTitleProperty(const QString &name, const QString &value, const QXmlAttributes &attributes);
};
