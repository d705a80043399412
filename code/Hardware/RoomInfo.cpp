/*
 * Stores a room's fixed fields at construction; its combo index starts at -1, meaning none.
 */
#include "Hardware/RoomInfo.h"

RoomInfo::RoomInfo(const QString &name, int groupID, int roomID, RoomType type, int nodeID,
                   const QList<int> &canCombineList)
    : m_name(name), m_groupID(groupID), m_roomID(roomID), m_roomType(type), m_nodeID(nodeID),
      m_canCombineList(canCombineList)
{
}
