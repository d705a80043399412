#pragma once

#include "Controls/CControl.h"
#include "RecordingTransform.h"

#include <QString>

class HNode;

// One control bound to a node of a chassis, with its attribute block ("struct"
// and "index1") and a recording transform.
struct ControlOnNode
{
    CControl control;
    RecordingTransform transform;

    ControlOnNode(HNode *node, const QString &structure, int index1)
    {
        control.setNode(node);
        set(QStringLiteral("struct"), structure);
        set(QStringLiteral("index1"), QString::number(index1));
        transform.setAttributes(control.getAttributes());
        transform.setNode(node);
    }

    void set(const QString &key, const QString &value)
    {
        QString keyword = QStringLiteral("list");
        QString name = key;
        control.processAttributes(keyword, name, value);
    }
};
