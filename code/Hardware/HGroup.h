#pragma once

#include "Hardware/HNode.h"

class QStandardItem;
class QStandardItemModel;

// A control group of the design (level, level + mute, mute or selector) and
// the assignments that bind it to block properties. Attached to the main
// chassis; its module templates live in the platform folder "Vantor".
class HGroup : public HNode
{
    Q_OBJECT

public:
    // A selector's range gives at most this many entries.
    static constexpr int MaxSelectorEntries = 1024;

    HGroup();

    void processProperty(const QXmlAttributes &attributes) override;
    bool processAssignment(const QXmlAttributes &attributes, bool reload) override;
    bool completeNode() override;
    void updateFromReload(HNode *newNode) override;
    HNode *selectChassis(HNode *mainChassis, HNode *activeChassis) override;
    QString getPlatform() override;
    HNode *isNodeAlreadyPresent(HNode *parent) override;
    QString getNodeCategory() override;

    // The single item of the model matching the text (recursively, any case);
    // null without a parent or when the match is not unique.
    virtual QStandardItem *findCategory(QStandardItemModel *model, QString text);

    QString getGroupType() const { return m_groupType; }
    QList<QString> &getLabelList() { return m_labelList; }
    int getTargetID() const { return m_selectorTarget; }
    QList<int> *getVxqGroupMemberIdList() { return &m_vxqMemberIds; }

private:
    void addSelectorRange(const QXmlAttributes &attributes);

    QString m_groupType;
    int m_selectorTarget = 0;
    QList<QString> m_labelList;
    QList<int> m_vxqMemberIds;
};
