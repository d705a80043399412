#pragma once

#include "Hardware/RCGroup.h"
#include "Hardware/RoomInfo.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QReadWriteLock>
#include <QString>

class HChassis;

// The room-combining book of one chassis: the rooms of its room-combining
// groups, filled by the room-combiner blocks while a design is read. Every
// book owns its own room and group records; copying rooms into another book
// makes new records there, so no record is ever shared or deleted twice.
class HRCGroupInfo : public QObject
{
    Q_OBJECT

public:
    explicit HRCGroupInfo(QObject *parent = nullptr);
    ~HRCGroupInfo() override;

    HRCGroupInfo(const HRCGroupInfo &) = delete;
    HRCGroupInfo &operator=(const HRCGroupInfo &) = delete;

    // The key of a room in the book: "RK_<group>_<room>".
    static QString roomKey(int groupID, int roomID);

    // Makes a room record and stores it under its key (replacing a record
    // already there), then adds the room to its group.
    void addRoom(int roomID, const QString &name, int groupID, RoomType type, int nodeID,
                 const QList<int> &canCombineList);
    // The same with the fields of the given room; the argument stays with its owner.
    void addRoom(const RoomInfo *room);
    void addRoomToGroup(int roomID, int groupID);
    void addGroup(int groupID);
    // Names the group; for a group not in the book only an empty entry is left.
    void setGroupName(int groupID, const QString &name);

    RCGroup *getRCGroup(int groupID) const;
    RoomInfo *getRoomInfo(int groupID, int roomID) const;
    QString getRoomName(int groupID, int roomID) const;
    int getRoomNodeID(int groupID, int roomID) const;
    int getRoomCount() const { return m_rooms.size(); }
    QList<int> getGroupIDs() const;

    // Copies every room of the group (given as decimal text) into the book of
    // the other chassis.
    void consolidateRCGroupInfo(HChassis *other, QString groupID);

    // Deletes every room and group record.
    void clear();

private:
    QMap<QString, RoomInfo *> m_rooms; // owned
    QMap<int, RCGroup *> m_groups;     // owned; an entry may be null
    QReadWriteLock m_lock;
};
