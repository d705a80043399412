#include "Hardware/HRCGroupInfo.h"

#include "Hardware/HChassis.h"

#include <utility>

HRCGroupInfo::HRCGroupInfo(QObject *parent) : QObject(parent) {}

HRCGroupInfo::~HRCGroupInfo()
{
    clear();
}

QString HRCGroupInfo::roomKey(int groupID, int roomID)
{
    return QStringLiteral("RK_%1_%2").arg(groupID).arg(roomID);
}

void HRCGroupInfo::addRoom(int roomID, const QString &name, int groupID, RoomType type, int nodeID,
                           const QList<int> &canCombineList)
{
    const QString key = roomKey(groupID, roomID);
    delete m_rooms.value(key, nullptr);
    m_rooms.insert(key, new RoomInfo(name, groupID, roomID, type, nodeID, canCombineList));
    addRoomToGroup(roomID, groupID);
}

void HRCGroupInfo::addRoom(const RoomInfo *room)
{
    if (!room)
        return;
    addRoom(room->getRoomID(), room->getName(), room->getGroupID(), room->getRoomType(), room->getNodeID(),
            room->getCanCombineList());
}

void HRCGroupInfo::addRoomToGroup(int roomID, int groupID)
{
    addGroup(groupID);
    m_groups.value(groupID)->addRoom(roomID);
}

void HRCGroupInfo::addGroup(int groupID)
{
    if (!m_groups.value(groupID, nullptr))
        m_groups.insert(groupID, new RCGroup(groupID, this));
}

void HRCGroupInfo::setGroupName(int groupID, const QString &name)
{
    if (RCGroup *group = m_groups.value(groupID, nullptr))
        group->setName(name);
    else
        m_groups.insert(groupID, nullptr);
}

RCGroup *HRCGroupInfo::getRCGroup(int groupID) const
{
    return m_groups.value(groupID, nullptr);
}

RoomInfo *HRCGroupInfo::getRoomInfo(int groupID, int roomID) const
{
    return m_rooms.value(roomKey(groupID, roomID), nullptr);
}

QString HRCGroupInfo::getRoomName(int groupID, int roomID) const
{
    const RoomInfo *room = getRoomInfo(groupID, roomID);
    return room ? room->getName() : QStringLiteral("UNKNOWN");
}

int HRCGroupInfo::getRoomNodeID(int groupID, int roomID) const
{
    const RoomInfo *room = getRoomInfo(groupID, roomID);
    return room ? room->getNodeID() : -1;
}

QList<int> HRCGroupInfo::getGroupIDs() const
{
    QList<int> ids;
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it) {
        if (it.value())
            ids.append(it.key());
    }
    return ids;
}

void HRCGroupInfo::consolidateRCGroupInfo(HChassis *other, QString groupID)
{
    if (!other || other->getRCGroupInfo() == this)
        return;
    HRCGroupInfo *target = other->getRCGroupInfo();
    const int group = groupID.toInt(nullptr, 10);
    for (const RoomInfo *room : qAsConst(m_rooms)) {
        if (room->getGroupID() == group)
            target->addRoom(room);
    }
}

void HRCGroupInfo::clear()
{
    const QMap<QString, RoomInfo *> rooms = std::exchange(m_rooms, {});
    qDeleteAll(rooms);
    const QMap<int, RCGroup *> groups = std::exchange(m_groups, {});
    qDeleteAll(groups);
}
