#pragma once

#include "Hardware/HNode.h"

#include <QString>

// A block-like node for hand-built hardware trees: label, category, node id,
// title and type number as a test sets them.
class TestBlockNode : public HNode
{
public:
    TestBlockNode(const QString &label, const QString &category, int nodeID,
                  const QString &title = QStringLiteral("Block"), const QString &typeNumber = QString())
        : m_category(category)
    {
        m_label = label;
        m_nodeID = nodeID;
        m_title = title;
        m_typeNum = typeNumber;
    }

    QString getNodeCategory() override { return m_category; }
    int completions = 0;
    bool completeNode() override
    {
        ++completions;
        return HNode::completeNode();
    }

private:
    QString m_category;
};
