#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVarLengthArray>

#include <unordered_map>

class HComposite;
class HNode;

// The nodes of one hardware tree by node id and by label, so that finding a
// node by category and id, or by label, costs no more than the walk that
// answers the same question, and far less where the tree is large: each
// composite keeps, for every id and label, its children that carry it or
// hold a node that does, in child order. A lookup goes down those lists in
// walk order and stops at the first node the walk would stop at; every
// entry it looks at stands for a node the walk meets before its answer. The
// tree's top composite owns the index; it is built on first use, extended
// as nodes are added or relabelled, and rebuilt after a node is removed,
// renumbered or moved. Its answer is always the walk's, repeated ids and
// labels included.
class HNodeIndex
{
public:
    explicit HNodeIndex(HComposite *top);
    ~HNodeIndex();

    // What from->findNode(category, nodeID) answers by walking.
    HNode *find(HNode *from, const QString &category, int nodeID);
    // What from->findNode(category, "label", label) answers by walking.
    HNode *findLabelled(HNode *from, const QString &category, const QString &label);
    // What from->findNode("label", label) answers by walking (a composite
    // looks among the nodes below it only).
    HNode *findLabelled(HNode *from, const QString &label);

    // The index of the tree the node belongs to, built and current; null
    // while indexing is switched off or the top of the tree is no composite.
    static HNodeIndex *of(HNode *node);
    // Keeps the tree's index right: a node (with its subtree) was added at
    // the end of a composite of the tree; something was removed, renumbered
    // or moved.
    static void nodeAdded(HNode *node);
    static void treeChanged(HNode *node);
    // The node's label was `before`.
    static void labelChanged(HNode *node, const QString &before);

    // Lookups walk the tree while off (for comparisons and measurements).
    static void setEnabled(bool enabled);
    static bool isEnabled();

    // How often an index was built from scratch, and how many entries the
    // lookups have looked at (seams for tests).
    static int buildCount();
    static qint64 entriesLookedAt();

private:
    // A child of a composite at its position in the child list.
    struct Entry
    {
        int position = 0;
        QPointer<HNode> node;
    };
    // Most ids and labels are carried by one child: kept without an allocation.
    using Entries = QVarLengthArray<Entry, 1>;
    // One composite's children by the ids and labels they carry or hold.
    struct Level
    {
        HNode *composite = nullptr;
        int position = -1;      // of the composite in its parent
        Level *above = nullptr; // the parent's; null for the top
        QHash<int, Entries> byId;
        QHash<QString, Entries> byLabel;
    };
    // How a lookup walks: by category (a chassis, a room-combining group
    // and every leaf answer for themselves first; a group asked for its own
    // category answers for itself alone), or by the label alone (leaves
    // answer, and a room-combining group after its children).
    struct Query;

    static HNode *topOf(HNode *node);
    void rebuild();
    void insert(HNode *node, int position, Level &parent);
    // Adds the node at its position unless it is there; false when it was.
    static bool add(Entries &entries, int position, HNode *node);
    // The composite of the level, and each above it, hold a node of the id
    // or label.
    static void holdId(Level &level, int nodeID);
    static void holdLabel(Level &level, const QString &label);
    void relabel(HNode *node, const QString &before);
    HNode *search(HNode *from, const Query &query);

    HComposite *m_top;
    // Every composite of the tree, the top included.
    std::unordered_map<const HNode *, Level> m_levels;
    bool m_valid = false;
};
