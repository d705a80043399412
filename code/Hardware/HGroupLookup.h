#pragma once

class HNode;

// Finds, when a design is read again, the node already in the tree that a
// design-level node (a control group, a room-combining group, a parameter set
// or a parameter-set list) stands for.
//
// The candidates are the parent's expanded node list for the node's own
// category, in list order. Null entries, the node itself and every candidate
// whose title differs are skipped. Among the rest, the rule decides:
//
// - LabelFirst (control groups): the first candidate with the same label is
//   the answer at once, whatever its node ID; until one is found, a candidate
//   with the same node ID (only when the node's ID is above 0) is kept, the
//   last such one winning.
// - NodeIdFirst (room-combining groups, parameter sets and their lists): a
//   node with an ID above 0 is matched by node ID alone, the last candidate
//   with that ID winning; a node without an ID (0 or less) by label alone,
//   the first candidate with that label winning.
//
// Both rules answer the same as long as labels and node IDs are unique; they
// differ only for a candidate that shares the label but not the ID (found by
// LabelFirst, not by NodeIdFirst) and when several candidates share an ID.
class HGroupLookup
{
public:
    enum class Rule { LabelFirst, NodeIdFirst };

    // Null without a parent or without a match.
    static HNode *findAlreadyPresent(HNode *node, HNode *parent, Rule rule);
};
