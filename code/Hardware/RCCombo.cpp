/*
 * Keeps the ordered room list of one combo and builds the device's join and split texts for a room
 * entering or leaving it. A Combiner room pairs with the combo's first room, while a Router room
 * pairs with each of its can-combine rooms already in the combo. Device replies replace the whole
 * list through setRoomList.
 */
#include "Hardware/RCCombo.h"

#include "Hardware/RoomInfo.h"

#include <QCoreApplication>
#include <QStringList>

const QString RCCombo::JOIN_COMMAND = QStringLiteral("SRC %1,%2,%3,J\r");
const QString RCCombo::SPLIT_COMMAND = QStringLiteral("SRC %1,%2,%3,S\r");

RCCombo::RCCombo(int groupID) : m_groupID(groupID) {}

QString RCCombo::addRoom(int roomID, const RoomInfo *room)
{
    if (m_rooms.contains(roomID))
        return QString();
    // The first room is stored without a command: an empty combo clicked with room 3 becomes [3]
    // and returns an empty text.
    if (m_rooms.isEmpty()) {
        m_rooms.append(roomID);
        return QString();
    }
    bool ok = true;
    const QString command = buildJoinCommand(roomID, room, ok);
    // A refused join leaves the list unchanged, so the combo never holds a room that could not be
    // joined.
    if (ok)
        m_rooms.append(roomID);
    return command;
}

QString RCCombo::removeRoom(int roomID, const RoomInfo *room, bool &oneLeft)
{
    oneLeft = false;
    const bool removed = m_rooms.removeAll(roomID) > 0;
    // No split text when the room was absent, when it was the only room (nothing is left to split
    // from), or without its record; oneLeft stays false in these cases.
    if (!removed || m_rooms.isEmpty() || !room)
        return QString();
    oneLeft = m_rooms.size() == 1;
    return buildSplitCommand(roomID, room);
}

QString RCCombo::buildJoinCommand(int roomID, const RoomInfo *room, bool &ok) const
{
    ok = true;
    if (!room)
        return QString();
    if (room->getRoomType() == RoomType_Combiner)
        return JOIN_COMMAND.arg(m_groupID).arg(m_rooms.value(0, -1)).arg(roomID);

    QStringList commands;
    for (int partner : room->getCanCombineList()) {
        if (m_rooms.contains(partner))
            commands.append(JOIN_COMMAND.arg(m_groupID).arg(partner).arg(roomID));
    }
    // A Router room none of whose can-combine rooms is in the combo cannot join; the "FAILURE::"
    // prefix marks the text as a message, not a command.
    if (commands.isEmpty()) {
        ok = false;
        return QStringLiteral("FAILURE::") +
               QCoreApplication::translate("RCCombo", "Cannot add '%1' to the selected combination.")
                   .arg(room->getName());
    }
    return commands.join(';');
}

QString RCCombo::buildSplitCommand(int roomID, const RoomInfo *room) const
{
    if (!room)
        return QString();
    if (room->getRoomType() == RoomType_Combiner)
        return SPLIT_COMMAND.arg(m_groupID).arg(m_rooms.value(0, -1)).arg(roomID);

    QStringList commands;
    for (int partner : room->getCanCombineList()) {
        if (m_rooms.contains(partner))
            commands.append(SPLIT_COMMAND.arg(m_groupID).arg(partner).arg(roomID));
    }
    return commands.join(';');
}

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
