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

qint64 &entriesLooked()
{
    static qint64 count = 0;
    return count;
}
} // namespace

struct HNodeIndex::Query
{
    // By node id, or by label.
    bool byId = false;
    int nodeID = 0;
    const QString *label = nullptr;
    // The category asked for; null when the walk is by the label alone.
    const QString *category = nullptr;

    bool carries(HNode *node) const
    {
        return byId ? node->getNodeID() == nodeID : node->getLabel() == *label;
    }
    const Entries *entriesOf(const Level &level) const
    {
        if (byId) {
            const auto found = level.byId.constFind(nodeID);
            return found == level.byId.cend() ? nullptr : &found.value();
        }
        const auto found = level.byLabel.constFind(*label);
        return found == level.byLabel.cend() ? nullptr : &found.value();
    }
};

HNodeIndex::HNodeIndex(HComposite *top) : m_top(top) {}

HNodeIndex::~HNodeIndex() = default;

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

qint64 HNodeIndex::entriesLookedAt()
{
    return entriesLooked();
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
    if (!top || !top->m_pIndex || !top->m_pIndex->m_valid)
        return;
    HNodeIndex *index = top->m_pIndex.get();
    // Nodes are added at the end of their composite; anything else is
    // taken by building the index again.
    auto *parent = qobject_cast<HComposite *>(node->getParent());
    const auto level = parent ? index->m_levels.find(parent) : index->m_levels.end();
    if (level == index->m_levels.end() || parent->m_children.isEmpty() || parent->m_children.last() != node) {
        index->m_valid = false;
        return;
    }
    index->insert(node, int(parent->m_children.size()) - 1, level->second);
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
    if (top && top->m_pIndex && top->m_pIndex->m_valid)
        top->m_pIndex->relabel(node, before);
}

void HNodeIndex::rebuild()
{
    ++builds();
    m_levels.clear();
    Level &top = m_levels[m_top];
    top.composite = m_top;
    const int count = m_top->getCount();
    for (int i = 0; i < count; ++i)
        insert(m_top->getNode(i), i, top);
    m_valid = true;
}

void HNodeIndex::insert(HNode *node, int position, Level &parent)
{
    if (!node)
        return;
    const int nodeID = node->getNodeID();
    if (add(parent.byId[nodeID], position, node))
        holdId(parent, nodeID);
    const QString label = node->getLabel();
    if (add(parent.byLabel[label], position, node))
        holdLabel(parent, label);
    if (auto *composite = qobject_cast<HComposite *>(node)) {
        // Levels keep their place in the map as it grows.
        Level &level = m_levels[node];
        level.composite = node;
        level.position = position;
        level.above = &parent;
        const int count = composite->getCount();
        for (int i = 0; i < count; ++i)
            insert(composite->getNode(i), i, level);
    }
}

bool HNodeIndex::add(Entries &entries, int position, HNode *node)
{
    // Children are mostly added in order.
    if (entries.isEmpty() || entries.last().position < position) {
        entries.append({position, node});
        return true;
    }
    const auto at = std::lower_bound(entries.begin(), entries.end(), position,
                                     [](const Entry &entry, int p) { return entry.position < p; });
    if (at != entries.end() && at->position == position && at->node == node)
        return false;
    entries.insert(at, {position, node});
    return true;
}

void HNodeIndex::holdId(Level &level, int nodeID)
{
    for (Level *held = &level; held->above; held = held->above) {
        if (!add(held->above->byId[nodeID], held->position, held->composite))
            return; // the composites above hold it already
    }
}

void HNodeIndex::holdLabel(Level &level, const QString &label)
{
    for (Level *held = &level; held->above; held = held->above) {
        if (!add(held->above->byLabel[label], held->position, held->composite))
            return;
    }
}

void HNodeIndex::relabel(HNode *node, const QString &before)
{
    const auto level = m_levels.find(node->getParent());
    if (level == m_levels.end())
        return;
    QHash<QString, Entries> &byLabel = level->second.byLabel;
    int position = -1;
    if (qobject_cast<HComposite *>(node)) {
        // A composite stays under its old label, as it may hold nodes of it.
        const auto own = m_levels.find(node);
        if (own == m_levels.end())
            return;
        position = own->second.position;
    } else {
        // Only a node the index holds moves; one not yet added is taken
        // with its new label when it is.
        const auto held = byLabel.find(before);
        if (held == byLabel.end())
            return;
        Entries &entries = held.value();
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [node](const Entry &each) { return each.node == node; });
        if (entry == entries.end())
            return;
        position = entry->position;
        entries.erase(entry);
        if (entries.isEmpty())
            byLabel.erase(held);
    }
    const QString label = node->getLabel();
    if (add(byLabel[label], position, node))
        holdLabel(level->second, label);
}

// The walk below `from`, through the entries of the nodes it would meet that
// carry or hold what is asked, in walk order.
HNode *HNodeIndex::search(HNode *from, const Query &query)
{
    const auto level = m_levels.find(from);
    if (level == m_levels.end())
        return nullptr;
    const Entries *entries = query.entriesOf(level->second);
    if (!entries)
        return nullptr;
    for (const Entry &entry : *entries) {
        ++entriesLooked();
        HNode *node = entry.node.data();
        if (!node)
            continue;
        const bool composite = qobject_cast<HComposite *>(node) != nullptr;
        const bool roomGroup = composite && qobject_cast<HRCGroup *>(node);
        if (query.category) {
            // Plain composites (the root among them) only pass the walk on.
            const bool answersItself = !composite || roomGroup || node->asChassis();
            const bool ofCategory = answersItself && node->getNodeCategory() == *query.category;
            if (ofCategory && query.carries(node))
                return node;
            // A room-combining group asked for its own category answers for
            // itself alone.
            if (!composite || (roomGroup && ofCategory))
                continue;
        } else if (!composite) {
            if (query.carries(node))
                return node;
            continue;
        }
        if (HNode *found = search(node, query))
            return found;
        // By the label alone, a room-combining group answers after its
        // children.
        if (!query.category && roomGroup && query.carries(node))
            return node;
    }
    return nullptr;
}

HNode *HNodeIndex::find(HNode *from, const QString &category, int nodeID)
{
    Query query;
    query.byId = true;
    query.nodeID = nodeID;
    query.category = &category;
    return search(from, query);
}

HNode *HNodeIndex::findLabelled(HNode *from, const QString &category, const QString &label)
{
    Query query;
    query.label = &label;
    query.category = &category;
    return search(from, query);
}

HNode *HNodeIndex::findLabelled(HNode *from, const QString &label)
{
    Query query;
    query.label = &label;
    return search(from, query);
}
