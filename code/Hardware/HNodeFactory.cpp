/*
 * Turns an element type name from a design project file into a new, empty hardware node, or into
 * null for types that get no node. getNode tests the names in a fixed order, so an earlier match
 * wins, and any unmatched type falls through to a DSP block. makesChassis answers the chassis
 * question on its own, without building a node.
 */
#include "Hardware/HNodeFactory.h"

#include "Hardware/HAudioIO.h"
#include "Hardware/HBlock.h"
#include "Hardware/HChassis.h"
#include "Hardware/HDante.h"
#include "Hardware/HGroup.h"
#include "Hardware/HKORLink.h"
#include "Hardware/HParameterSet.h"
#include "Hardware/HParameterSetList.h"
#include "Hardware/HRCGroup.h"
#include "Hardware/HRCRoom.h"

#include <QStringList>

HNodeFactory::HNodeFactory() = default;

HNodeFactory::~HNodeFactory() = default;

bool HNodeFactory::makesChassis(const QString &type)
{
    // Built once on the first call; matching is exact and case-sensitive.
    static const QStringList chassis = {"KOR", "HexarKor", "Pellum", "Zq3300", "Zq33NC", "Zq550k", "Zarn"};
    return chassis.contains(type);
}

HNode *HNodeFactory::getNode(const QString &type, const QString &subType)
{
    if (type.isEmpty())
        return nullptr;

    static const QStringList noNode = {"Trevik", "Serialin", "Serialout", "GPO", "GPI", "DeviceNode"};

    // "Zarn" is also in the chassis list, so it must be tested first to reach the constructor that
    // takes the type name.
    if (type == "Zarn")
        return new HChassis(type);
    if (makesChassis(type))
        return new HChassis();
    if (type == "Input")
        return new HAudioIO(subType, HAudioIO::IoInput);
    if (type == "Output")
        return new HAudioIO(subType, HAudioIO::IoOutput);
    if (type == "KORLinkTx" || type == "OxLink")
        return new HKORLink();
    if (type == "PstnRx" || type == "VoipRx" || type == "UsbRx")
        return new HAudioIO(subType, HAudioIO::IoInput);
    if (type == "PstnTx" || type == "VoipTx" || type == "UsbTx")
        return new HAudioIO(subType, HAudioIO::IoOutput);
    if (type == "DanteRx")
        return new HDante(subType, HAudioIO::IoInput);
    if (type == "DanteTx")
        return new HDante(subType, HAudioIO::IoOutput);
    // A non-empty type can still give null here, so callers must handle null beyond the empty-type
    // case.
    if (noNode.contains(type))
        return nullptr;
    if (type == "Group")
        return new HGroup();
    if (type == "RCGroup")
        return new HRCGroup();
    if (type == "RCRoom")
        return new HRCRoom();
    if (type == "ParameterSet")
        return new HParameterSet();
    if (type == "PanelList")
        return new HParameterSetList();
    // Every type not named above, including unknown or misspelled ones, becomes a block.
    return new HBlock();
}
