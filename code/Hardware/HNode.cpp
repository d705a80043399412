/*
 * Base node of the hardware tree. It turns the property elements of a design file into fields,
 * with some property names read differently depending on the block title. It walks upward through
 * m_parent to the chassis or the root, and maps a card node to a processor slot from its own title
 * and the chassis title. Its virtual interface gives leaf behaviour, which HComposite overrides to
 * pass calls down. The leaf removal calls delete the node itself and answer true so the parent can
 * drop it. Label and node-ID changes are reported to HNodeIndex.
 */
#include "Hardware/HNode.h"

#include "Hardware/CParameter.h"
#include "Hardware/HLog.h"
#include "Hardware/HNodeIndex.h"
#include "Utilities/USettings.h"

#include <QDebug>
#include <QRegularExpression>
#include <QXmlAttributes>

#include <utility>

// A lasting empty list, returned by reference from getComboColorList.
const QList<QString> HNode::EmptyStringList;

namespace {

// Titles of the room-combining blocks, which read their own set of properties.
const char *const ConferenceRoomRouter = "Conference Room Router";
const char *const GeneralPurposeRoomCombiner = "General Purpose Room Combiner";
const char *const StandardRoomCombiner = "Standard Room Combiner";

// Card slots of the processor models: a channel range of a card kind gives a
// slot; other card kinds are recognised by a word of the node's title.
struct SlotRange
{
    // first and last bound an inclusive channel range.
    int first;
    int last;
    int slot;
};

struct SlotWord
{
    const char *word;
    int slot;
};

// model is matched as a substring of the chassis title. hasInput and hasOutput say whether Input
// and Output titles use the ranges at all, and others pairs a title word with a fixed slot.
struct SlotModel
{
    const char *model;
    bool hasInput;
    QList<SlotRange> input;
    bool hasOutput;
    QList<SlotRange> output;
    QList<SlotWord> others;
};

const QList<SlotModel> &slotModels()
{
    // Searched in order: the first model whose name the chassis title contains decides.
    static const QList<SlotModel> models = {
        {"ZQ-3300",
         true,
         {{1, 4, 3}, {5, 8, 4}, {9, 12, 5}},
         true,
         {{1, 4, 1}, {5, 8, 2}},
         {{"OxLink", 6}, {"Dante", 7}, {"VoIP", 9}, {"USB", 10}, {"PSTN", 11}}},
        {"KOR-310",
         true,
         {{1, 4, 1}, {5, 8, 3}},
         true,
         {{1, 4, 2}, {5, 8, 4}},
         {{"OxLink", 5}, {"KORLink", 5}, {"Dante", 6}}},
        {"KOR-520",
         true,
         {{1, 4, 1}, {5, 8, 3}, {9, 12, 4}},
         true,
         {{1, 4, 2}},
         {{"OxLink", 5}, {"KORLink", 5}, {"Dante", 6}}},
        {"KOR-630",
         true,
         {{1, 4, 1}},
         true,
         {{1, 4, 2}, {5, 8, 3}, {9, 12, 4}},
         {{"OxLink", 5}, {"KORLink", 5}}},
        {"KOR-740",
         true,
         {{1, 4, 1}, {5, 8, 2}, {9, 12, 3}, {13, 16, 4}},
         false,
         {},
         {{"OxLink", 5}, {"KORLink", 5}}},
        {"ZQ-550K",
         true,
         {{1, 4, 3}},
         true,
         {{1, 4, 1}},
         {{"OxLink", 6}, {"Dante", 7}, {"VoIP", 9}, {"USB", 10}, {"PSTN", 11}}},
        {"ZQ-33NC", false, {}, false, {}, {{"Dante", 7}}},
    };
    return models;
}

int slotForRanges(const QList<SlotRange> &ranges, int channel)
{
    for (const SlotRange &range : ranges) {
        if (channel >= range.first && channel <= range.last)
            return range.slot;
    }
    // A channel outside every range comes back unchanged. For example, on a ZQ-3300 inputs 5 to 8
    // give slot 4, while input 14 gives 14.
    return channel;
}

} // namespace

HNode::HNode() = default;

HNode::~HNode()
{
    // Parameters are owned by the node and deleted with it.
    qDeleteAll(m_parameters);
    // The chassis above lists its metered nodes: a node that goes leaves no
    // dangling entry there.
    for (HNode *node = m_parent; node; node = node->m_parent) {
        if (node->getFlag(FlagChassis)) {
            node->m_meteredNodes.removeAll(this);
            break;
        }
    }
}

int HNode::toNumber(const QString &text)
{
    // Base 10; text that is empty or not a whole number gives 0.
    return text.toInt(nullptr, 10);
}

// --- Properties -------------------------------------------------------------------

QString HNode::getAttribute(QString name, const QXmlAttributes &attributes)
{
    // The first attribute whose name matches wins; a missing one gives a null string.
    for (int i = 0; i < attributes.count(); ++i) {
        // Without namespace processing the reader leaves local names empty;
        // the qualified name is then the attribute's name.
        const QString local =
            attributes.localName(i).isEmpty() ? attributes.qName(i) : attributes.localName(i);
        if (local == name)
            return attributes.value(i);
    }
    return QString();
}

void HNode::storeGainLevels(QString name, const QXmlAttributes &attributes)
{
    // Stored as "max,min": for example, max 12 and min -60 give "12,-60".
    m_sliderLimits.insert(name, getAttribute("max", attributes) + "," + getAttribute("min", attributes));
}

void HNode::processProperty(const QXmlAttributes &attributes)
{
    // Fixed names are tested first, and any other name goes to processTitleProperty. actionCount
    // and controlCount test m_title, so they take effect only when the title property came earlier
    // in the element order.
    const QString name = getAttribute("name", attributes);
    const QString value = getAttribute("value", attributes);

    if (name == "title") {
        m_title = value;
    } else if (name == "label") {
        setLabel(value);
    } else if (name == "scriptFile") {
        m_scriptFile = value;
    } else if (name == "module") {
        m_module = toNumber(value);
    } else if (name == "channel") {
        m_channel = toNumber(value);
    } else if (name == "actionCount") {
        if (m_title.startsWith("Virtual GPO") || m_title.startsWith("Logic Output")) {
            m_logicChannelCount = toNumber(value);
            m_multipleChannels = true;
        }
    } else if (name == "controlCount") {
        if (m_title.startsWith("Virtual GPI") || m_title.startsWith("Logic Input")) {
            m_logicChannelCount = toNumber(value);
            m_multipleChannels = true;
        } else if (m_title == "Logic") {
            m_controlCount = toNumber(value);
            m_multipleChannels = true;
        }
    } else if (name == "index") {
        m_index = toNumber(value);
    } else if (name == "nodeID") {
        setNodeID(toNumber(value));
    } else {
        processTitleProperty(name, value, attributes);
    }

    // inputLabel names are not in the fixed list, so they also pass through processTitleProperty
    // before being collected here in document order.
    if (name.startsWith("inputLabel"))
        m_inputLabels.append(value);
}

// The properties whose meaning depends on the kind of block (its title).
void HNode::processTitleProperty(const QString &name, const QString &value, const QXmlAttributes &attributes)
{
    // AMM blocks read only channelCount; every other name is dropped.
    if (m_title.left(3) == "AMM") {
        if (name == "channelCount") {
            m_mixerChannelCount = toNumber(value);
            m_multipleChannels = true;
        }
        return;
    }

    const bool isRouter = m_title == ConferenceRoomRouter;
    // Room-combining blocks return here, so the generic level handling below never applies to
    // them. Only the router also reads its input counts, its combine mode and its extra gain
    // levels.
    if (isRouter || m_title == GeneralPurposeRoomCombiner || m_title == StandardRoomCombiner) {
        if (name == "roomNumber") {
            m_roomNumber = toNumber(value);
        } else if (name == "rcGroupNumber") {
            m_rcGroupNumber = toNumber(value);
        } else if (name == "bgmLevel" || name == "inputLevel" || name == "level") {
            storeGainLevels(name, attributes);
        } else if (isRouter) {
            if (name == "teleconInputs") {
                m_phoneCount = toNumber(value);
            } else if (name == "micInputs") {
                m_micCount = toNumber(value);
            } else if (name == "roomCombine") {
                m_roomCombine = value;
            } else if (name == "masterVolume" || name == "micMixLevel" || name == "programMixLevel" ||
                       name == "preAecMicsLevel" || name == "programLevel" || name == "teleconLevel1") {
                storeGainLevels(name, attributes);
            }
        }
        return;
    }

    // For other blocks, a plain level sets the node's own range instead of a slider-limit entry.
    if (name == "level") {
        m_maxValue = getAttribute("max", attributes);
        m_minValue = getAttribute("min", attributes);
    } else if (name == "low" || name == "mid" || name == "high") {
        storeGainLevels(name, attributes);
    } else if (m_title.startsWith("USB") && name.startsWith("level")) {
        m_maxValue = getAttribute("max", attributes);
        m_minValue = getAttribute("min", attributes);
    } else if (m_title == "USB In" && name.startsWith("outName")) {
        m_portLabels.append(value);
    } else if (m_title == "USB Out" && name.startsWith("label") && name.size() == 6) {
        m_portLabels.append(value);
    }
}

QString HNode::getLabelName(int index) const
{
    return index >= 0 && index < m_inputLabels.size() ? m_inputLabels.at(index) : QString();
}

QString HNode::getPortLabel(int index) const
{
    return index >= 0 && index < m_portLabels.size() ? m_portLabels.at(index) : QStringLiteral("noPortLabel");
}

int HNode::getSlotIndex() const
{
    // A node without a parent has no slot: -1.
    if (!m_parent)
        return -1;

    int channel = -1;
    static const QRegularExpression singleSpace(QStringLiteral("\\s"));
    const QStringList parts = m_title.split(singleSpace);
    // The second word of the title is the channel: for example, Input 6 gives 6. A one-word title
    // leaves -1, and a second word that is not a number gives 0. Splitting on single blanks means
    // a double blank yields an empty second word.
    if (parts.size() >= 2)
        channel = toNumber(parts.at(1));

    const QString chassisTitle = m_parent->getTitle();
    // For example, under a chassis titled ZQ-3300, Input 6 gives slot 4 and a Dante title gives
    // slot 7. A matching model with no matching rule returns the channel.
    for (const SlotModel &model : slotModels()) {
        if (!chassisTitle.contains(QLatin1String(model.model)))
            continue;
        if (model.hasInput && m_title.contains("Input"))
            return slotForRanges(model.input, channel);
        if (model.hasOutput && m_title.contains("Output"))
            return slotForRanges(model.output, channel);
        for (const SlotWord &word : model.others) {
            if (m_title.contains(QLatin1String(word.word)))
                return word.slot;
        }
        return channel;
    }

    // The amplifier families number their channels by port.
    if (chassisTitle.contains("DV") || chassisTitle.contains("VT") || chassisTitle.contains("VXQ")) {
        int slot = 0;
        if (m_title.contains("Analog In") || m_title.contains("Digital In"))
            slot = 1;
        else if (m_title.contains("Output") || chassisTitle.contains("Out"))
            slot = 2;
        if (slot != 0) {
            // For example, m_portIndex 3 on an Analog In node gives channel 4 and slot 1. A
            // channel outside 1 to 8 falls through and is returned as it is.
            if (m_portIndex >= 0)
                channel = m_portIndex + 1;
            if (channel >= 1 && channel <= 8)
                return slot;
        }
    }
    return channel;
}

QString HNode::getField(const QString &name)
{
    if (name == "category")
        return getNodeCategory();
    if (name == "id")
        return m_id;
    if (name == "label")
        return m_label;
    if (name == "title")
        return m_title;
    if (name == "typenum")
        return m_typeNum;
    return QString();
}

QString HNode::getPcProxyIp() const
{
    // The stored setting wins; m_pcProxyIp is only the fallback when none is stored.
    const QString value =
        USettings::value(USettings::Store::Fullscreen, USettings::KeyVxqIp, m_pcProxyIp).toString();
    qCDebug(lcHardware) << "Getting Pc Proxy value: " << value;
    return value;
}

// --- Walks upwards ------------------------------------------------------------------

HChassis *HNode::getChassisObj()
{
    // The walk starts at this node itself; on failure, the warning names the topmost node reached.
    HNode *node = this;
    while (true) {
        if (HChassis *chassis = node->asChassis())
            return chassis;
        if (!node->m_parent)
            break;
        node = node->m_parent;
    }
    qCWarning(lcHardware) << "No chassis found in a parent search from " << node->m_label;
    return nullptr;
}

HNode *HNode::getChassisNode()
{
    HNode *node = this;
    while (true) {
        if (node->asChassis())
            return node;
        if (!node->m_parent)
            break;
        node = node->m_parent;
    }
    qCWarning(lcHardware) << "No chassis node found in a parent search from " << node->m_label;
    return nullptr;
}

QString HNode::getChassis() const
{
    for (const HNode *node = this; node; node = node->m_parent) {
        if (node->isChassis())
            return node->m_label;
    }
    return QStringLiteral("???");
}

QString HNode::getChassisNodeIDString() const
{
    for (const HNode *node = this; node; node = node->m_parent) {
        if (node->isChassis()) {
            // For example, node ID 7 gives "Chassis|||7"; an ID of 0 or less falls back to the
            // chassis label.
            if (node->m_nodeID >= 1)
                return QString("%1|||%2").arg("Chassis").arg(node->m_nodeID);
            return node->m_label;
        }
    }
    return QStringLiteral("???");
}

HNode *HNode::getNodeType(int flags)
{
    // This node itself is tested first.
    for (HNode *node = this; node; node = node->m_parent) {
        if (node->getFlag(flags))
            return node;
    }
    return nullptr;
}

HNode *HNode::getRoot()
{
    HNode *node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node;
}

// --- Parameters and phone names ---------------------------------------------------------

CParameter *HNode::findParameter(const QString &text) const
{
    // Null entries are skipped, and the first exact text match wins.
    for (CParameter *parameter : m_parameters) {
        if (parameter && parameter->getText() == text)
            return parameter;
    }
    return nullptr;
}

QString HNode::getTranslatedName(QString name) const
{
    return m_translatedNames.value(name);
}

QString HNode::getReverseTranslatedName(QString name) const
{
    return m_reverseTranslatedNames.value(name);
}

bool HNode::replacePhoneName(QString &text, bool reverse)
{
    // Forward: the first Phone1 to Phone8 in the text is swapped for its translated name; for
    // example, with Phone3 mapped to Lobby, Phone3 Level becomes Lobby Level. Reverse: the text
    // before the last blank is looked up in the reverse map, which turns Lobby Level back into
    // Phone3 Level. The text is changed only when true is returned.
    const QMap<QString, QString> &names = reverse ? m_reverseTranslatedNames : m_translatedNames;
    if (names.isEmpty())
        return false; // nothing to translate to

    QString pattern = QStringLiteral("Phone[1-8]");
    if (reverse) {
        // The display name is the text before its last blank; it is matched
        // as plain text, never as a pattern of its own.
        const int lastBlank = text.lastIndexOf(' ');
        // When the first blank is at position 0, or there is no blank at all, the whole text
        // becomes the pattern.
        pattern = QRegularExpression::escape(lastBlank > 0 ? text.left(lastBlank) : text);
    }
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    if (!match.hasMatch())
        return false;
    const QString replacement =
        reverse ? getReverseTranslatedName(match.captured(0)) : getTranslatedName(match.captured(0));
    if (replacement.isEmpty())
        return false;
    text.replace(match.capturedStart(0), match.capturedLength(0), replacement);
    return true;
}

void HNode::replacePhoneNames()
{
    for (CParameter *parameter : qAsConst(m_parameters)) {
        QString text = parameter->getText();
        // Only a successful forward translation is written back to the parameter.
        if (replacePhoneName(text, false))
            parameter->setText(text);
    }
}

int HNode::extractChannelIndex(QString text) const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    bool ok = false;
    // For example, Input 3 gives 2. One word, or a second word that is not a number, gives -1 with
    // a warning; Input 0 also gives -1, but without one.
    const int channel = words.size() >= 2 ? words.at(1).toInt(&ok, 10) : 0;
    if (!ok) {
        qCWarning(lcHardware) << "Failed to convert string attribute to channel number. "
                                 "Original value: "
                              << text;
        return -1;
    }
    return channel - 1;
}

// --- Virtual node interface: leaf behaviour ------------------------------------------------

bool HNode::processAssignment(const QXmlAttributes &, bool reload)
{
    return reload;
}

void HNode::processAttributes(QString &, const QString &) {}

void HNode::terminateAttributes(const QString &) {}

bool HNode::completeNode()
{
    // A node takes its parent's protocol when completed; a root keeps its own.
    if (m_parent)
        m_protocol = m_parent->getProtocol();
    return true;
}

bool HNode::write(XmlWriter *, QList<QString> &)
{
    return true;
}

void HNode::updateFromReload(HNode *) {}

HNode *HNode::findNode(QString category)
{
    return getNodeCategory() == category ? this : nullptr;
}

HNode *HNode::findNode(int nodeID)
{
    return m_nodeID == nodeID ? this : nullptr;
}

HNode *HNode::findNode(const QString &category, int nodeID)
{
    // The id first: it is cheap, and rules out nearly every node.
    return m_nodeID == nodeID && getNodeCategory() == category ? this : nullptr;
}

void HNode::setLabel(QString label)
{
    // An equal label changes nothing and the index is not told; otherwise, the index receives the
    // previous label.
    if (m_label == label)
        return;
    const QString before = std::exchange(m_label, std::move(label));
    HNodeIndex::labelChanged(this, before);
}

void HNode::setNodeID(int nodeID)
{
    // An unchanged ID does not disturb the index; any real change marks the whole tree as changed.
    if (m_nodeID == nodeID)
        return;
    m_nodeID = nodeID;
    HNodeIndex::treeChanged(this);
}

HNode *HNode::findNode(const QString &field, const QString &value)
{
    return getField(field) == value ? this : nullptr;
}

HNode *HNode::findNode(const QString &category, const QString &field, const QString &value)
{
    return getNodeCategory() == category && getField(field) == value ? this : nullptr;
}

bool HNode::remove(HNode *)
{
    return false;
}

bool HNode::removeEmptyNodes()
{
    // A node that is in the panel or not empty stays. Otherwise it deletes itself, and true tells
    // the caller to drop its pointer without touching it again.
    if (getInPanel() || !getEmpty())
        return false;
    delete this;
    return true;
}

void HNode::releaseInPanel()
{
    if (getInPanel())
        setInPanel(false);
}

bool HNode::removeInPanel(bool inPanel)
{
    // The root is never deleted.
    if (!m_parent || getInPanel() != inPanel)
        return false;
    delete this;
    return true;
}

void HNode::setInPanel(bool inPanel)
{
    // No effect on the root. Setting the flag also flags the parent with FlagConnection; clearing
    // it leaves the parent's flag alone.
    if (!m_parent)
        return;
    if (inPanel) {
        setFlag(FlagInPanel);
        m_parent->setFlag(FlagConnection);
    } else {
        clrFlag(FlagInPanel);
    }
}

bool HNode::getInPanel()
{
    return getFlag(FlagInPanel);
}

void HNode::markAllNodesUnreferenced(bool)
{
    // A leaf has nothing below it, so keepSelf does not apply.
    clrFlag(FlagReferenced);
}

bool HNode::getNodeList(QString category, QList<HNode *> *list)
{
    // Appends without clearing, so a composite can collect its children's hits into one list.
    if (!list || getNodeCategory() != category)
        return false;
    list->append(this);
    return true;
}

bool HNode::getNodeListForHealthDashBoard(QList<HNode *> *)
{
    return false;
}

void HNode::sortNodeList(QList<HNode *> *) {}

bool HNode::getExpandedNodeList(QString category, QList<HNode *> *list)
{
    // The qualified call skips virtual dispatch, so a subclass's getNodeList override is not used
    // here.
    return HNode::getNodeList(category, list);
}

void HNode::connect(MPanelHost *) {}

void HNode::resetConnectionFlag()
{
    clrFlag(FlagConnection);
}

bool HNode::clear()
{
    // A node with FlagKeep survives; any other node deletes itself and answers true.
    if (getFlag(FlagKeep))
        return false;
    delete this;
    return true;
}

void HNode::trace() {}

bool HNode::getOnline()
{
    return false;
}

void HNode::adjustFilter(QString &) {}

bool HNode::qualifyLoad(const QString &, MPanelHost *)
{
    return true;
}

void HNode::addNode(HNode *node)
{
    // A leaf only logs: the node is not stored or given a parent, and it stays with the caller.
    qCDebug(lcHardware) << "Adding node: " << (node ? node->getLabel() : QString());
}

void HNode::reorderNodeList(HNode *) {}

HNode *HNode::getNode(int)
{
    return nullptr;
}

void HNode::collectRCGroupInfo(HNode *) {}

void HNode::consolidateRCGroupInfo(HChassis *, QString) {}

void HNode::setUpRCGroupInfo(HRCGroupInfo &) {}

void HNode::setRCGroupName(int, QString) {}

bool HNode::addRCRooms(HNodeFactory *, bool reload)
{
    return reload;
}

void HNode::processRoomControlClick() {}

QString HNode::getRoomColor(int)
{
    return QStringLiteral("black");
}

int HNode::getSelectedComboIndex()
{
    return 0;
}

void HNode::setSelectedComboIndex(int) {}

const QList<QString> &HNode::getComboColorList()
{
    return EmptyStringList;
}

void HNode::getCombinedRooms(int, QList<QString> &) {}

bool HNode::isQueryActive()
{
    return false;
}

QString HNode::getQueryMessage()
{
    return QString();
}

void HNode::setQueryResponse(const QString &) {}

QString HNode::getQueryResponse()
{
    return QString();
}

void HNode::setProtocol(PProtocol *protocol)
{
    m_protocol = protocol;
}

HNode *HNode::selectChassis(HNode *, HNode *activeChassis)
{
    // The default takes the active chassis; HGroup overrides this to take the main one.
    return activeChassis;
}

QString HNode::getChannelLabel(int)
{
    return QString();
}

int HNode::getCardPin(int)
{
    return -1;
}

QString HNode::getPath(const QString &control)
{
    // Blanks are removed from the title: for example, title Matrix Mixer with type 2 gives
    // :/data/<platform>/MatrixMixer_2.xml.
    QString title = m_title;
    title.remove(' ');
    const QString path = ":/data/" + getPlatform() + "/" + title + "_" + m_typeNum + ".xml";
    qCDebug(lcHardware) << "HNode::getPath returning " << path << ", control = " << control;
    return path;
}

QString HNode::getPlatform()
{
    // Asked up the parent chain; a root that does not override this answers with a null string.
    return m_parent ? m_parent->getPlatform() : QString();
}

HNode *HNode::isNodeAlreadyPresent(HNode *chassis)
{
    // A match needs node ID, title, type number and index all equal. The first match in the
    // chassis's expanded list for this node's category wins, and an empty list gives null.
    if (!chassis)
        return nullptr;
    QList<HNode *> candidates;
    if (!chassis->getExpandedNodeList(getNodeCategory(), &candidates))
        return nullptr;
    for (HNode *candidate : qAsConst(candidates)) {
        if (candidate && candidate->m_nodeID == m_nodeID && candidate->m_title == m_title &&
            candidate->m_typeNum == m_typeNum && candidate->m_index == m_index)
            return candidate;
    }
    return nullptr;
}

QString HNode::getNodeCategory()
{
    return QString();
}

void HNode::setParent(HNode *parent)
{
    m_parent = parent;
}

bool HNode::getItemandIndexLists(QList<QString> &, QList<int> &)
{
    return false;
}

bool HNode::getBGMSourceList(QList<QString> &)
{
    return false;
}

int HNode::getChannelCount()
{
    return 0;
}

int HNode::getChannelIndex(QString)
{
    return -1;
}

HChassis *HNode::asChassis()
{
    // The upward chassis walks stop only at nodes whose override returns non-null.
    return nullptr;
}

bool HNode::isHexar() const
{
    return false;
}
