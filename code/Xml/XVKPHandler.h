#pragma once

#include "Xml/XPanelCounter.h"
#include "Xml/XmlHandler.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

#include <functional>

class HChassis;
class HComposite;
class HNode;
class HNodeFactory;
class HParameterSetList;
class MProject;

// Reads a design project file (".vkp") into the hardware tree: one node per
// device, block, I/O module, group, room-combining group, parameter set and
// parameter-set list, each reading its own properties, completed and attached
// to its chassis or to the root. Also records the networked amplifiers' proxy
// settings, hands the project section to MProject and refuses files written
// before version 4.2. In reload mode (a design read into an existing tree) the
// nodes already there are kept and only new ones are added.
//
// The handler owns only its node factory and the node it is reading; every
// node it attaches belongs to the tree.
class XVKPHandler : public XmlHandler
{
    Q_DECLARE_TR_FUNCTIONS(XVKPHandler)

public:
    enum ParseMode { ModeNone = 0, ModeNode = 1, ModeProject = 2, ModePanelList = 3 };

    XVKPHandler();
    ~XVKPHandler() override;

    void setRoot(HComposite *root) { m_pRoot = root; }
    void setProject(MProject *project) { m_project = project; }
    void setReloadActive(bool reload) { m_reload = reload; }
    void setRawData(QByteArray data) { m_rawData = std::move(data); }

    bool startDocument() override;
    bool endDocument() override;
    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override;
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override;
    bool processingInstruction(const QString &target, const QString &data) override;

    // What the last parse found.
    const QList<HChassis *> &getChassisList() const { return m_chassisList; }
    const QList<HNode *> &getMeteredNodes() const { return m_meteredNodes; }
    HChassis *getMainChassis() const { return m_mainChassis; }
    bool getUsePcProxy() const { return m_usePcProxy; }
    QString getPcProxyIp() const { return m_pcProxyIp; }

    // How a design file's version text compares with the oldest version read
    // (4.2), part by part as whole numbers ("4.10" is newer than "4.2"). An
    // empty text is a file without a version, as old as any; a text that is
    // no dotted number ("nan", "4.x", "-4.2") is no version at all.
    enum class VersionCheck { Supported, Older, Unreadable };
    static VersionCheck checkVersion(const QString &version);

    // The first version of the design file's bytes that this reader refuses
    // (check Older or Unreadable, with the version text as the file has it),
    // found by the same rule as the parse, without building anything or
    // asking the user; check Supported when it refuses none. A file that
    // does not parse is judged by the versions before the fault. The devices
    // the design holds are counted on the way, by the rule the reader makes
    // them by; the count stops one past HChassis::MaxDevices, where the
    // reader refuses the file.
    struct FileVersion
    {
        VersionCheck check = VersionCheck::Supported;
        QString version;
        // With every device's label and node id as the node reads them.
        XPanelCounter::DesignDevices devices;
        bool tooManyDevices() const;
    };
    static FileVersion checkFileVersion(const QByteArray &data, const QString &sourceName);
    // The devices that the design reader keeps of the design file's bytes,
    // with their labels and node ids, in the order a panel file's
    // connections find them: the file read into a tree of its own, as
    // opening reads it, that touches nothing outside it (no amplifier
    // connection opens, no proxy setting is stored). For a file that
    // checkFileVersion() takes; false, with `devices` unchanged, when the
    // file does not read whole.
    static bool keptDevices(const QByteArray &data, const QString &sourceName,
                            XPanelCounter::DesignDevices *devices);
    // A version text as the user is shown it: long ones are cut.
    static QString shownVersion(const QString &version);

    // The element type of a "Node" element's class name (its namespaces
    // removed), and whether such an element under the parent section makes
    // a device (a chassis).
    static QString nodeType(const QString &className);
    static bool isDeviceNode(const QString &parent, const QString &className);
    static QString tooManyDevicesError();

protected:
    bool processText(const QString &text) override;

private:
    void processProxyOnPC(const QXmlAttributes &attributes);
    void processProxyIpOnPC(const QXmlAttributes &attributes);
    bool processProject(const QString &name, const QXmlAttributes &attributes);
    void refuseOlderVersion(const QString &version);
    void refuseUnreadableVersion(const QString &version);
    bool processNode(const QXmlAttributes &attributes);
    void processGroup(const QXmlAttributes &attributes);
    void processRCGroup(const QXmlAttributes &attributes);
    void processParamSet(const QXmlAttributes &attributes);
    void processParamSetList(const QXmlAttributes &attributes);
    bool parseNode(const QString &name, const QXmlAttributes &attributes);
    bool parseProject(const QString &name, const QXmlAttributes &attributes);
    bool parsePanelList(const QString &name, const QXmlAttributes &attributes);

    // A new node from the factory becomes the current one; a node still
    // pending (never attached) is dropped first.
    void beginNode(const QString &type, const QString &subType);
    void dropCurrentNode();
    void openDefinition(int mode, const QString &element);
    void markVxqComponent();
    void completeCurrentNode();
    void addActiveNode(HNode *node);
    void addChassis(HNode *node);
    void addMeteredNode(HNode *node);
    void giveProxySettings(HNode *node);

    HChassis *m_activeChassis = nullptr;
    HChassis *m_mainChassis = nullptr;
    HComposite *m_pRoot = nullptr;
    MProject *m_project = nullptr;
    HNodeFactory *m_factory = nullptr; // owned
    HNode *m_currentNode = nullptr;    // owned while not attached
    HNode *m_assignmentTarget = nullptr;
    HParameterSetList *m_currentParamSetList = nullptr;
    bool m_logicView = false;
    bool m_reload = false;
    int m_parseMode = ModeNone;
    QByteArray m_rawData;
    QList<HNode *> m_meteredNodes;
    bool m_usePcProxy = false;
    QString m_pcProxyIp;
    QList<HChassis *> m_chassisList;
    int m_deviceCount = 0;
    // Reading only to count what is kept (keptDevices()).
    bool m_countOnly = false;
};
