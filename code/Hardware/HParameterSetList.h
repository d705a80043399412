#pragma once

#include "Hardware/HNode.h"

// A list of parameter sets shown by one drop list of the panel ("PanelList"
// in the design file): the labels and ids of its sets in the order assigned.
class HParameterSetList : public HNode
{
    Q_OBJECT

public:
    HParameterSetList();

    bool processAssignment(const QXmlAttributes &attributes, bool reload) override;
    bool completeNode() override;
    void updateFromReload(HNode *newNode) override;
    void adjustFilter(QString &filter) override;
    HNode *selectChassis(HNode *mainChassis, HNode *activeChassis) override;
    QString getPlatform() override;
    HNode *isNodeAlreadyPresent(HNode *parent) override;
    QString getNodeCategory() override;
    bool getItemandIndexLists(QList<QString> &items, QList<int> &indexes) override;

    // Appends the id, and the labels of the parameter sets with that id.
    void addParameterSet(QString id);

    const QList<QString> &getItemLabels() const { return m_itemLabels; }
    const QList<int> &getParameterSetIds() const { return m_parameterSetIds; }

private:
    QList<QString> m_itemLabels;
    QList<int> m_parameterSetIds;
};
