/*
 * Holds one group's rooms and combos, and turns both clicks and device replies into combo changes.
 * Clicks go through addRoomToCombo and removeRoomFromCombo to the combo's own command building.
 * Replies arrive in setCombos as lists of rooms; it places each list in one combo, strips those
 * rooms from the other combos, then takes out the rooms the reply no longer names, sparing
 * single-room selections. Combos and colours are appended together, so a combo's index is also its
 * colour's index.
 */
#include "Hardware/RCGroup.h"

#include "Hardware/HLog.h"
#include "Hardware/HRCGroupInfo.h"
#include "Hardware/RCCombo.h"

#include <QDebug>
#include <QReadLocker>

RCGroup::RCGroup(int groupID, HRCGroupInfo *book)
    : m_name(QStringLiteral("NOT_NAMED")), m_groupID(groupID), m_book(book)
{
}

RCGroup::~RCGroup()
{
    // The group owns its combos; anything holding an RCCombo pointer must not outlive the group.
    qDeleteAll(m_combos);
}

int RCGroup::addRoom(int roomID)
{
    if (m_rooms.contains(roomID))
        return m_rooms.size();
    m_rooms.append(roomID);
    // Gives one combo per two rooms: the second room makes the first combo, the third makes none
    // (the maximum is still 1), and the fourth makes the second.
    if (m_rooms.size() > 1 && m_combos.size() < getMaxCombos())
        addCombo();
    return m_rooms.size();
}

int RCGroup::addCombo()
{
    const QStringList &colors = HRCGroupInfo::comboColors();
    // The colour list caps the combo count, which keeps m_combos and m_comboColors the same
    // length; addRoom ignores the -1.
    if (m_combos.size() >= colors.size())
        return -1;
    const int index = m_combos.size();
    m_combos.append(new RCCombo(m_groupID));
    m_comboColors.append(colors.at(index));
    return index;
}

RCCombo *RCGroup::getCombo(int index) const
{
    return index >= 0 && index < m_combos.size() ? m_combos.at(index) : nullptr;
}

int RCGroup::getComboIndex(int roomID) const
{
    for (int i = 0; i < m_combos.size(); ++i) {
        if (m_combos.at(i)->containsRoom(roomID))
            return i;
    }
    return -1;
}

bool RCGroup::isRoomInCombo(int roomID, int comboIndex) const
{
    const RCCombo *combo = getCombo(comboIndex);
    return combo && combo->containsRoom(roomID);
}

QString RCGroup::getComboColor(int comboIndex) const
{
    if (comboIndex >= 0 && comboIndex < m_comboColors.size())
        return m_comboColors.at(comboIndex);
    return HRCGroupInfo::UnselectedColor;
}

void RCGroup::clearCombos(bool keepSingle)
{
    for (RCCombo *combo : qAsConst(m_combos))
        combo->clearRooms(keepSingle);
}

void RCGroup::getSingleSelectionRoomIDs(QList<int> &rooms) const
{
    for (const RCCombo *combo : m_combos) {
        if (combo->count() == 1)
            rooms.append(combo->getRoomAt(0));
    }
}

// The combo that takes a combination the device reports: the one that holds
// its first room, else the first empty one, else the last one holding a
// single room, else the last one.
RCCombo *RCGroup::targetComboFor(const QList<int> &rooms) const
{
    for (RCCombo *combo : m_combos) {
        // The caller must pass a non-empty list; setCombos skips empty ones before calling.
        if (combo->containsRoom(rooms.first()))
            return combo;
    }
    for (RCCombo *combo : m_combos) {
        if (combo->isEmpty())
            return combo;
    }
    for (int i = m_combos.size() - 1; i >= 0; --i) {
        if (m_combos.at(i)->count() == 1)
            return m_combos.at(i);
    }
    return m_combos.isEmpty() ? nullptr : m_combos.last();
}

void RCGroup::setCombos(const QList<QList<int>> &combos)
{
    if (combos.size() > m_combos.size())
        qCDebug(lcHardware) << "RCGroup::setCombos: Combo count mismatch; too many new combos "
                            << QStringLiteral("%1/%2").arg(combos.size()).arg(m_combos.size());

    QList<int> single;
    // Taken before any change, so a room the user selected alone in a combo survives a reply that
    // does not name it.
    getSingleSelectionRoomIDs(single);
    QList<int> listed;
    for (const QList<int> &rooms : combos) {
        listed += rooms;
        if (rooms.isEmpty())
            continue;
        RCCombo *target = targetComboFor(rooms);
        // With no combos, a reported combination is dropped without a change.
        if (!target)
            continue; // a group of fewer than two rooms has no combo
        target->setRoomList(rooms);
        // A reported room belongs to one combo only; copies left in other combos from earlier
        // clicks or replies are dropped.
        removeRoomsFromOtherCombos(target);
    }
    removeUncombinedRooms(listed, single);
}

void RCGroup::removeRoomsFromOtherCombos(RCCombo *keep)
{
    if (!keep)
        return;
    const QList<int> rooms = keep->getRoomList();
    for (RCCombo *combo : qAsConst(m_combos)) {
        if (combo == keep)
            continue;
        for (int room : rooms)
            combo->takeRoom(room);
    }
}

void RCGroup::removeUncombinedRooms(const QList<int> &listed, const QList<int> &single)
{
    for (int room : qAsConst(m_rooms)) {
        // Any room that is neither reported nor a single selection leaves every combo.
        if (listed.contains(room) || single.contains(room))
            continue;
        for (RCCombo *combo : qAsConst(m_combos))
            combo->takeRoom(room);
    }
}

QString RCGroup::addRoomToCombo(int comboIndex, int roomID, const RoomInfo *room)
{
    RCCombo *combo = getCombo(comboIndex);
    return combo ? combo->addRoom(roomID, room) : QString();
}

QString RCGroup::removeRoomFromCombo(int comboIndex, int roomID, const RoomInfo *room, bool &oneLeft)
{
    oneLeft = false;
    RCCombo *combo = getCombo(comboIndex);
    return combo ? combo->removeRoom(roomID, room, oneLeft) : QString();
}

QString RCGroup::getFullCombosCommandString(QReadWriteLock &lock) const
{
    QString combos;
    {
        // Only the combo reading holds the read lock; formatting happens after its release. Group
        // 1 with combos [2,1] and [5] gives "SRC 1,[1,2]\r", because the single-room combo is left
        // out.
        QReadLocker locker(&lock);
        for (const RCCombo *combo : m_combos) {
            if (combo->count() >= 2)
                combos += '[' + combo->getCommaSeparatedRoomList() + ']';
        }
    }
    return QStringLiteral("SRC %1,%2\r").arg(m_groupID).arg(combos);
}
