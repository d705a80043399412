/*
 * Binds a room-shaped tile to a node and keeps its selected state in step with the node's room
 * color. Node signals arrive through the connections made in setNode. Colors pass through
 * applyColor, which raises isSelectedChanged only when the selected or unselected verdict flips.
 * Presses inside the outline ask the node to process a room click, unless the model's connection
 * indicator is red. Commands and error messages the node hands back are sent through the transform
 * and protocol, or logged and signalled, only when claimRoomMessage lets this tile act.
 */
#include "Widgets/WRoomSelection.h"

#include "Hardware/HRCGroupInfo.h"
#include "Hardware/HRCRoom.h"
#include "Model/MPanelHost.h"
#include "Protocol/PProtocol.h"
#include "RichText/WShownPlainText.h"
#include "Transforms/TTransform.h"
#include "Widgets/WLog.h"

#include <QDebug>

WRoomSelection::WRoomSelection(QQuickItem *parent) : WPolygon(parent), m_color(HRCGroupInfo::UnselectedColor)
{
}

bool WRoomSelection::process(QString &key, const QString &value)
{
    // Without a QML item no key is taken, the same rule the base keeps.
    if (!m_pWidget)
        return false;
    if (processRect(key, value))
        return true;
    // Handled before WPolygon::process, which would otherwise take them as the stored path and the
    // fill color.
    if (key == QLatin1String("path") || key == QLatin1String("fieldcolor"))
        return true;
    if (key == QLatin1String("selectedOpacity")) {
        // toFloat gives 0 for text that is not a number, and the signal is emitted even when the
        // value is unchanged.
        m_selectedOpacity = value.toFloat();
        emit selectedOpacityChanged();
        return true;
    }
    if (key == QLatin1String("unselectedOpacity")) {
        m_unselectedOpacity = value.toFloat();
        emit unselectedOpacityChanged();
        return true;
    }
    return WPolygon::process(key, value);
}

void WRoomSelection::setNode(HNode *node)
{
    // The old node's four connections go first, so a tile bound again does not react to both
    // nodes.
    if (m_pNode)
        disconnectNodeSignalSlots();
    WPolygon::setNode(node);
    if (!node)
        return;
    // Queued connections run the state and color updates later, from the receiver's event loop;
    // sendMessage and showErrorDialog are direct, so the send or the warning happens inside the
    // node's emit.
    connect(node, &HNode::queryResponseReady, this, &WRoomSelection::onQueryResponseReady,
            Qt::QueuedConnection);
    connect(node, &HNode::updateRoomColor, this, &WRoomSelection::onUpdateRoomColor, Qt::QueuedConnection);
    connect(node, &HNode::sendMessage, this, &WRoomSelection::onSendMessage, Qt::DirectConnection);
    connect(node, &HNode::showErrorDialog, this, &WRoomSelection::onShowErrorDialog, Qt::DirectConnection);
}

void WRoomSelection::disconnectNodeSignalSlots()
{
    if (!m_pNode)
        return;
    disconnect(m_pNode.data(), &HNode::queryResponseReady, this, &WRoomSelection::onQueryResponseReady);
    disconnect(m_pNode.data(), &HNode::updateRoomColor, this, &WRoomSelection::onUpdateRoomColor);
    disconnect(m_pNode.data(), &HNode::sendMessage, this, &WRoomSelection::onSendMessage);
    disconnect(m_pNode.data(), &HNode::showErrorDialog, this, &WRoomSelection::onShowErrorDialog);
}

void WRoomSelection::setState()
{
    // The color read from the node takes the same path as the pushed updates.
    if (m_pNode)
        applyColor(m_pNode->getRoomColor(-1));
}

void WRoomSelection::applyColor(const QString &color)
{
    // A new color is stored even when the verdict stays, so getColor always holds the latest one.
    // For example, going from one selected color to another leaves m_selected true and emits
    // nothing.
    if (color == m_color)
        return;
    m_color = color;
    const bool selected = color != HRCGroupInfo::UnselectedColor;
    if (selected == m_selected)
        return;
    m_selected = selected;
    emit isSelectedChanged();
}

void WRoomSelection::onQueryResponseReady()
{
    setState();
}

void WRoomSelection::onUpdateRoomColor(QString color, int)
{
    applyColor(color);
}

// Tiles bound to rooms without the claim (a plain node) each act.
bool WRoomSelection::claimRoomMessage()
{
    // qobject_cast gives null for a node that is not an HRCRoom, so such a node always passes; for
    // a room, its claimMessage answer decides.
    auto *room = qobject_cast<HRCRoom *>(m_pNode.data());
    return !room || room->claimMessage();
}

void WRoomSelection::onSendMessage(QString message, int)
{
    // The claim is checked last, so claimMessage is only called when there is a message, a
    // transform and a protocol.
    if (message.isEmpty() || !m_pTransform || !m_pProtocol || !claimRoomMessage())
        return;
    m_pTransform->setData(message);
    // A successful send ends here; a failed one is logged and, for an HRCRoom, reported to the
    // room.
    if (m_pProtocol->send(m_pTransform))
        return;
    qCWarning(lcWidgets) << "WRoomSelection: the room-combining command could not be sent";
    if (auto *room = qobject_cast<HRCRoom *>(m_pNode.data()))
        room->reportCommandNotSent();
}

void WRoomSelection::onShowErrorDialog(QString message, int)
{
    // Same claim as for commands: an unclaimed message is neither logged nor signalled.
    if (!claimRoomMessage())
        return;
    // The message names a room of the design file.
    const QString shown = WShownPlainText::shown(message, lcWidgets(), "Room Combine Failure");
    // The possibly shortened text is both logged and emitted, so the log and the QML message
    // agree.
    qCWarning(lcWidgets).noquote() << "Room Combine Failure:" << shown;
    emit roomCombineFailed(shown);
}

bool WRoomSelection::isConnectionIndicatorRed() const
{
    MPanelHost *model = getModel();
    // Matches "red" anywhere in the property's text; without a model the indicator counts as not
    // red.
    return model && model->getInterfaceProperty("connectInd").toString().contains(QLatin1String("red"));
}

bool WRoomSelection::outputPressed(float x, float y)
{
    // Every path returns true, so any press counts as handled, even one outside the outline; only
    // an inside press with a node reaches processRoomControlClick.
    if (isConnectionIndicatorRed())
        return true;
    if (inbounds(x, y) && m_pNode)
        m_pNode->processRoomControlClick();
    return true;
}
