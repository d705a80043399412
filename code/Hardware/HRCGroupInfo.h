#pragma once

#include "Hardware/RCGroup.h"
#include "Hardware/RoomInfo.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

class HChassis;

// The room-combining book of one chassis: the rooms of its room-combiner
// blocks keyed "RK_<group>_<room>", the groups they form with their combos and
// colours, and the device's last reported combinations.
//
// Every record is owned by the book that made it. Handing rooms to another
// chassis's book copies them, so no record is ever shared between books.
class HRCGroupInfo : public QObject
{
    Q_OBJECT

public:
    static const QString UnselectedColor;
    static const QStringList &comboColors();

    explicit HRCGroupInfo(QObject *parent = nullptr);
    ~HRCGroupInfo() override;

    HRCGroupInfo(const HRCGroupInfo &) = delete;
    HRCGroupInfo &operator=(const HRCGroupInfo &) = delete;

    static QString roomKey(int groupID, int roomID);

    // Stores a new room record under its key (replacing one stored there) and
    // adds the room to its group, making the group when it is missing.
    void addRoom(int roomID, const QString &name, int groupID, RoomType type, int nodeID,
                 const QList<int> &canCombineList);
    // The same with the fields of the given record, which stays with its owner.
    void addRoom(const RoomInfo *room);
    void addRoomToGroup(int roomID, int groupID);
    void addGroup(int groupID);
    // Names the group; for a group not in the book only an empty entry is kept.
    void setGroupName(int groupID, const QString &name);

    RCGroup *getRCGroup(int groupID) const;
    RoomInfo *getRoomInfo(int groupID, int roomID) const;
    QString getRoomName(int groupID, int roomID) const;
    int getRoomNodeID(int groupID, int roomID) const;
    int getRoomCount() const { return m_rooms.size(); }
    int getGroupCount() const;
    QList<int> getGroupIDs() const;

    QString getRoomColor(int groupID, int roomID);
    const QList<QString> &getComboColorList(int groupID) const;
    void getCombinedRooms(int roomID, int groupID, QList<QString> &rooms);
    bool isRoomInCombo(int roomID, int groupID, int comboIndex);

    // Applies a click on a room: the room enters the group's selected combo,
    // or leaves it when it is in it already. Returns the command text for the
    // device (several commands joined with ";"), or "FAILURE::" and a message
    // when the room cannot join; color becomes the room's new colour.
    QString toggleRoomInSelectedCombo(int roomID, int groupID, int selectedCombo, QString &color);
    QString addRoomToCombo(RoomInfo *room, int groupID, int comboIndex);
    QString removeRoomFromCombo(RoomInfo *room, int groupID, int comboIndex, bool &oneLeft);

    // Applies a "GRC" reply of the device. The last reply taken is kept per
    // group; a reply equal to it is ignored unless it went stale.
    void setCombosFromGRCResponse(const QString &response);
    // Forgets the kept replies (of every group, or of one), so that the next
    // reply is applied even when it repeats the last one.
    void resetLastGrcResponse();
    void resetLastGrcResponse(int groupID);
    // The next reply of the group is applied even when it repeats the last:
    // a command went to the device, which may or may not follow it.
    void markGroupChanged(int groupID);
    QString lastGrcResponse(int groupID) const;
    // Shows again what the device last reported for the group (a command that
    // could not be sent must not leave its change on screen). False when the
    // book holds no such group.
    bool restoreReportedCombos(int groupID);

    // Copies every room of the group (the number as decimal text) into the
    // book of the other chassis.
    void consolidateRCGroupInfo(HChassis *other, QString groupID);
    void copyGroupTo(HRCGroupInfo *target, int groupID) const;

    // Deletes every room and group record.
    void clear();

private:
    void updateRoomComboIndexes();
    void applyCombos(RCGroup *group, const QStringList &pieces);
    static int groupOfReply(const QStringList &pieces);

    QMap<QString, RoomInfo *> m_rooms; // owned
    QMap<int, RCGroup *> m_groups;     // owned; an entry may be empty
    QReadWriteLock m_lock;
};
