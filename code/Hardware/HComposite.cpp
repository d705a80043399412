/*
 * Holds a node's children as an owned, ordered list and passes each tree-wide call of the node
 * interface down to them in list order, so a call on the root covers the whole tree. Lookups go
 * through the tree's HNodeIndex when one is found, and otherwise walk depth first and return the
 * first hit. The pruning calls (removeEmptyNodes, removeInPanel, clear) rely on a child deleting
 * itself when it answers true, and they tell the index the tree changed before they start.
 * loadModel reads a design file and hands its XML to a handler rooted at this composite.
 */
#include "Hardware/HComposite.h"

#include "Hardware/HLog.h"
#include "Xml/XVKPHandler.h"
#include "Xml/XmlParser.h"

#include <QDebug>
#include <QFile>

#include <utility>

HComposite::HComposite() = default;

HComposite::~HComposite()
{
    // The index is dropped before any child is deleted, and the list is emptied before the
    // deletes, so this composite no longer holds the children while they are destroyed.
    m_pIndex.reset();
    // Children go in list order; a child composite takes its own subtree.
    const QList<HNode *> children = std::exchange(m_children, {});
    for (HNode *child : children)
        delete child;
}

// The children's results are not checked, so the answer is always true.
bool HComposite::write(XmlWriter *writer, QList<QString> &writtenAddresses)
{
    for (HNode *child : qAsConst(m_children))
        child->write(writer, writtenAddresses);
    return true;
}

// Depth first in list order: the first child subtree that answers wins, and later matches are
// never reached.
HNode *HComposite::findNode(QString category)
{
    for (HNode *child : qAsConst(m_children)) {
        if (HNode *found = child->findNode(category))
            return found;
    }
    return nullptr;
}

HNode *HComposite::findNode(int nodeID)
{
    for (HNode *child : qAsConst(m_children)) {
        if (HNode *found = child->findNode(nodeID))
            return found;
    }
    return nullptr;
}

// Every control of a panel looks its node up this way: through the tree's
// index, which answers what the walk below would.
HNode *HComposite::findNode(const QString &category, int nodeID)
{
    if (HNodeIndex *index = HNodeIndex::of(this))
        return index->find(this, category, nodeID);
    // Without an index, a depth-first walk in list order gives the same answer.
    return walkFindNode(category, nodeID);
}

HNode *HComposite::walkFindNode(const QString &category, int nodeID)
{
    for (HNode *child : qAsConst(m_children)) {
        if (HNode *found = child->findNode(category, nodeID))
            return found;
    }
    return nullptr;
}

// The panel reader looks blocks and devices up by label, one lookup for
// every block it binds: through the index too.
HNode *HComposite::findNode(const QString &field, const QString &value)
{
    // Only the label field is indexed; any other field, or a tree without an index, is walked
    // child by child.
    if (field == QLatin1String("label")) {
        if (HNodeIndex *index = HNodeIndex::of(this))
            return index->findLabelled(this, value);
    }
    for (HNode *child : qAsConst(m_children)) {
        if (HNode *found = child->findNode(field, value))
            return found;
    }
    return nullptr;
}

HNode *HComposite::findNode(const QString &category, const QString &field, const QString &value)
{
    if (field == QLatin1String("label")) {
        if (HNodeIndex *index = HNodeIndex::of(this))
            return index->findLabelled(this, category, value);
    }
    for (HNode *child : qAsConst(m_children)) {
        if (HNode *found = child->findNode(category, field, value))
            return found;
    }
    return nullptr;
}

bool HComposite::remove(HNode *node)
{
    // Only the first occurrence among the direct children is taken out, and the node is not
    // deleted. The index hears of it only when something was removed.
    const bool removed = m_children.removeOne(node);
    if (removed)
        HNodeIndex::treeChanged(this);
    return removed;
}

// A chassis listed on the device status dashboard stays even without children.
bool HComposite::isKeptForDashboard(HNode *child)
{
    if (!child->isChassis() || !qobject_cast<HComposite *>(child))
        return false;
    // This is a scratch list: all that counts is whether the child's subtree lists anything.
    QList<HNode *> listed;
    return child->getNodeListForHealthDashBoard(&listed);
}

bool HComposite::removeEmptyNodes()
{
    // The index is told first because the loop below can delete nodes.
    HNodeIndex::treeChanged(this);
    for (int i = 0; i < m_children.size(); ++i) {
        HNode *child = m_children.at(i);
        // Both values are read before the call, because the call may delete the child. A leaf is
        // never kept, so a leaf that deleted itself always leaves the list. The i-- makes the next
        // child, which is now at the same place, the next one checked.
        const bool kept = isKeptForDashboard(child);
        const bool isComposite = qobject_cast<HComposite *>(child) != nullptr;
        if (child->removeEmptyNodes() && !kept) {
            m_children.removeAt(i--);
            // A leaf that answers true has deleted itself; an emptied
            // composite only reports it, so it is deleted here.
            if (isComposite)
                delete child;
        }
    }
    // True when nothing is left, which tells the parent to delete this composite.
    return m_children.isEmpty();
}

void HComposite::releaseInPanel()
{
    for (HNode *child : qAsConst(m_children))
        child->releaseInPanel();
    HNode::releaseInPanel();
}

bool HComposite::removeInPanel(bool inPanel)
{
    HNodeIndex::treeChanged(this);
    for (int i = 0; i < m_children.size(); ++i) {
        if (m_children.at(i)->removeInPanel(inPanel))
            m_children.removeAt(i--);
    }
    // The root never deletes itself. Any other composite goes when getInPanel (true if any
    // remaining child is in the panel) equals inPanel. For example, removeInPanel(false) with no
    // child left in the panel deletes it, and the true it returns tells the parent to drop the
    // pointer.
    if (!m_parent || getInPanel() != inPanel)
        return false;
    delete this;
    return true;
}

bool HComposite::getInPanel()
{
    // The composite's own in-panel flag is not consulted: it counts as in the panel only through a
    // child.
    for (HNode *child : qAsConst(m_children)) {
        if (child->getInPanel())
            return true;
    }
    return false;
}

void HComposite::markAllNodesUnreferenced(bool keepSelf)
{
    // Only the top of the call may keep its own flag; every descendant is cleared.
    if (!keepSelf)
        clrFlag(FlagReferenced);
    for (HNode *child : qAsConst(m_children))
        child->markAllNodesUnreferenced(false);
}

bool HComposite::getNodeList(QString category, QList<HNode *> *list)
{
    if (!list)
        return false;
    // The list is cleared first, so it holds only this call's results; the answer is true when any
    // were found.
    list->clear();
    for (HNode *child : qAsConst(m_children))
        child->getNodeList(category, list);
    return !list->isEmpty();
}

bool HComposite::getNodeListForHealthDashBoard(QList<HNode *> *list)
{
    if (!list)
        return false;
    list->clear();
    for (HNode *child : qAsConst(m_children))
        child->getNodeListForHealthDashBoard(list);
    return !list->isEmpty();
}

void HComposite::sortNodeList(QList<HNode *> *list)
{
    if (!list)
        return;
    // Insertion sort: an entry moves left only past strictly greater keys.
    for (int i = 1; i < list->size(); ++i) {
        HNode *entry = list->at(i);
        int j = i;
        // Sorts ascending by list order, and equal keys keep their relative order. For example,
        // orders 3, 1, 3, 2 give 1, 2, 3, 3, with the two 3s unswapped.
        while (j > 0 && list->at(j - 1)->getListOrder() > entry->getListOrder()) {
            (*list)[j] = list->at(j - 1);
            --j;
        }
        (*list)[j] = entry;
    }
}

bool HComposite::getExpandedNodeList(QString category, QList<HNode *> *list)
{
    if (!list)
        return false;
    list->clear();
    for (HNode *child : qAsConst(m_children))
        child->getExpandedNodeList(category, list);
    return !list->isEmpty();
}

void HComposite::connect(MPanelHost *model)
{
    for (HNode *child : qAsConst(m_children))
        child->connect(model);
}

void HComposite::resetConnectionFlag()
{
    for (HNode *child : qAsConst(m_children))
        child->resetConnectionFlag();
}

bool HComposite::clear()
{
    HNodeIndex::treeChanged(this);
    for (int i = 0; i < m_children.size(); ++i) {
        if (m_children.at(i)->clear())
            m_children.removeAt(i--);
    }
    // The root survives and answers false. Any other composite then follows the leaf rule: unless
    // it has FlagKeep, it is deleted together with every child still under it.
    if (!m_parent)
        return false;
    return HNode::clear();
}

void HComposite::trace()
{
    for (HNode *child : qAsConst(m_children))
        child->trace();
}

void HComposite::addNode(HNode *node)
{
    if (!node)
        return;
    // The child takes this composite's protocol, and the index learns of it only after it is in
    // the list.
    node->setParent(this);
    node->setProtocol(m_protocol);
    m_children.append(node);
    HNodeIndex::nodeAdded(node);
}

void HComposite::reorderNodeList(HNode *node)
{
    const int index = m_children.indexOf(node);
    // Moves the node to the end: for example, A, B, C with B given becomes A, C, B. A node that is
    // absent or already last leaves both the list and the index untouched.
    if (index >= 0 && index != m_children.size() - 1) {
        m_children.move(index, m_children.size() - 1);
        HNodeIndex::treeChanged(this);
    }
}

HNode *HComposite::getNode(int index)
{
    return index >= 0 && index < m_children.size() ? m_children.at(index) : nullptr;
}

void HComposite::consolidateRCGroupInfo(HChassis *chassis, QString groupID)
{
    for (HNode *child : qAsConst(m_children)) {
        // The given chassis itself is skipped; with a null chassis every child is visited.
        if (chassis && child->asChassis() == chassis)
            continue;
        child->consolidateRCGroupInfo(chassis, groupID);
    }
}

void HComposite::setProtocol(PProtocol *protocol)
{
    // Only the children get the protocol; this composite's own m_protocol is left as it is.
    for (HNode *child : qAsConst(m_children))
        child->setProtocol(protocol);
}

QString HComposite::getNodeCategory()
{
    return QStringLiteral("Composite");
}

void HComposite::removeUnreferencedNodes() {}

bool HComposite::loadModel(const QString &path, MProject *project, bool reload)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcHardware).noquote() << "Cannot open design file" << path << ":" << file.errorString();
        return false;
    }
    // Refused unread when too large; otherwise read once, in binary: the XML
    // input decodes the declared encoding.
    if (file.size() > XmlParser::MaxDesignFileBytes)
        return XmlParser::parseDevice(&file, nullptr, path, XmlParser::MaxDesignFileBytes);
    const QByteArray data = file.readAll();
    file.close();

    // The handler is fully set up (reload mode, raw bytes, root and project) before parseData
    // runs.
    XVKPHandler handler;
    handler.setReloadActive(reload);
    handler.setRawData(data);
    handler.setRoot(this);
    handler.setProject(project);
    return XmlParser::parseData(data, &handler, path, XmlParser::MaxDesignFileBytes);
}
