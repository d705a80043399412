/*
 * A room-combining group node: it reaches its group's records through the room-combining book of
 * the chassis it sits directly under, creates or refreshes one room child per room, and relays
 * room clicks through the book's rules back to the rooms as colour, command or error signals.
 * Polling goes through getQueryMessage, which starts a single-shot hold-off timer that
 * isQueryActive reports, and setQueryResponse, which hands the reply to the book and tells the
 * rooms to refresh. Its findNode overloads and node lists answer for the group itself as well as
 * for its rooms.
 */
#include "Hardware/HRCGroup.h"

#include "Hardware/HChassis.h"
#include "Hardware/HGroupLookup.h"
#include "Hardware/HNodeFactory.h"
#include "Hardware/HRCGroupInfo.h"
#include "Hardware/HRCRoom.h"
#include "Hardware/RCGroup.h"
#include "Utilities/UDefaultTime.h"

namespace {
// Shared by every group constructed afterwards.
UDefaultTime g_defaultQueryHoldOff(HRCGroup::QueryHoldOffMs);
} // namespace

void HRCGroup::setDefaultQueryHoldOff(int ms)
{
    g_defaultQueryHoldOff.set(ms);
}

int HRCGroup::defaultQueryHoldOff()
{
    return g_defaultQueryHoldOff.get();
}

HRCGroup::HRCGroup()
{
    m_typeNum = QStringLiteral("0");
    m_title = tr("RCGroup");
    m_queryActiveTimer.setSingleShot(true);
    // The interval is fixed here, so a later setDefaultQueryHoldOff leaves this group's hold-off
    // as it was.
    m_queryActiveTimer.setInterval(defaultQueryHoldOff());
}

int HRCGroup::groupNumber() const
{
    // The group's id string as a number picks its record in the book.
    return toNumber(m_id);
}

HRCGroupInfo *HRCGroup::getRCGroupInfo()
{
    // Only a direct parent that is a chassis yields a book; under any other parent the book-backed
    // answers fall back to their defaults.
    HChassis *chassis = m_parent ? m_parent->asChassis() : nullptr;
    return chassis ? chassis->getRCGroupInfo() : nullptr;
}

HRCRoom *HRCGroup::isRoomAlreadyPresent(const QString &id, bool reload)
{
    // Outside a reload every room is treated as new; on a reload a child with the same id is
    // reused, or null is returned if that child is no room.
    if (!reload)
        return nullptr;
    for (HNode *child : qAsConst(m_children)) {
        if (child->getID() == id)
            return qobject_cast<HRCRoom *>(child);
    }
    return nullptr;
}

void HRCGroup::connectRoom(HRCRoom *room)
{
    // The reply notice goes straight through; the other connections are queued, so their handlers
    // run from the event loop rather than inside the emitting call.
    QObject::connect(this, &HNode::queryResponseReady, room, &HNode::queryResponseReady);
    QObject::connect(room, &HRCRoom::roomControlClicked, this, &HRCGroup::onRoomControlClicked,
                     Qt::QueuedConnection);
    QObject::connect(this, &HNode::updateRoomColor, room, &HRCRoom::onUpdateRoomColor, Qt::QueuedConnection);
    QObject::connect(this, &HNode::sendMessage, room, &HRCRoom::onSendMessage, Qt::QueuedConnection);
    QObject::connect(this, &HNode::showErrorDialog, room, &HRCRoom::onShowErrorDialog, Qt::QueuedConnection);
}

bool HRCGroup::addRCRooms(HNodeFactory *factory, bool reload)
{
    clearEmpty();
    HRCGroupInfo *book = getRCGroupInfo();
    const RCGroup *group = book ? book->getRCGroup(groupNumber()) : nullptr;
    if (!group)
        return false;

    // Rooms are numbered from 1 and the loop stops at the first number the group lacks: with rooms
    // 1, 2 and 4 only 1 and 2 are made.
    for (int roomID = 1; group->hasRoom(roomID); ++roomID) {
        const QString id = QString::number(roomID);
        const QString label = "[" + book->getRoomName(group->getGroupID(), roomID) + "]";
        const int nodeID = book->getRoomNodeID(group->getGroupID(), roomID);

        // A reused room keeps its object; only its label, node id and referenced flag are
        // refreshed, and it is not connected again.
        if (HRCRoom *present = isRoomAlreadyPresent(id, reload)) {
            if (present->getLabel() != label)
                present->setLabel(label);
            present->setNodeID(nodeID);
            present->setFlag(FlagReferenced);
            continue;
        }

        HNode *node = factory ? factory->getNode(QStringLiteral("RCRoom"), QString()) : nullptr;
        auto *room = qobject_cast<HRCRoom *>(node);
        if (!room) {
            // A node that is not a room is deleted and that room number gets no child.
            delete node; // not a room: skipped
            continue;
        }
        room->setLabel(label);
        room->setFlag(FlagReferenced);
        room->clearEmpty();
        room->setID(id);
        room->setRoomNumber(roomID);
        room->setNodeID(nodeID);
        // connectRoom runs once per newly made room, after it has been added.
        addNode(room);
        connectRoom(room);
    }
    // Clears the book's memory of the group's last reply, against which setCombosFromGRCResponse
    // compares new replies.
    book->resetLastGrcResponse(group->getGroupID());
    return true;
}

QString HRCGroup::getRoomColor(int roomID)
{
    HRCGroupInfo *book = getRCGroupInfo();
    // Without a book every room shows this fallback colour.
    return book ? book->getRoomColor(groupNumber(), roomID) : QStringLiteral("lightblue");
}

int HRCGroup::getSelectedComboIndex()
{
    return m_selectedComboIndex;
}

void HRCGroup::setSelectedComboIndex(int index)
{
    m_selectedComboIndex = index;
}

const QList<QString> &HRCGroup::getComboColorList()
{
    HRCGroupInfo *book = getRCGroupInfo();
    // A reference is returned, so the fallback is the shared empty list rather than a temporary.
    return book ? book->getComboColorList(groupNumber()) : EmptyStringList;
}

void HRCGroup::getCombinedRooms(int roomID, QList<QString> &rooms)
{
    if (HRCGroupInfo *book = getRCGroupInfo())
        book->getCombinedRooms(roomID, groupNumber(), rooms);
}

bool HRCGroup::isQueryActive()
{
    // True for the hold-off interval after each getQueryMessage.
    return m_queryActiveTimer.isActive();
}

void HRCGroup::startQueryActiveTimer()
{
    m_queryActiveTimer.start();
}

QString HRCGroup::getQueryMessage()
{
    startQueryActiveTimer();
    // For example group id 3 gives "GRC 3\r"; building the message restarts the hold-off, so
    // asking for it counts as sending a query.
    return QStringLiteral("GRC %1\r").arg(m_id);
}

void HRCGroup::setQueryResponse(const QString &response)
{
    HRCGroupInfo *book = getRCGroupInfo();
    if (!book)
        return;
    book->setCombosFromGRCResponse(response);
    // The rooms are told to refresh even when the book skipped the reply as a repeat.
    emit queryResponseReady();
}

QString HRCGroup::getQueryResponse()
{
    return m_queryResponse;
}

void HRCGroup::updateFromReload(HNode *) {}

HNode *HRCGroup::findNode(QString category)
{
    // Asked for its own category the group answers as a plain node, for itself; any other category
    // goes to its rooms.
    if (category == getNodeCategory())
        return HNode::findNode(category);
    return HComposite::findNode(category);
}

HNode *HRCGroup::findNode(int nodeID)
{
    // The group's own id is tried before its rooms.
    if (HNode *found = HNode::findNode(nodeID))
        return found;
    return HComposite::findNode(nodeID);
}

HNode *HRCGroup::findNode(const QString &category, int nodeID)
{
    if (category == getNodeCategory())
        return HNode::findNode(category, nodeID);
    return HComposite::findNode(category, nodeID);
}

HNode *HRCGroup::findNode(const QString &field, const QString &value)
{
    // Field lookups try the rooms first and the group itself last.
    if (HNode *found = HComposite::findNode(field, value))
        return found;
    return HNode::findNode(field, value);
}

HNode *HRCGroup::findNode(const QString &category, const QString &field, const QString &value)
{
    if (category == getNodeCategory())
        return HNode::findNode(category, field, value);
    return HComposite::findNode(category, field, value);
}

void HRCGroup::markAllNodesUnreferenced(bool)
{
    // Only the group's own flag is cleared; its rooms keep theirs, whatever keepSelf says.
    clrFlag(FlagReferenced);
}

// Unlike other composites the group adds to the caller's list: it is asked
// while its chassis collects the nodes of a category.
bool HRCGroup::getNodeList(QString category, QList<HNode *> *list)
{
    if (!list)
        return false;
    // Rooms are asked first and the group appended last; the result is true whenever the list
    // holds anything, entries from before the call included.
    for (HNode *child : qAsConst(m_children))
        child->getNodeList(category, list);
    if (category == getNodeCategory())
        list->append(this);
    return !list->isEmpty();
}

bool HRCGroup::getExpandedNodeList(QString category, QList<HNode *> *list)
{
    if (!list)
        return false;
    for (HNode *child : qAsConst(m_children))
        child->getExpandedNodeList(category, list);
    if (category == getNodeCategory())
        list->append(this);
    return !list->isEmpty();
}

void HRCGroup::setProtocol(PProtocol *protocol)
{
    m_protocol = protocol;
    // Stored on the group before the composite passes it on to the rooms.
    HComposite::setProtocol(protocol);
}

HNode *HRCGroup::selectChassis(HNode *mainChassis, HNode *)
{
    return mainChassis;
}

QString HRCGroup::getPlatform()
{
    return QStringLiteral("Vantor");
}

HNode *HRCGroup::isNodeAlreadyPresent(HNode *parent)
{
    // Duplicates are matched by node id before anything else.
    return HGroupLookup::findAlreadyPresent(this, parent, HGroupLookup::Rule::NodeIdFirst);
}

void HRCGroup::setParent(HNode *parent)
{
    HNode::setParent(parent);
    // Each time the group is placed under a parent, the parent is handed the group's index and
    // label.
    if (parent)
        parent->setRCGroupName(m_index, m_label);
}

QString HRCGroup::getNodeCategory()
{
    // An identifier: written to panel files and compared on lookups.
    return QStringLiteral("RCGroups");
}

void HRCGroup::onRoomControlClicked(int roomID)
{
    HRCGroupInfo *book = getRCGroupInfo();
    if (!book)
        return;
    QString color;
    // The book fills color; the result is a command, empty when nothing is to be sent, or a text
    // starting with "FAILURE::".
    const QString result =
        book->toggleRoomInSelectedCombo(roomID, groupNumber(), m_selectedComboIndex, color);
    if (result.startsWith(QLatin1String("FAILURE::"))) {
        // The prefix is stripped and the rest shown; no colour or command goes out for a failure.
        emit showErrorDialog(QString(result).remove(QStringLiteral("FAILURE::")), roomID);
        return;
    }
    if (!result.isEmpty()) {
        // The device may refuse or ignore the command: its next reply is
        // taken even when it repeats the last one.
        book->markGroupChanged(groupNumber());
    }
    // Both signals go out for every other result, an empty command included, so the room's colour
    // is updated even when nothing is sent.
    emit updateRoomColor(color, roomID);
    emit sendMessage(result, roomID);
}

void HRCGroup::restoreReportedState()
{
    HRCGroupInfo *book = getRCGroupInfo();
    // Nothing is emitted when there is no book or the book does not know the group.
    if (!book || !book->restoreReportedCombos(groupNumber()))
        return;
    emit queryResponseReady();
}
