/*
 * Builds the hardware tree under an HRoot from a design file's parse events, creating nodes
 * through the owned HNodeFactory. A definition element (Node under Nodes, Group under Groups, and
 * so on) opens a parse mode, creates the pending m_currentNode and names the end tag that closes
 * it. Property and Assign children are handed on in that mode. At the closing tag the node is
 * completed and attached: chassis go to the root and become the active chassis, and other nodes go
 * to the chassis that selectChassis picks. On reload, existing twins are updated instead, and
 * nodes left unreferenced are removed. Static helpers check versions and count devices, DesignScan
 * doing so as a pass that builds nothing.
 */
#include "Xml/XVKPHandler.h"

#include "Dialog/DDialogService.h"
#include "Hardware/HChassis.h"
#include "Hardware/HComposite.h"
#include "Hardware/HNode.h"
#include "Hardware/HNodeFactory.h"
#include "Hardware/HParameterSetList.h"
#include "Hardware/HRoot.h"
#include "Model/MProject.h"
#include "Utilities/USettings.h"
#include "Xml/XLog.h"
#include "Xml/XmlParser.h"

#include <QDebug>
#include <QHostAddress>
#include <QStringList>

#include <algorithm>

namespace {

// nodeType removes every occurrence of these texts from a class name, not only a leading one.
const char *const NodesNamespace = "Talvo.Fabrix.Nodes.";
const char *const DevicesNamespace = "Devices.";

// The oldest design file version this reader understands, part by part.
const QList<uint> OldestVersion = {4, 2};

// An unreadable version text is shown no longer than this.
constexpr int MaxShownVersionLength = 64;

// Stops at the first "Project" element whose version the reader refuses, or
// at the first device past the most a design may hold.
class DesignScan : public XmlHandler
{
public:
    // pushSection comes first so that countDevice's parentSection() names the Node's enclosing
    // element. Returning false stops the scan; found then holds either the refused version and its
    // check, or a device count one past HChassis::MaxDevices.
    bool startElement(const QString &, const QString &, const QString &qName,
                      const QXmlAttributes &attributes) override
    {
        if (!pushSection(qName))
            return false;
        if (qName == QLatin1String("Node"))
            return countDevice(attributes);
        // Only properties between a device's Node start and end tags are read. A repeated label or
        // nodeID property overwrites the earlier one.
        if (qName == QLatin1String("Property") && m_inDevice)
            readDeviceProperty(attributes);
        if (qName != QLatin1String("Project"))
            return true;
        const QString version = getAttribute(QStringLiteral("version"), attributes);
        const XVKPHandler::VersionCheck check = XVKPHandler::checkVersion(version);
        if (check == XVKPHandler::VersionCheck::Supported)
            return true;
        found.check = check;
        found.version = version;
        setErrorString(
            QStringLiteral("design file version %1 is refused").arg(XVKPHandler::shownVersion(version)));
        return false;
    }

    // A device's properties reach it up to the next "Node" end tag, as the
    // design reader hands them on (XVKPHandler::parseNode()).
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override
    {
        // The base handler pops the section stack first. A false from it stops the scan.
        if (!XmlHandler::endElement(namespaceURI, localName, qName))
            return false;
        if (qName == QLatin1String("Node") && m_inDevice) {
            m_inDevice = false;
            found.devices.record(m_label, m_nodeID);
        }
        return true;
    }

    XVKPHandler::FileVersion found;

private:
    // The count is raised before it is compared, so the device that makes it one more than
    // HChassis::MaxDevices stops the scan. Each device starts with an empty label and node id 0.
    bool countDevice(const QXmlAttributes &attributes)
    {
        if (!XVKPHandler::isDeviceNode(parentSection(),
                                       getAttribute(QStringLiteral("className"), attributes)))
            return true;
        if (++found.devices.count > HChassis::MaxDevices) {
            setErrorString(XVKPHandler::tooManyDevicesError());
            return false;
        }
        m_inDevice = true;
        m_label.clear();
        m_nodeID = 0;
        return true;
    }

    // The references a connection of a panel file finds the device by:
    // its label (HNode::processProperty()) and its node id, a text that is
    // no number reading as 0 (HNode::toNumber()).
    void readDeviceProperty(const QXmlAttributes &attributes)
    {
        const QString name = HNode::getAttribute(QStringLiteral("name"), attributes);
        if (name == QLatin1String("label"))
            m_label = HNode::getAttribute(QStringLiteral("value"), attributes);
        else if (name == QLatin1String("nodeID"))
            m_nodeID = HNode::getAttribute(QStringLiteral("value"), attributes).toInt(nullptr, 10);
    }

    bool m_inDevice = false;
    QString m_label;
    int m_nodeID = 0;
};

// The title is matched case-insensitively, so "Main VXQ Rack" counts; a null chassis never does.
bool titleMarksVxq(const HNode *chassis)
{
    return chassis && chassis->getTitle().toLower().contains("vxq");
}

} // namespace

XVKPHandler::XVKPHandler() : m_factory(new HNodeFactory) {}

// The pending node is still owned here because it was never attached, so it is deleted before the
// factory.
XVKPHandler::~XVKPHandler()
{
    qCDebug(lcXml) << "XVKPHandler is destroyed.";
    dropCurrentNode();
    delete m_factory;
}

// Compares the version number by number with OldestVersion, reading missing parts as 0. "4.2" and
// "4.2.0" are Supported, "4.10" is Supported because 10 > 2, and "4" is Older because its second
// part counts as 0 < 2. Any empty or non-digit part makes the whole text Unreadable: "4..2",
// "4.+2", "4. 2", or a part too large for uint.
XVKPHandler::VersionCheck XVKPHandler::checkVersion(const QString &version)
{
    const QString text = version.trimmed();
    // A blank version is taken as an old file, not as a damaged one.
    if (text.isEmpty())
        return VersionCheck::Older;
    QList<uint> numbers;
    for (const QString &part : text.split('.')) {
        bool ok = false;
        const uint number = part.toUInt(&ok, 10);
        // Digits only: toUInt would also take a sign or surrounding spaces.
        const bool digits = !part.isEmpty() && std::all_of(part.cbegin(), part.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        if (!ok || !digits)
            return VersionCheck::Unreadable;
        numbers.append(number);
    }
    for (int i = 0; i < qMax(numbers.size(), OldestVersion.size()); ++i) {
        const uint number = numbers.value(i, 0);
        const uint oldest = OldestVersion.value(i, 0);
        if (number != oldest)
            return number > oldest ? VersionCheck::Supported : VersionCheck::Older;
    }
    return VersionCheck::Supported;
}

XVKPHandler::FileVersion XVKPHandler::checkFileVersion(const QByteArray &data, const QString &sourceName)
{
    DesignScan scan;
    // The parse result itself is not used: found carries whatever the scan recorded before it
    // stopped or ended. The read is bounded by XmlParser::MaxDesignFileBytes.
    XmlParser::parseData(data, &scan, sourceName, XmlParser::MaxDesignFileBytes);
    return scan.found;
}

// Builds a throwaway tree with a counting handler. m_countOnly keeps the proxy address out of the
// settings and holds every chassis's connections. *devices is written only when the whole file
// parses; on false it is left as it was.
bool XVKPHandler::keptDevices(const QByteArray &data, const QString &sourceName,
                              XPanelCounter::DesignDevices *devices)
{
    HRoot root;
    XVKPHandler handler;
    handler.m_countOnly = true;
    handler.setRoot(&root);
    if (!XmlParser::parseData(data, &handler, sourceName, XmlParser::MaxDesignFileBytes))
        return false;
    // As opening leaves the tree once the design is read.
    root.removeEmptyNodes();
    *devices = XPanelCounter::DesignDevices::of(&root);
    return true;
}

bool XVKPHandler::FileVersion::tooManyDevices() const
{
    // DesignScan stops at the first device past the most allowed, so this is true only when that
    // stop happened.
    return devices.count > HChassis::MaxDevices;
}

QString XVKPHandler::nodeType(const QString &className)
{
    // For example, "Talvo.Fabrix.Nodes.Devices.Amp" becomes "Amp".
    QString type = className;
    type.remove(NodesNamespace);
    type.remove(DevicesNamespace);
    return type;
}

bool XVKPHandler::isDeviceNode(const QString &parent, const QString &className)
{
    // DesignScan and processNode both use this test, so both count the same nodes as devices.
    return parent == QLatin1String("Nodes") && HNodeFactory::makesChassis(nodeType(className));
}

QString XVKPHandler::tooManyDevicesError()
{
    return QStringLiteral("the design holds more than %1 devices").arg(HChassis::MaxDevices);
}

QString XVKPHandler::shownVersion(const QString &version)
{
    // For example, a 70-character version is shown as its first 64 characters followed by "...",
    // while one of exactly 64 characters is shown whole.
    return version.size() > MaxShownVersionLength
               ? version.left(MaxShownVersionLength) + QStringLiteral("...")
               : version;
}

// Resets the per-document parse state and deletes a node left pending by an earlier parse that
// stopped. m_usePcProxy, m_pcProxyIp and the chassis and metered lists are not reset here.
bool XVKPHandler::startDocument()
{
    XmlHandler::startDocument();
    m_inElement = false;
    m_parseMode = ModeNone;
    dropCurrentNode();
    m_assignmentTarget = nullptr;
    m_currentParamSetList = nullptr;
    m_logicView = false;
    m_activeChassis = nullptr;
    m_mainChassis = nullptr;
    m_deviceCount = 0;
    return true;
}

bool XVKPHandler::endDocument()
{
    return XmlHandler::endDocument();
}

bool XVKPHandler::processingInstruction(const QString &, const QString &)
{
    return true;
}

bool XVKPHandler::processText(const QString &)
{
    return true; // the design file keeps everything in attributes
}

// --- Start tags --------------------------------------------------------------------

bool XVKPHandler::startElement(const QString &, const QString &, const QString &qName,
                               const QXmlAttributes &attributes)
{
    // pushSection comes first so that parentSection() names the enclosing element. Group, RCGroup,
    // ParameterSet and PanelList are checked before the logic-view return, so they are still
    // handled inside a logic view.
    if (!pushSection(qName))
        return false;
    const QString &name = qName;

    if (name == "RunVXQProxyOnPC")
        processProxyOnPC(attributes);
    if (name == "VXQProxyIpOnPC")
        processProxyIpOnPC(attributes);
    // Only a logic view inside the pending node titled "Logic" is skipped.
    if (name == "LogicView" && m_currentNode && m_currentNode->getTitle() == "Logic")
        m_logicView = true;
    if (name == "Project" || name == "ProjectInfo")
        return processProject(name, attributes);

    // On reload every existing node starts unreferenced, and each node read again sets
    // FlagReferenced. The ones still unreferenced are removed when Assignment starts (before any
    // assignment looks a node up) or when Project ends.
    if (name == "Nodes" && m_reload && m_pRoot)
        m_pRoot->markAllNodesUnreferenced(true);
    if (name == "Node" && !m_logicView)
        return processNode(attributes);
    if (name == "Group") {
        processGroup(attributes);
        return true;
    }
    if (name == "RCGroup") {
        processRCGroup(attributes);
        return true;
    }
    if (name == "ParameterSet") {
        processParamSet(attributes);
        return true;
    }
    if (name == "PanelList") {
        processParamSetList(attributes);
        return true;
    }

    if (name == "Assignment" && m_reload && m_pRoot)
        m_pRoot->removeUnreferencedNodes();
    if (m_logicView)
        return true;
    // Any other element belongs to the open definition and goes to that mode's parser.
    switch (m_parseMode) {
    case ModeNode:
        return parseNode(name, attributes);
    case ModeProject:
        return parseProject(name, attributes);
    case ModePanelList:
        return parsePanelList(name, attributes);
    default:
        return true;
    }
}

// Only "PCProxyOnly" sets the flag; any other value leaves it as it was.
void XVKPHandler::processProxyOnPC(const QXmlAttributes &attributes)
{
    const QString value = getAttribute("value", attributes);
    qCDebug(lcXml) << "RunVXQProxyOnPC attribute value: " << value;
    if (value == "PCProxyOnly")
        m_usePcProxy = true;
    qCDebug(lcXml) << "VXQ Use PC Proxy: " << m_usePcProxy;
}

// An empty value is accepted and clears the address. Once the settings say an address is set, the
// stored one replaces the file's. Until then, the file's address is stored and marked as set.
void XVKPHandler::processProxyIpOnPC(const QXmlAttributes &attributes)
{
    const QString value = getAttribute("value", attributes);
    qCDebug(lcXml) << "Loading VXQProxyIpOnPC attribute value: " << value;
    // The address is kept in the settings across runs: only a real IP address
    // is taken.
    if (!value.isEmpty() && QHostAddress(value).isNull()) {
        qCWarning(lcXml) << "VXQProxyIpOnPC is no IP address; ignored:" << value;
        return;
    }
    m_pcProxyIp = value;
    if (m_countOnly)
        return;
    if (USettings::value(USettings::Store::Proxy, USettings::KeyIsVxqIpSet, false).toBool()) {
        m_pcProxyIp = USettings::value(USettings::Store::Proxy, USettings::KeyVxqIp, value).toString();
        qCDebug(lcXml) << "PC Ip Setting already set. Using that value instead of VKD: " << m_pcProxyIp;
    } else {
        qCDebug(lcXml) << "PC Ip not yet set. Using VKD's value: " << value;
        USettings::update(USettings::Store::Proxy, {{QString::fromLatin1(USettings::KeyVxqIp), value},
                                                    {QString::fromLatin1(USettings::KeyIsVxqIpSet), true}});
    }
}

// "ProjectInfo" switches to ModeProject, so the following elements go to the project until the
// ProjectInfo end tag. For "Project", a false return stops the parse with the error string set by
// the refusal.
bool XVKPHandler::processProject(const QString &name, const QXmlAttributes &attributes)
{
    if (name == "ProjectInfo") {
        m_parseMode = ModeProject;
        m_currentElement = name;
        return true;
    }
    const QString version = getAttribute("version", attributes);
    switch (checkVersion(version)) {
    case VersionCheck::Supported:
        return true;
    case VersionCheck::Older:
        refuseOlderVersion(version);
        break;
    case VersionCheck::Unreadable:
        refuseUnreadableVersion(version);
        break;
    }
    return false;
}

void XVKPHandler::refuseOlderVersion(const QString &version)
{
    qCWarning(lcXml) << "Design file version" << version << "is older than 4.2; the file is refused.";
    const QString title = tr("Open Vantor Designer File Error");
    const QString text =
        tr("Vantor Remote builder cannot open this file. (version: ") + version +
        tr(")\n\nVantor Designer files saved in a version earlier than Vantor v4.2 can't be "
           "opened. If your file is from an earlier version, please visit the Talvo web site to "
           "download the latest version of Vantor Designer.\n\nOnce you have installed the "
           "latest version of Vantor Designer, open the design file and re-save it. This will "
           "update the file to the newest format which can then be opened in Vantor Remote "
           "builder. Also ensure that your system devices have been updated to the latest "
           "firmware (System->Update Firmware). ");
    DMessage message;
    message.icon = QMessageBox::Warning;
    message.title = title;
    message.text = text; // plain text: the version comes from the file
    DDialogService::exec(message);
    setErrorString(QStringLiteral("design file version %1 is not supported").arg(version));
}

// A version text that is no number says nothing about the file's age: the
// user is told the file is damaged rather than sent to update it.
void XVKPHandler::refuseUnreadableVersion(const QString &version)
{
    // The shortened text is used in the log, the dialog and the error string alike.
    const QString shown = shownVersion(version);
    qCWarning(lcXml) << "Design file version" << shown << "is no version number; the file is refused.";
    DMessage message;
    message.icon = QMessageBox::Warning;
    message.title = tr("Open Vantor Designer File Error");
    message.text = tr("Vantor Remote builder cannot open this file. (version: ") + shown +
                   tr(")\n\nThe file's version is not a version number: the file is damaged or was "
                      "not saved by Vantor Designer.");
    DDialogService::exec(message);
    setErrorString(QStringLiteral("design file version %1 is not a version number").arg(shown));
}

void XVKPHandler::dropCurrentNode()
{
    // A current node is only ever pending here: the end tag that attaches one
    // also forgets it.
    delete m_currentNode;
    m_currentNode = nullptr;
}

// The factory may give no node for an unknown type, so callers check m_currentNode.
void XVKPHandler::beginNode(const QString &type, const QString &subType)
{
    if (m_currentNode) {
        qCWarning(lcXml) << "Design file: a node starts inside another; the unfinished one is dropped.";
        dropCurrentNode();
    }
    m_currentNode = m_factory->getNode(type, subType);
    // Read only to count, a networked amplifier opens no connection.
    if (HChassis *chassis = m_countOnly && m_currentNode ? m_currentNode->asChassis() : nullptr)
        chassis->holdConnections();
}

// m_currentElement names the end tag that endElement takes as the end of this definition.
void XVKPHandler::openDefinition(int mode, const QString &element)
{
    m_inElement = true;
    m_parseMode = mode;
    m_currentElement = element;
}

void XVKPHandler::markVxqComponent()
{
    // Marks the pending node only when a chassis is active and its title contains "vxq".
    if (m_currentNode && titleMarksVxq(m_activeChassis))
        m_currentNode->setIsVxqComponent();
}

bool XVKPHandler::processNode(const QXmlAttributes &attributes)
{
    // Only Node elements directly under Nodes are definitions; others are ignored.
    if (parentSection() != "Nodes")
        return true;
    // The reader stops at the same device as the check of the file does.
    const QString className = getAttribute("className", attributes);
    // The count is raised only for device nodes and before the node is built, so the parse stops
    // at the same device as DesignScan.
    if (isDeviceNode(parentSection(), className) && ++m_deviceCount > HChassis::MaxDevices) {
        setErrorString(tooManyDevicesError());
        return false;
    }
    // The mode is opened even when the factory gives no node. The Property children are then
    // dropped, and the end tag still closes the mode.
    openDefinition(ModeNode, QStringLiteral("Node"));

    beginNode(nodeType(className), getAttribute("cardType", attributes));
    if (!m_currentNode)
        return true;

    m_currentNode->setTypeNum(getAttribute("typeNumber", attributes));
    // A portIndex that is no number becomes 0. pinIndex is set only when it parses.
    m_currentNode->setPortIndex(getAttribute("portIndex", attributes).toInt(nullptr, 10));
    m_currentNode->clearEmpty();
    bool ok = false;
    const int pinIndex = getAttribute("pinIndex", attributes).toInt(&ok, 10);
    if (ok)
        m_currentNode->setPinIndex(pinIndex);
    return true;
}

void XVKPHandler::processGroup(const QXmlAttributes &attributes)
{
    const QString parent = parentSection();
    const QString id = getAttribute("id", attributes);
    // A Group under Groups defines a new node. A Group under Assignment instead selects an
    // existing group by id, and its Assign children go to that group. A group id that is not found
    // leaves no target, so those Assign children are dropped.
    if (parent == "Groups") {
        openDefinition(ModeNode, QStringLiteral("Group"));
        beginNode(QStringLiteral("Group"), QString());
        if (m_currentNode) {
            m_currentNode->setID(id);
            markVxqComponent();
        }
    } else if (parent == "Assignment") {
        openDefinition(ModeNode, QStringLiteral("Assignment"));
        m_assignmentTarget =
            m_pRoot ? m_pRoot->findNode(QStringLiteral("Groups"), QStringLiteral("id"), id) : nullptr;
        if (m_assignmentTarget)
            m_assignmentTarget->clearEmpty();
    }
}

void XVKPHandler::processRCGroup(const QXmlAttributes &attributes)
{
    const QString parent = parentSection();
    const QString id = getAttribute("id", attributes);
    if (parent == "RCGroups") {
        openDefinition(ModeNode, QStringLiteral("RCGroup"));
        beginNode(QStringLiteral("RCGroup"), QString());
        if (m_currentNode)
            m_currentNode->setID(id);
    } else if (parent == "Assignment") {
        // The entry's own Assign elements belong to no control group.
        m_assignmentTarget = nullptr;
        bool ok = false;
        const int groupID = id.toInt(&ok, 10);
        if (!ok || groupID <= 0)
            return;
        // Consolidation needs the main chassis; without one, only the rooms are added.
        if (m_pRoot && m_mainChassis)
            m_pRoot->consolidateRCGroupInfo(m_mainChassis, id);
        HNode *group =
            m_pRoot ? m_pRoot->findNode(QStringLiteral("RCGroups"), QStringLiteral("id"), id) : nullptr;
        if (group)
            group->addRCRooms(m_factory, m_reload);
    }
}

void XVKPHandler::processParamSet(const QXmlAttributes &attributes)
{
    const QString parent = parentSection();
    const QString id = getAttribute("id", attributes);
    // As in processGroup: the definition is under ParameterSets, and the assignment role is under
    // Assignment.
    if (parent == "ParameterSets") {
        openDefinition(ModeNode, QStringLiteral("ParameterSet"));
        beginNode(QStringLiteral("ParameterSet"), QString());
        if (!m_currentNode) {
            qCDebug(lcXml) << "XVKPHandler::processParamSet - Failed to create HParameterSet";
            return;
        }
        m_currentNode->setID(id);
        markVxqComponent();
    } else if (parent == "Assignment") {
        openDefinition(ModeNode, QStringLiteral("Assignment"));
        m_assignmentTarget =
            m_pRoot ? m_pRoot->findNode(QStringLiteral("ParameterSets"), QStringLiteral("id"), id) : nullptr;
        if (m_assignmentTarget)
            m_assignmentTarget->clearEmpty();
    }
}

void XVKPHandler::processParamSetList(const QXmlAttributes &attributes)
{
    const QString parent = parentSection();
    const QString id = getAttribute("id", attributes);
    // Under ParameterSetLists a PanelList node is defined. Under Assignment, each Assign child
    // adds its targetID to the list found by id. Those Assign end tags keep the mode open, and the
    // PanelList end tag closes it. qobject_cast gives null when the node found is no
    // HParameterSetList.
    if (parent == "ParameterSetLists") {
        openDefinition(ModePanelList, QStringLiteral("PanelList"));
        beginNode(QStringLiteral("PanelList"), QString());
        if (m_currentNode) {
            m_currentNode->setID(id);
            markVxqComponent();
        }
    } else if (parent == "Assignment") {
        openDefinition(ModePanelList, QStringLiteral("Assign"));
        HNode *found = m_pRoot
                           ? m_pRoot->findNode(QStringLiteral("ParameterSetLists"), QStringLiteral("id"), id)
                           : nullptr;
        m_currentParamSetList = qobject_cast<HParameterSetList *>(found);
        if (m_currentParamSetList)
            m_currentParamSetList->clearEmpty();
    }
}

bool XVKPHandler::parseNode(const QString &name, const QXmlAttributes &attributes)
{
    // Properties go to the pending node. Assign elements go to the group or parameter set chosen
    // under Assignment, with the reload flag.
    if (name == "Property") {
        if (m_currentNode)
            m_currentNode->processProperty(attributes);
    } else if (name == "Assign") {
        if (m_assignmentTarget)
            m_assignmentTarget->processAssignment(attributes, m_reload);
    }
    return true;
}

bool XVKPHandler::parseProject(const QString &name, const QXmlAttributes &attributes)
{
    // Without a project every element is accepted. A false from processAttributes stops the parse.
    return m_project ? m_project->processAttributes(name, attributes) : true;
}

bool XVKPHandler::parsePanelList(const QString &name, const QXmlAttributes &attributes)
{
    if (name == "Property") {
        if (m_currentNode)
            m_currentNode->processProperty(attributes);
    } else if (name == "Assign") {
        if (m_currentParamSetList)
            m_currentParamSetList->addParameterSet(getAttribute("targetID", attributes));
    }
    return true;
}

// --- End tags ------------------------------------------------------------------------

bool XVKPHandler::endElement(const QString &, const QString &, const QString &qName)
{
    // A false from popSection stops the parse.
    if (!popSection())
        return false;
    const QString &name = qName;

    // The flag is a single boolean, so the first LogicView end tag ends the skipped part.
    if (name == "LogicView") {
        m_logicView = false;
        return true;
    }
    // The nodes of a logic view are the logic block's own drawing: their end
    // tags do not end the block.
    if (m_logicView)
        return true;

    // completeCurrentNode attaches the node and leaves it as m_currentNode, or deletes it. Setting
    // the pointer to null afterwards forgets the attached node without deleting it, since its
    // parent now holds it.
    if (name == m_currentElement) {
        if (m_currentNode)
            completeCurrentNode();
        if (m_parseMode == ModePanelList && name == "Assign" && m_currentParamSetList) {
            m_currentNode = nullptr;
            m_assignmentTarget = nullptr;
            return true; // the next Assign of the same list follows
        }
        m_inElement = false;
        m_parseMode = ModeNone;
        m_currentElement.clear();
        m_currentNode = nullptr;
        m_assignmentTarget = nullptr;
    } else if (name == "PanelList" && m_parseMode == ModePanelList) {
        m_inElement = false;
        m_parseMode = ModeNone;
        m_currentParamSetList = nullptr;
        m_currentElement.clear();
    } else if (name == "Project" && m_pRoot && m_reload) {
        m_pRoot->removeUnreferencedNodes();
    }
    return true;
}

void XVKPHandler::completeCurrentNode()
{
    HNode *node = m_currentNode;
    m_currentNode = nullptr; // from here on the node is attached or gone
    // A node that completeNode refuses is deleted here and never attached.
    if (!node->completeNode()) {
        if (node->asChassis())
            m_activeChassis = nullptr; // its nodes are dropped up to the next chassis
        delete node;
        return;
    }
    addActiveNode(node);
}

// --- Attaching ---------------------------------------------------------------------------

void XVKPHandler::giveProxySettings(HNode *node)
{
    node->setMainChassis(m_mainChassis);
    node->setIsVxqUsePcProxy(m_usePcProxy);
    node->setPcProxyIp(m_pcProxyIp);
}

void XVKPHandler::addMeteredNode(HNode *node)
{
    // Only these two titles are metered. The contains checks keep a node read again on reload from
    // being listed twice.
    const QString title = node->getTitle();
    if (title != "Analog In" && title != "Amp Output")
        return;
    if (!m_activeChassis) {
        qCWarning(lcXml) << "Metered HNode does not have an active chassis set.";
        return;
    }
    QList<HNode *> *metered = m_activeChassis->getMeteredNodeList();
    if (!metered->contains(node))
        metered->append(node);
    if (!m_meteredNodes.contains(node))
        m_meteredNodes.append(node);
}

void XVKPHandler::addChassis(HNode *node)
{
    // isMain is read now because the new node may be deleted in favour of its twin.
    const bool isMain = node->isMain();
    HNode *kept = node;
    // On reload a chassis already in the tree is updated from the new one, which is then deleted.
    // The twin's room-combining group info is cleared, to be gathered again from the nodes
    // attached to it.
    if (m_reload && m_pRoot) {
        HNode *twin = node->isNodeAlreadyPresent(m_pRoot);
        if (twin && twin->asChassis()) {
            twin->updateFromReload(node);
            delete node;
            kept = twin;
            kept->asChassis()->clearRCGroupInfo();
        }
    }
    if (kept == node) {
        if (!m_pRoot) {
            qCDebug(lcXml) << "Error in XVKPHandler::addActiveNode() - m_pRoot is null.";
            delete node;
            return;
        }
        m_pRoot->addNode(node);
    }
    // The flag keeps the chassis from being removed as unreferenced on reload.
    kept->setFlag(HNode::FlagReferenced);

    HChassis *chassis = kept->asChassis();
    m_activeChassis = chassis;
    if (!m_chassisList.contains(chassis))
        m_chassisList.append(chassis);
    // The main chassis is passed to every chassis read so far. Chassis read later get it through
    // giveProxySettings.
    if (isMain) {
        m_mainChassis = chassis;
        qCDebug(lcXml) << "Main Chassis set: " << chassis->getTitle();
        for (HChassis *each : qAsConst(m_chassisList))
            each->setMainChassis(chassis);
    }
    giveProxySettings(kept);
    // endElement forgets this pointer once the definition closes.
    m_currentNode = kept;
}

void XVKPHandler::addActiveNode(HNode *node)
{
    if (node->asChassis()) {
        addChassis(node);
        return;
    }

    // Groups, parameter sets and room-combining groups go to the main chassis
    // and need no active one; other nodes belong to the chassis read last.
    HNode *parent = node->selectChassis(m_mainChassis, m_activeChassis);
    // Both checks drop the node; they differ only in the message logged.
    if (!m_activeChassis && !parent) {
        qCDebug(lcXml) << "ActiveChassis is null. Deleting parsed node.";
        delete node;
        return;
    }
    if (!parent) {
        qCDebug(lcXml) << "Failed to select chassis to attach node.";
        delete node;
        return;
    }

    HNode *kept = node;
    // On reload a twin under the same parent is moved in the parent's list and updated from the
    // new node, which is then deleted.
    HNode *twin = m_reload ? node->isNodeAlreadyPresent(parent) : nullptr;
    if (twin) {
        parent->reorderNodeList(twin);
        twin->updateFromReload(node);
        delete node;
        kept = twin;
    } else {
        parent->addNode(node);
    }
    kept->setFlag(HNode::FlagReferenced);
    addMeteredNode(kept);
    giveProxySettings(kept);
    // Each attached node, new or twin, is passed to its parent's room-combining group info.
    parent->collectRCGroupInfo(kept);
    m_currentNode = kept;
}
