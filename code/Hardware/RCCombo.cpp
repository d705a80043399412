#include "Hardware/RCCombo.h"

#include <QStringList>

RCCombo::RCCombo(int groupID) : m_groupID(groupID) {}

void RCCombo::setRoomList(const QList<int> &rooms)
{
    m_rooms.clear();
    for (int room : rooms) {
        if (!m_rooms.contains(room))
            m_rooms.append(room);
    }
}

void RCCombo::clearRooms(bool keepSingle)
{
    if (keepSingle && m_rooms.size() == 1)
        return;
    m_rooms.clear();
}

bool RCCombo::takeRoom(int roomID)
{
    return m_rooms.removeAll(roomID) > 0;
}

void RCCombo::getCombinedRooms(int roomID, QList<int> &rooms) const
{
    for (int room : m_rooms) {
        if (room != roomID)
            rooms.append(room);
    }
}

QString RCCombo::getCommaSeparatedRoomList() const
{
    QStringList oneDigit;
    QStringList others;
    for (int room : m_rooms) {
        const QString text = QString::number(room);
        (text.size() == 1 ? oneDigit : others).append(text);
    }
    oneDigit.sort();
    others.sort();
    return (oneDigit + others).join(',');
}
