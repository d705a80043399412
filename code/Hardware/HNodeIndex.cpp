#include "Hardware/HNodeIndex.h"

#include "Hardware/HComposite.h"
#include "Hardware/HNode.h"
#include "Hardware/HRCGroup.h"

#include <algorithm>

namespace {
bool &indexingEnabled()
{
    static bool enabled = true;
    return enabled;
}

int &builds()
{
    static int count = 0;
    return count;
}
} // namespace

HNodeIndex::HNodeIndex(HComposite *top) : m_top(top) {}

void HNodeIndex::setEnabled(bool enabled)
{
    indexingEnabled() = enabled;
}

bool HNodeIndex::isEnabled()
{
    return indexingEnabled();
}

int HNodeIndex::buildCount()
{
    return builds();
}

HNode *HNodeIndex::topOf(HNode *node)
{
    while (node && node->getParent())
        node = node->getParent();
    return node;
}

HNodeIndex *HNodeIndex::of(HNode *node)
{
    if (!indexingEnabled())
        return nullptr;
    auto *top = qobject_cast<HComposite *>(topOf(node));
    if (!top)
        return nullptr;
    if (!top->m_pIndex)
        top->m_pIndex = std::make_unique<HNodeIndex>(top);
    HNodeIndex *index = top->m_pIndex.get();
    if (!index->m_valid)
        index->rebuild();
    return index;
}

void HNodeIndex::nodeAdded(HNode *node)
{
    // A composite that was the top of a tree of its own is one no longer.
    if (auto *composite = qobject_cast<HComposite *>(node))
        composite->m_pIndex.reset();
    auto *top = qobject_cast<HComposite *>(topOf(node));
    if (top && top->m_pIndex && top->m_pIndex->m_valid)
        top->m_pIndex->insert(node);
}

void HNodeIndex::treeChanged(HNode *node)
{
    auto *top = qobject_cast<HComposite *>(topOf(node));
    if (top && top->m_pIndex)
        top->m_pIndex->m_valid = false;
}

void HNodeIndex::labelChanged(HNode *node, const QString &before)
{
    auto *top = qobject_cast<HComposite *>(topOf(node));
    if (!top || !top->m_pIndex || !top->m_pIndex->m_valid)
        return;
    // Only a node the index holds moves; one not yet added is taken with its
    // new label when it is.
    const auto held = top->m_pIndex->m_byLabel.find(before);
    if (held == top->m_pIndex->m_byLabel.end() || !held->removeOne(node))
        return;
    if (held->isEmpty())
        top->m_pIndex->m_byLabel.erase(held);
    top->m_pIndex->m_byLabel[node->getLabel()].append(node);
}

void HNodeIndex::rebuild()
{
    ++builds();
    m_byId.clear();
    m_byLabel.clear();
    const int count = m_top->getCount();
    for (int i = 0; i < count; ++i)
        insert(m_top->getNode(i));
    m_valid = true;
}

void HNodeIndex::insert(HNode *subtree)
{
    if (!subtree)
        return;
    m_byId[subtree->getNodeID()].append(subtree);
    m_byLabel[subtree->getLabel()].append(subtree);
    if (auto *composite = qobject_cast<HComposite *>(subtree)) {
        const int count = composite->getCount();
        for (int i = 0; i < count; ++i)
            insert(composite->getNode(i));
    }
}

// Whether the walk by category stops at the node itself. Plain composites
// (the root among them) only pass the walk on; a chassis and a room-combining
// group answer for themselves first, like every leaf.
bool HNodeIndex::matchesItself(HNode *node, const QString &category)
{
    const bool composite = qobject_cast<HComposite *>(node) != nullptr;
    if (composite && !node->asChassis() && !qobject_cast<HRCGroup *>(node))
        return false;
    return node->getNodeCategory() == category;
}

// A room-combining group asked for its own category answers for itself alone.
bool HNodeIndex::hidesChildren(HNode *node, const QString &category)
{
    return qobject_cast<HRCGroup *>(node) && node->getNodeCategory() == category;
}

bool HNodeIndex::walkReaches(HNode *node, HNode *from, const QString &category)
{
    if (node == from)
        return true;
    for (HNode *above = node->getParent(); above; above = above->getParent()) {
        if (hidesChildren(above, category))
            return false;
        if (above == from)
            return true;
    }
    return false;
}

// The child positions from the start of the walk down to the node: the walk
// meets nodes in the order of these paths (a node before its children).
QList<int> HNodeIndex::walkPath(HNode *node, HNode *from)
{
    QList<int> path;
    for (HNode *child = node; child && child != from; child = child->getParent()) {
        auto *parent = qobject_cast<HComposite *>(child->getParent());
        path.prepend(parent ? int(parent->m_children.indexOf(child)) : -1);
    }
    return path;
}

// Of the nodes the walk from `from` stops at, the one it meets first: in the
// order of their paths, a node before the nodes below it, or after them (a
// room-combining group walked by a field alone).
HNode *HNodeIndex::firstInWalk(const QList<HNode *> &matches, HNode *from, bool aboveAfterBelow)
{
    if (matches.size() <= 1)
        return matches.isEmpty() ? nullptr : matches.first();
    QList<QPair<QList<int>, HNode *>> ordered;
    for (HNode *node : matches)
        ordered.append({walkPath(node, from), node});
    const auto before = [aboveAfterBelow](const QPair<QList<int>, HNode *> &a,
                                          const QPair<QList<int>, HNode *> &b) {
        const qsizetype common = qMin(a.first.size(), b.first.size());
        for (qsizetype i = 0; i < common; ++i) {
            if (a.first.at(i) != b.first.at(i))
                return a.first.at(i) < b.first.at(i);
        }
        return aboveAfterBelow ? a.first.size() > b.first.size() : a.first.size() < b.first.size();
    };
    return std::min_element(ordered.cbegin(), ordered.cend(), before)->second;
}

template <typename Carries>
HNode *HNodeIndex::firstByCategory(const Nodes &nodes, HNode *from, const QString &category, Carries carries)
{
    QList<HNode *> matches;
    for (const QPointer<HNode> &candidate : nodes) {
        HNode *node = candidate.data();
        if (node && carries(node) && matchesItself(node, category) && walkReaches(node, from, category))
            matches.append(node);
    }
    return firstInWalk(matches, from, false);
}

HNode *HNodeIndex::find(HNode *from, const QString &category, int nodeID)
{
    const auto found = m_byId.constFind(nodeID);
    if (found == m_byId.cend())
        return nullptr;
    return firstByCategory(found.value(), from, category,
                           [nodeID](HNode *node) { return node->getNodeID() == nodeID; });
}

HNode *HNodeIndex::findLabelled(HNode *from, const QString &category, const QString &label)
{
    const auto found = m_byLabel.constFind(label);
    if (found == m_byLabel.cend())
        return nullptr;
    return firstByCategory(found.value(), from, category,
                           [&label](HNode *node) { return node->getLabel() == label; });
}

// The walk by a field alone passes through every composite to its children
// and asks every leaf; of the composites, only a room-combining group asks
// itself, after its children.
bool HNodeIndex::matchesItselfByField(HNode *node)
{
    return !qobject_cast<HComposite *>(node) || qobject_cast<HRCGroup *>(node);
}

HNode *HNodeIndex::findLabelled(HNode *from, const QString &label)
{
    const auto found = m_byLabel.constFind(label);
    if (found == m_byLabel.cend())
        return nullptr;
    QList<HNode *> matches;
    for (const QPointer<HNode> &candidate : found.value()) {
        HNode *node = candidate.data();
        if (!node || node == from || node->getLabel() != label || !matchesItselfByField(node))
            continue;
        HNode *above = node->getParent();
        while (above && above != from)
            above = above->getParent();
        if (above)
            matches.append(node);
    }
    return firstInWalk(matches, from, true);
}
