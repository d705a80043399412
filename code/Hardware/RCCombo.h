#pragma once

#include <QList>
#include <QObject>
#include <QString>

// One combination of rooms of a room-combining group: the rooms the device
// currently joins. Owned by its group.
class RCCombo : public QObject
{
    Q_OBJECT

public:
    explicit RCCombo(int groupID);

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
