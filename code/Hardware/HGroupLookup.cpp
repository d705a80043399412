/*
 * Implements the reload match for design-level nodes in one pass over the parent's expanded list.
 * Each candidate either returns at once or is remembered as the latest ID match.
 */
#include "Hardware/HGroupLookup.h"

#include "Hardware/HNode.h"

#include <QList>

HNode *HGroupLookup::findAlreadyPresent(HNode *node, HNode *parent, Rule rule)
{
    if (!node || !parent)
        return nullptr;
    QList<HNode *> candidates;
    // The list's success flag is not needed: an empty list simply leaves found null.
    parent->getExpandedNodeList(node->getNodeCategory(), &candidates);
    const int nodeID = node->getNodeID();
    const bool hasNodeID = nodeID > 0;
    HNode *found = nullptr;
    for (HNode *candidate : qAsConst(candidates)) {
        if (!candidate || candidate == node || candidate->getTitle() != node->getTitle())
            continue;
        const bool sameLabel = candidate->getLabel() == node->getLabel();
        const bool sameNodeID = hasNodeID && candidate->getNodeID() == nodeID;
        switch (rule) {
        case Rule::LabelFirst:
            if (sameLabel)
                return candidate;
            if (sameNodeID)
                found = candidate;
            break;
        case Rule::NodeIdFirst:
            if (hasNodeID) {
                if (sameNodeID)
                    found = candidate;
            } else if (sameLabel) {
                return candidate;
            }
            break;
        }
    }
    return found;
}
