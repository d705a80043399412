/*
 * Answers a room tile's questions from its parent node, and passes on only those parent signals
 * that name this room's number. Relaying a command or an error re-arms claimMessage, so exactly
 * one of the tiles that show the room handles it.
 */
#include "Hardware/HRCRoom.h"

#include "Hardware/HRCGroup.h"

HRCRoom::HRCRoom()
{
    m_typeNum = QStringLiteral("0");
    m_title = tr("RCRoom");
}

void HRCRoom::processRoomControlClick()
{
    emit roomControlClicked(m_roomNumber);
}

QString HRCRoom::getRoomColor(int)
{
    // Without a parent the room still answers with a fixed colour rather than an empty text.
    return m_parent ? m_parent->getRoomColor(m_roomNumber) : QStringLiteral("purple");
}

void HRCRoom::getCombinedRooms(int, QList<QString> &rooms)
{
    if (m_parent)
        m_parent->getCombinedRooms(m_roomNumber, rooms);
}

bool HRCRoom::isQueryActive()
{
    return m_parent && m_parent->isQueryActive();
}

QString HRCRoom::getQueryMessage()
{
    return m_parent ? m_parent->getQueryMessage() : QString();
}

void HRCRoom::setQueryResponse(const QString &response)
{
    if (m_parent)
        m_parent->setQueryResponse(response);
}

QString HRCRoom::getQueryResponse()
{
    return m_parent ? m_parent->getQueryResponse() : QString();
}

QString HRCRoom::getPlatform()
{
    return QStringLiteral("Vantor");
}

// An identifier, written to panel files and compared on lookups: never
// translated.
QString HRCRoom::getNodeCategory()
{
    return QStringLiteral("RCRooms");
}

void HRCRoom::onUpdateRoomColor(QString color, int id)
{
    if (id == m_roomNumber)
        emit updateRoomColor(color, id);
}

void HRCRoom::onSendMessage(QString message, int id)
{
    if (id != m_roomNumber)
        return;
    // Re-arming before the emit lets the first tile that reacts claim the command; every later
    // tile gets false from claimMessage.
    m_messageClaimed = false;
    emit sendMessage(message, id);
}

void HRCRoom::onShowErrorDialog(QString message, int id)
{
    if (id != m_roomNumber)
        return;
    m_messageClaimed = false;
    emit showErrorDialog(message, id);
}

bool HRCRoom::claimMessage()
{
    // m_messageClaimed starts true, so no tile can claim anything until a command or message has
    // been passed on.
    if (m_messageClaimed)
        return false;
    m_messageClaimed = true;
    return true;
}

void HRCRoom::reportCommandNotSent()
{
    // Only an HRCGroup parent is asked to restore its reported state; with any other parent, or
    // none, nothing happens.
    if (auto *group = qobject_cast<HRCGroup *>(m_parent))
        group->restoreReportedState();
}
