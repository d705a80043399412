#pragma once

#include <QList>
#include <QObject>
#include <QString>

class HRCGroupInfo;
class QReadWriteLock;
class RCCombo;
class RoomInfo;

// One room-combining group of a chassis's room-combining book: its rooms in
// the order they were added, and its combos with their colours. Combos are
// made as rooms are added (one per two rooms, at most one per colour) and
// live as long as the group.
class RCGroup : public QObject
{
    Q_OBJECT

public:
    RCGroup(int groupID, HRCGroupInfo *book);
    ~RCGroup() override;

    int getGroupID() const { return m_groupID; }
    QString getName() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    HRCGroupInfo *getBook() const { return m_book; }

    // Adds a room once; returns the room count.
    int addRoom(int roomID);
    bool hasRoom(int roomID) const { return m_rooms.contains(roomID); }
    const QList<int> &getRoomList() const { return m_rooms; }
    int getMaxCombos() const { return m_rooms.size() / 2; }
    // A new empty combo with the next colour; -1 when every colour is taken.
    int addCombo();
    int getComboCount() const { return m_combos.size(); }
    RCCombo *getCombo(int index) const;

    // Index of the first combo that holds the room, -1 when none does.
    int getComboIndex(int roomID) const;
    bool isRoomInCombo(int roomID, int comboIndex) const;
    // The combo's colour, "lightgray" for an index that names no combo.
    QString getComboColor(int comboIndex) const;
    const QList<QString> &getComboColorList() const { return m_comboColors; }

    // Combo changes by clicks (callers hold the book's write lock): the
    // command text, empty for an index that names no combo.
    QString addRoomToCombo(int comboIndex, int roomID, const RoomInfo *room);
    QString removeRoomFromCombo(int comboIndex, int roomID, const RoomInfo *room, bool &oneLeft);
    // "SRC g,[a,b][c,d]\r": every combo of two or more rooms, in combo order.
    QString getFullCombosCommandString(QReadWriteLock &lock) const;

    // The device's last reply taken for this group. A stale reply is applied
    // again even when the device repeats it (after a command was sent, or a
    // click was refused, the book may no longer show what the device said).
    QString getLastReply() const { return m_lastReply; }
    bool isLastReplyStale() const { return m_lastReplyStale; }
    void setLastReply(const QString &reply)
    {
        m_lastReply = reply;
        m_lastReplyStale = false;
    }
    void markLastReplyStale() { m_lastReplyStale = true; }
    void forgetLastReply()
    {
        m_lastReply.clear();
        m_lastReplyStale = false;
    }

    // Combo changes by device replies (callers hold the book's write lock).
    void clearCombos(bool keepSingle);
    void setCombos(const QList<QList<int>> &combos);
    void removeRoomsFromOtherCombos(RCCombo *keep);
    void removeUncombinedRooms(const QList<int> &listed, const QList<int> &single);
    void getSingleSelectionRoomIDs(QList<int> &rooms) const;

private:
    RCCombo *targetComboFor(const QList<int> &rooms) const;

    QString m_name;
    QList<int> m_rooms;
    QList<RCCombo *> m_combos; // owned
    QList<QString> m_comboColors;
    QString m_lastReply;
    bool m_lastReplyStale = false;
    int m_groupID = 0;
    HRCGroupInfo *m_book = nullptr;
};
