#pragma once

#include "Hardware/HNode.h"

class QStandardItem;
class QStandardItemModel;

// An echo-canceller node.
class HEchoCanel : public HNode
{
    Q_OBJECT

public:
    HEchoCanel();

    bool processAssignment(const QXmlAttributes &attributes, bool reload) override;
    bool completeNode() override;
    QString getNodeCategory() override;

    // The one item of the model's column 0 (searched recursively) whose text
    // equals the given text exactly; null when there is none or several.
    virtual QStandardItem *findCategory(QStandardItemModel *model, QString text);
};
