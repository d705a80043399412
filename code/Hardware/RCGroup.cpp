#include "Hardware/RCGroup.h"

RCGroup::RCGroup(int groupID, HRCGroupInfo *book) : m_groupID(groupID), m_book(book) {}

int RCGroup::addRoom(int roomID)
{
    if (!m_rooms.contains(roomID))
        m_rooms.append(roomID);
    return m_rooms.size();
}
