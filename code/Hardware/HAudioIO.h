#pragma once

#include "Hardware/HNode.h"

// An input or output module of a device (analog and digital cards, telephone,
// VoIP and USB interfaces, amplifier inputs and outputs). Its card class,
// found in the platform's module dictionary, is its category.
class HAudioIO : public HNode
{
    Q_OBJECT

public:
    enum iotype { IoNone = 0, IoInput = 1, IoOutput = 2, IoLink = 3 };

    HAudioIO();
    HAudioIO(const QString &moduleType, iotype direction);

    iotype getIoType() const { return m_direction; }
    QString getModuleType() const { return m_moduleType; }

    // The module template path of this module type in the named dictionary of
    // the node's platform; sets the card class from the entry.
    QString findInDict(const QString &dictName);

    void updateFromReload(HNode *newNode) override;
    bool getExpandedNodeList(QString category, QList<HNode *> *list) override;
    QString getPath(const QString &control) override;
    QString getNodeCategory() override;

protected:
    QString m_moduleType;
    QString m_cardClass;
    iotype m_direction = IoNone;
};
