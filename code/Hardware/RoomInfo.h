#pragma once

#include <QList>
#include <QObject>
#include <QString>

// The two kinds of room of a room-combining group.
enum RoomType {
    RoomType_Router = 0,  // a "Conference Room Router" room: joins only next to its can-combine rooms
    RoomType_Combiner = 1 // a "General Purpose Room Combiner" or "Standard Room Combiner" room
};

// One room of a room-combining group, as a room-combiner block of the design
// describes it. Made and owned by a chassis's room-combining book; only its
// combo index changes after it is made.
class RoomInfo : public QObject
{
    Q_OBJECT

public:
    RoomInfo(const QString &name, int groupID, int roomID, RoomType type, int nodeID,
             const QList<int> &canCombineList);

    QString getName() const { return m_name; }
    int getGroupID() const { return m_groupID; }
    int getComboIndex() const { return m_comboIndex; }
    void setComboIndex(int index) { m_comboIndex = index; }
    int getRoomID() const { return m_roomID; }
    RoomType getRoomType() const { return m_roomType; }
    int getNodeID() const { return m_nodeID; }
    const QList<int> &getCanCombineList() const { return m_canCombineList; }

private:
    QString m_name;
    int m_groupID = 0;
    int m_comboIndex = -1;
    int m_roomID = 0;
    RoomType m_roomType = RoomType_Combiner;
    int m_nodeID = 0;
    QList<int> m_canCombineList;
};
