#pragma once

#include <QString>

class HNode;

// Makes the empty node for one element type of a design project file. The
// caller owns the node it gets.
class HNodeFactory
{
public:
    HNodeFactory();
    virtual ~HNodeFactory();

    // `type` is the element type (the design tool's class name without its
    // namespaces, or "Group", "RCGroup", "RCRoom", "ParameterSet",
    // "PanelList"); `subType` the module type of an I/O card. Null for an
    // empty type and for the elements that get no node; a DSP block for every
    // type not named here.
    HNode *getNode(const QString &type, const QString &subType);

    // Whether getNode makes a chassis (one networked device) for the type.
    static bool makesChassis(const QString &type);
};
