#pragma once

#include "Hardware/HNode.h"

// A parameter set of the design (a stored preset). Attached to the main
// chassis; its module template lives in the platform folder "Vantor".
class HParameterSet : public HNode
{
    Q_OBJECT

public:
    HParameterSet();

    bool processAssignment(const QXmlAttributes &attributes, bool reload) override;
    bool completeNode() override;
    void updateFromReload(HNode *newNode) override;
    void adjustFilter(QString &filter) override;
    HNode *selectChassis(HNode *mainChassis, HNode *activeChassis) override;
    QString getPath(const QString &control) override;
    QString getPlatform() override;
    HNode *isNodeAlreadyPresent(HNode *parent) override;
    QString getNodeCategory() override;

    // Completion shared with the parameter-set list: the title loses every
    // "." and blank, the type number becomes "0".
    static void cleanTitleAndType(QString &title, QString &typeNum);
    // The duplicate test shared with the parameter-set list (HGroupLookup,
    // node ID first).
    static HNode *findTwin(HNode *self, HNode *parent);
};
