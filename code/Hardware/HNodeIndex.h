#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class HComposite;
class HNode;

// The nodes of one hardware tree by node id and by label, so that finding a
// node by category and id, or by label, costs the few nodes that carry the id
// or label instead of a walk of the whole tree. The tree's top composite owns
// it; it is built on first use, extended as nodes are added or relabelled,
// and rebuilt after a node is removed or renumbered. Its answer is always the
// one the walk gives: of the nodes the walk would stop at, the first in walk
// order.
class HNodeIndex
{
public:
    explicit HNodeIndex(HComposite *top);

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
    // Keeps the tree's index right: a node (with its subtree) was added under
    // a composite of the tree; something was removed or renumbered.
    static void nodeAdded(HNode *node);
    static void treeChanged(HNode *node);
    // The node's label was `before`.
    static void labelChanged(HNode *node, const QString &before);

    // Lookups walk the tree while off (for comparisons and measurements).
    static void setEnabled(bool enabled);
    static bool isEnabled();

    // How often an index was built from scratch (a seam for tests).
    static int buildCount();

private:
    static HNode *topOf(HNode *node);
    void rebuild();
    void insert(HNode *subtree);

    using Nodes = QList<QPointer<HNode>>;
    // Of the nodes carrying the key, the first the walk by category stops at.
    template <typename Carries>
    static HNode *firstByCategory(const Nodes &nodes, HNode *from, const QString &category, Carries carries);
    static bool matchesItself(HNode *node, const QString &category);
    static bool hidesChildren(HNode *node, const QString &category);
    static bool walkReaches(HNode *node, HNode *from, const QString &category);
    static bool matchesItselfByField(HNode *node);
    static HNode *firstInWalk(const QList<HNode *> &matches, HNode *from, bool aboveAfterBelow);
    static QList<int> walkPath(HNode *node, HNode *from);

    HComposite *m_top;
    QHash<int, Nodes> m_byId;
    QHash<QString, Nodes> m_byLabel;
    bool m_valid = false;
};
