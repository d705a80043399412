#pragma once

#include <QList>
#include <QObject>
#include <QString>

class HRCGroupInfo;

// One room-combining group of a book: its name and its rooms in the order
// they were added. Owned by the book.
class RCGroup : public QObject
{
    Q_OBJECT

public:
    RCGroup(int groupID, HRCGroupInfo *book);

    // Appends the room unless the group holds it; returns the room count.
    int addRoom(int roomID);
    bool hasRoom(int roomID) const { return m_rooms.contains(roomID); }
    const QList<int> &getRoomList() const { return m_rooms; }
    int getGroupID() const { return m_groupID; }
    QString getName() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

private:
    QString m_name = QStringLiteral("NOT_NAMED");
    QList<int> m_rooms;
    int m_groupID;
    HRCGroupInfo *m_book; // not owned: the book owns the group
};
