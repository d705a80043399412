#pragma once

#include <QList>
#include <QObject>
#include <QString>

class RoomInfo;

// One combination of rooms of a room-combining group: the rooms the device
// currently joins. Owned by its group.
class RCCombo : public QObject
{
    Q_OBJECT

public:
    // %1 group, %2 the partner room, %3 the room that joins or leaves.
    static const QString JOIN_COMMAND;
    static const QString SPLIT_COMMAND;

    explicit RCCombo(int groupID);

    // A room entering the combo by a click: nothing for a room already in it,
    // an empty text for the first room (a combo of one needs no command),
    // else the join text; the room is kept only when the join is possible.
    QString addRoom(int roomID, const RoomInfo *room);
    // A room leaving the combo by a click: the split text against the rooms
    // left; oneLeft tells whether exactly one room remains.
    QString removeRoom(int roomID, const RoomInfo *room, bool &oneLeft);
    QString buildJoinCommand(int roomID, const RoomInfo *room, bool &ok) const;
    QString buildSplitCommand(int roomID, const RoomInfo *room) const;

    int getGroupID() const { return m_groupID; }
    bool containsRoom(int roomID) const { return m_rooms.contains(roomID); }
    int count() const { return m_rooms.size(); }
    bool isEmpty() const { return m_rooms.isEmpty(); }
    // The room at that place, -1 past the end.
    int getRoomAt(int index) const { return index >= 0 && index < m_rooms.size() ? m_rooms.at(index) : -1; }
    QList<int> getRoomList() const { return m_rooms; }
    // Takes the rooms in the given order, each once.
    void setRoomList(const QList<int> &rooms);
    // Empties the combo; with keepSingle a combo of one room keeps it.
    void clearRooms(bool keepSingle);
    // Takes every occurrence of the room out; true when there was one.
    bool takeRoom(int roomID);
    // The rooms other than the given one, in combo order.
    void getCombinedRooms(int roomID, QList<int> &rooms) const;
    // Rooms of one digit first, then the others, each part sorted as text.
    QString getCommaSeparatedRoomList() const;

private:
    QList<int> m_rooms;
    int m_groupID = 0;
};
