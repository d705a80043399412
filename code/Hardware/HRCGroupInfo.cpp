/*
 * A room-combining book: room records keyed by group and room number, and group records holding
 * the combinations of rooms, with a read-write lock around the combination state. Clicks go
 * through toggleRoomInSelectedCombo, which moves a room into or out of a combination and returns
 * the device command; device replies go through setCombosFromGRCResponse, which skips a repeat of
 * the group's last reply unless it was marked stale, and applyCombos, which rebuilds the
 * combinations and then every room's combination index. restoreReportedCombos replays the last
 * reply after a failed send. The book owns its room and group records and deletes them in clear.
 */
#include "Hardware/HRCGroupInfo.h"

#include "Hardware/HChassis.h"
#include "Hardware/HLog.h"
#include "Hardware/HNode.h"
#include "Hardware/RCCombo.h"
#include "Hardware/RCGroup.h"

#include <QDebug>
#include <QTime>

#include <utility>

const QString HRCGroupInfo::UnselectedColor = QStringLiteral("lightgray");

const QStringList &HRCGroupInfo::comboColors()
{
    // Combination n takes colour n, and a selected combination index must be below this list's
    // size.
    static const QStringList colors = {QStringLiteral("crimson"), QStringLiteral("orange"),
                                       QStringLiteral("yellow"),  QStringLiteral("lime"),
                                       QStringLiteral("skyblue"), QStringLiteral("cyan"),
                                       QStringLiteral("orchid"),  QStringLiteral("sienna")};
    return colors;
}

HRCGroupInfo::HRCGroupInfo(QObject *parent) : QObject(parent) {}

HRCGroupInfo::~HRCGroupInfo()
{
    clear();
}

QString HRCGroupInfo::roomKey(int groupID, int roomID)
{
    // For example group 2, room 5 gives "RK_2_5"; updateRoomComboIndexes splits keys on '_' to get
    // both numbers back.
    return QStringLiteral("RK_%1_%2").arg(groupID).arg(roomID);
}

void HRCGroupInfo::addRoom(int roomID, const QString &name, int groupID, RoomType type, int nodeID,
                           const QList<int> &canCombineList)
{
    const QString key = roomKey(groupID, roomID);
    // A room added twice replaces the earlier record, which is deleted; when there is none, value
    // gives null and the delete does nothing.
    delete m_rooms.value(key, nullptr);
    m_rooms.insert(key, new RoomInfo(name, groupID, roomID, type, nodeID, canCombineList));
    addRoomToGroup(roomID, groupID);
}

void HRCGroupInfo::addRoom(const RoomInfo *room)
{
    if (!room)
        return;
    addRoom(room->getRoomID(), room->getName(), room->getGroupID(), room->getRoomType(), room->getNodeID(),
            room->getCanCombineList());
}

void HRCGroupInfo::addRoomToGroup(int roomID, int groupID)
{
    addGroup(groupID);
    // addGroup has just made sure the group exists, so value is not null here.
    m_groups.value(groupID)->addRoom(roomID);
}

void HRCGroupInfo::addGroup(int groupID)
{
    // A null placeholder left by setGroupName is replaced just like a missing entry.
    if (!m_groups.value(groupID, nullptr))
        m_groups.insert(groupID, new RCGroup(groupID, this));
}

void HRCGroupInfo::setGroupName(int groupID, const QString &name)
{
    // For an unknown group only a null placeholder is stored; the name is not kept, and
    // getGroupCount and getGroupIDs skip the placeholder.
    if (RCGroup *group = m_groups.value(groupID, nullptr))
        group->setName(name);
    else if (!m_groups.contains(groupID))
        m_groups.insert(groupID, nullptr);
}

RCGroup *HRCGroupInfo::getRCGroup(int groupID) const
{
    return m_groups.value(groupID, nullptr);
}

RoomInfo *HRCGroupInfo::getRoomInfo(int groupID, int roomID) const
{
    return m_rooms.value(roomKey(groupID, roomID), nullptr);
}

QString HRCGroupInfo::getRoomName(int groupID, int roomID) const
{
    const RoomInfo *room = getRoomInfo(groupID, roomID);
    // Missing rooms read as "UNKNOWN" and node id -1, which addRCRooms passes on to the room
    // nodes.
    return room ? room->getName() : QStringLiteral("UNKNOWN");
}

int HRCGroupInfo::getRoomNodeID(int groupID, int roomID) const
{
    const RoomInfo *room = getRoomInfo(groupID, roomID);
    return room ? room->getNodeID() : -1;
}

int HRCGroupInfo::getGroupCount() const
{
    int count = 0;
    for (const RCGroup *group : m_groups) {
        if (group)
            ++count;
    }
    return count;
}

QList<int> HRCGroupInfo::getGroupIDs() const
{
    QList<int> ids;
    for (auto it = m_groups.constBegin(); it != m_groups.constEnd(); ++it) {
        if (it.value())
            ids.append(it.key());
    }
    return ids;
}

QString HRCGroupInfo::getRoomColor(int groupID, int roomID)
{
    const RoomInfo *room = getRoomInfo(groupID, roomID);
    const RCGroup *group = getRCGroup(groupID);
    if (!room || !group)
        return UnselectedColor;
    int comboIndex = -1;
    {
        // Only the combination index is read under the lock; the colour lookup follows it
        // unlocked.
        QReadLocker locker(&m_lock);
        comboIndex = room->getComboIndex();
    }
    return group->getComboColor(comboIndex);
}

const QList<QString> &HRCGroupInfo::getComboColorList(int groupID) const
{
    const RCGroup *group = getRCGroup(groupID);
    return group ? group->getComboColorList() : HNode::EmptyStringList;
}

void HRCGroupInfo::getCombinedRooms(int roomID, int groupID, QList<QString> &rooms)
{
    rooms.clear();
    const RoomInfo *room = getRoomInfo(groupID, roomID);
    if (!room)
        return;
    QReadLocker locker(&m_lock);
    // Partners are looked up in the group named by the room's own record.
    const int ownGroup = room->getGroupID();
    const RCGroup *group = getRCGroup(ownGroup);
    const RCCombo *combo = group ? group->getCombo(room->getComboIndex()) : nullptr;
    if (!combo)
        return;
    QList<int> partners;
    combo->getCombinedRooms(roomID, partners);
    for (int partner : qAsConst(partners)) {
        const RoomInfo *info = getRoomInfo(ownGroup, partner);
        if (!info)
            continue;
        // A name with one dash, such as "Hall-East", contributes "East"; a name with no dash or
        // several is used whole.
        const QStringList parts = info->getName().split('-');
        rooms.append(parts.size() == 2 ? parts.at(1) : info->getName());
    }
}

bool HRCGroupInfo::isRoomInCombo(int roomID, int groupID, int comboIndex)
{
    // Takes the read lock itself, so a caller must not hold the write lock;
    // toggleRoomInSelectedCombo therefore asks before locking.
    QReadLocker locker(&m_lock);
    const RCGroup *group = getRCGroup(groupID);
    return group && group->isRoomInCombo(roomID, comboIndex);
}

QString HRCGroupInfo::toggleRoomInSelectedCombo(int roomID, int groupID, int selectedCombo, QString &color)
{
    RoomInfo *room = getRoomInfo(groupID, roomID);
    // An unknown room, or a combination index outside the colour list (below 0, or 8 or more),
    // gives an empty command and leaves color as it was.
    if (!room || selectedCombo < 0 || selectedCombo >= comboColors().size())
        return QString();
    RCGroup *group = getRCGroup(groupID);
    qCDebug(lcHardware).noquote()
        << QStringLiteral("Group %1 room %2 (%3) clicked.").arg(groupID).arg(roomID).arg(room->getName());
    qCDebug(lcHardware).noquote() << QStringLiteral("  currently in combo %1").arg(room->getComboIndex());

    QString command;
    bool oneLeft = false;
    // Clicking a room already in the selected combination takes it out and greys it.
    if (isRoomInCombo(roomID, groupID, selectedCombo)) {
        QWriteLocker locker(&m_lock);
        qCDebug(lcHardware).noquote() << QStringLiteral("  removing from combo %1").arg(selectedCombo);
        command = removeRoomFromCombo(room, groupID, selectedCombo, oneLeft);
        color = UnselectedColor;
    } else {
        QWriteLocker locker(&m_lock);
        // A room whose record shows no combination is looked up in the group, so that leaving
        // another combination first is not missed.
        int other = room->getComboIndex();
        if (other < 0 && group)
            other = group->getComboIndex(roomID);
        QString split;
        if (other >= 0 && other != selectedCombo) {
            qCDebug(lcHardware).noquote() << QStringLiteral("  removing from combo %1").arg(other);
            bool otherOneLeft = false;
            // The room leaves its other combination first; this removal's one-left flag plays no
            // part in the full-state check below.
            split = removeRoomFromCombo(room, groupID, other, otherOneLeft);
        }
        qCDebug(lcHardware).noquote() << QStringLiteral("  adding to combo %1").arg(selectedCombo);
        const QString join = addRoomToCombo(room, groupID, selectedCombo);
        // A failure to join wins over a split command; otherwise the two commands are joined with
        // ';', or whichever exists is used alone.
        if (join.startsWith(QLatin1String("FAILURE::")))
            command = join;
        else if (split.isEmpty() || join.isEmpty())
            command = split + join;
        else
            command = split + ';' + join;
        // The selected combination's colour is reported even when joining failed.
        color = comboColors().at(selectedCombo);
    }

    if (command.startsWith(QLatin1String("FAILURE::"))) {
        // The book no longer shows what the device runs: take its next reply.
        if (group)
            group->markLastReplyStale();
        return command;
    }
    // For a combiner room the click's command is replaced by the group's full state, unless that
    // ends with ",\r" or removing the room from the selected combination left a single room.
    if (room->getRoomType() == RoomType_Combiner && group && !command.isEmpty()) {
        qCDebug(lcHardware).noquote() << "command generated by click = " + command;
        const QString full = group->getFullCombosCommandString(m_lock);
        qCDebug(lcHardware).noquote() << "full-state command =          " + full;
        if (!full.endsWith(QLatin1String(",\r")) && !oneLeft)
            command = full;
    }
    return command;
}

QString HRCGroupInfo::addRoomToCombo(RoomInfo *room, int groupID, int comboIndex)
{
    RCGroup *group = getRCGroup(groupID);
    if (!room || !group)
        return QString();
    const QString command = group->addRoomToCombo(comboIndex, room->getRoomID(), room);
    // The room's index changes only when the group accepts the join.
    if (!command.startsWith(QLatin1String("FAILURE::")))
        room->setComboIndex(comboIndex);
    return command;
}

QString HRCGroupInfo::removeRoomFromCombo(RoomInfo *room, int groupID, int comboIndex, bool &oneLeft)
{
    oneLeft = false;
    RCGroup *group = getRCGroup(groupID);
    if (!room || !group)
        return QString();
    const QString command = group->removeRoomFromCombo(comboIndex, room->getRoomID(), room, oneLeft);
    // The index is cleared whatever the group returns, even an empty command.
    room->setComboIndex(-1);
    return command;
}

int HRCGroupInfo::groupOfReply(const QStringList &pieces)
{
    // "GRC <group>," before the first combination.
    QString head = pieces.first();
    // A reply "GRC 3,[1,2][4,5]" splits on '[' into "GRC 3,", "1,2]" and "4,5]", giving group 3
    // here; a head without the trailing comma reads as 0.
    if (!head.endsWith(','))
        return 0;
    head.chop(1);
    const QStringList parts = head.split(' ');
    // Anything but two space-separated words, or a second word that is no number, gives 0, which
    // matches no group.
    return parts.size() == 2 ? parts.at(1).toInt(nullptr, 10) : 0;
}

void HRCGroupInfo::setCombosFromGRCResponse(const QString &response)
{
    QString reply = response;
    // The trailing carriage return is dropped before splitting, but the repeat check compares the
    // reply as received.
    if (reply.endsWith('\r'))
        reply.chop(1);
    const QStringList pieces = reply.split('[');
    const int groupID = groupOfReply(pieces);
    RCGroup *group = groupID > 0 ? getRCGroup(groupID) : nullptr;
    // A repeat of the last reply is skipped unless the group was marked stale; a reply for an
    // unknown group is logged and then dropped.
    if (group && response == group->getLastReply() && !group->isLastReplyStale())
        return;
    qCDebug(lcHardware).noquote() << QTime::currentTime().toString(QStringLiteral("H:mm:ss.zzz")) +
                                         " GRC response: " + response.trimmed();
    if (!group)
        return;
    group->setLastReply(response);
    applyCombos(group, pieces);
}

void HRCGroupInfo::applyCombos(RCGroup *group, const QStringList &pieces)
{
    QWriteLocker locker(&m_lock);
    if (pieces.size() == 1) {
        // A reply with no bracketed part, such as "GRC 3,", empties the group's combinations.
        group->clearCombos(true);
    } else {
        QList<QList<int>> combos;
        for (int i = 1; i < pieces.size(); ++i) {
            QString piece = pieces.at(i);
            // A piece without a closing bracket is skipped; a number that does not parse becomes
            // 0.
            if (!piece.endsWith(']'))
                continue;
            piece.chop(1);
            QList<int> rooms;
            for (const QString &part : piece.split(','))
                rooms.append(part.toInt(nullptr, 10));
            combos.append(rooms);
        }
        group->setCombos(combos);
    }
    // Every room of the book is refreshed, not only this group's, still under the write lock.
    updateRoomComboIndexes();
}

void HRCGroupInfo::resetLastGrcResponse()
{
    for (RCGroup *group : qAsConst(m_groups)) {
        if (group)
            group->forgetLastReply();
    }
}

void HRCGroupInfo::resetLastGrcResponse(int groupID)
{
    if (RCGroup *group = getRCGroup(groupID))
        group->forgetLastReply();
}

void HRCGroupInfo::markGroupChanged(int groupID)
{
    if (RCGroup *group = getRCGroup(groupID))
        group->markLastReplyStale();
}

QString HRCGroupInfo::lastGrcResponse(int groupID) const
{
    const RCGroup *group = getRCGroup(groupID);
    return group ? group->getLastReply() : QString();
}

bool HRCGroupInfo::restoreReportedCombos(int groupID)
{
    RCGroup *group = getRCGroup(groupID);
    if (!group)
        return false;
    QString reply = group->getLastReply();
    if (reply.endsWith('\r'))
        reply.chop(1);
    const QStringList pieces = reply.split('[');
    // The stored reply is applied only when it names this group; otherwise, with nothing reported
    // yet, the combinations are cleared instead.
    if (groupOfReply(pieces) == groupID) {
        applyCombos(group, pieces);
    } else {
        // Nothing reported yet: no combination is confirmed.
        QWriteLocker locker(&m_lock);
        group->clearCombos(false);
        updateRoomComboIndexes();
    }
    // Marked stale so that the device's next reply is applied even when it repeats the restored
    // one.
    group->markLastReplyStale();
    return true;
}

void HRCGroupInfo::updateRoomComboIndexes()
{
    for (auto it = m_rooms.begin(); it != m_rooms.end(); ++it) {
        const QStringList parts = it.key().split('_');
        // Keys of any other shape are skipped; a room whose group record is missing gets index -1.
        if (parts.size() != 3)
            continue;
        const RCGroup *group = getRCGroup(parts.at(1).toInt(nullptr, 10));
        it.value()->setComboIndex(group ? group->getComboIndex(parts.at(2).toInt(nullptr, 10)) : -1);
    }
}

void HRCGroupInfo::consolidateRCGroupInfo(HChassis *other, QString groupID)
{
    if (!other)
        return;
    // The other chassis's book receives copies of this book's rooms of that group, with the group
    // created through addRoom as needed.
    copyGroupTo(other->getRCGroupInfo(), groupID.toInt(nullptr, 10));
}

void HRCGroupInfo::copyGroupTo(HRCGroupInfo *target, int groupID) const
{
    // Copying into the same book would replace the records being read.
    if (!target || target == this)
        return;
    for (const RoomInfo *room : m_rooms) {
        if (room->getGroupID() == groupID)
            target->addRoom(room);
    }
}

void HRCGroupInfo::clear()
{
    // The maps are swapped out first, so the book is already empty while the old records are
    // deleted; null group placeholders delete to nothing.
    const QMap<QString, RoomInfo *> rooms = std::exchange(m_rooms, {});
    qDeleteAll(rooms);
    const QMap<int, RCGroup *> groups = std::exchange(m_groups, {});
    qDeleteAll(groups);
}
