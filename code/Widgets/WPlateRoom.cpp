/*
 * Keeps a plate's own height apart from the height its room gives it, and ties the plate to the
 * WPlateLayout of the plate's parent item. followPlate adopts the parent as the plate and follows
 * its geometry, visibility and parent, and joinPage moves this object between page layouts. Every
 * such change ends in a scheduled pass that calls applyRoom.
 */
#include "Widgets/WPlateRoom.h"

#include "Widgets/WPlateLayout.h"

#include <algorithm>

WPlateRoom::WPlateRoom(QQuickItem *parent) : QQuickItem(parent) {}

WPlateRoom::~WPlateRoom()
{
    if (m_layout)
        m_layout->remove(this);
}

void WPlateRoom::setLeastHeight(qreal height)
{
    if (height == m_leastHeight)
        return;
    m_leastHeight = height;
    emit leastHeightChanged();
    relayOut();
}

void WPlateRoom::applyRoom(qreal room)
{
    QQuickItem *shown = plate();
    if (!shown)
        return;
    // (A text that starts above the plate's top cannot be cleared: the
    // plate keeps its given height over it.)
    const qreal height =
        (room > 0 && room < m_givenHeight) ? room : std::max(m_givenHeight, std::min(m_leastHeight, room));
    // With a given height of 40 and a least height of 100: room 30 gives 30, room 70 gives 70, no
    // limit gives 100, and room 0 or less keeps 40. The flag makes plateHeightChanged ignore this
    // write, so the given height stays and the plate can shrink back.
    m_applying = true;
    shown->setHeight(height);
    m_applying = false;
}

void WPlateRoom::componentComplete()
{
    QQuickItem::componentComplete();
    followPlate();
}

void WPlateRoom::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Before completion, componentComplete follows the plate once.
    if (change == ItemParentHasChanged && isComponentComplete())
        followPlate();
}

void WPlateRoom::followPlate()
{
    if (plate() == m_plate)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_plateConnections))
        disconnect(connection);
    m_plateConnections.clear();
    m_plate = plate();
    if (m_plate) {
        m_givenHeight = m_plate->height();
        emit givenHeightChanged();
        m_plateConnections = {
            connect(m_plate.data(), &QQuickItem::xChanged, this, &WPlateRoom::relayOut),
            connect(m_plate.data(), &QQuickItem::yChanged, this, &WPlateRoom::relayOut),
            connect(m_plate.data(), &QQuickItem::widthChanged, this, &WPlateRoom::relayOut),
            connect(m_plate.data(), &QQuickItem::visibleChanged, this, &WPlateRoom::relayOut),
            connect(m_plate.data(), &QQuickItem::heightChanged, this, &WPlateRoom::plateHeightChanged),
            connect(m_plate.data(), &QQuickItem::parentChanged, this, &WPlateRoom::joinPage),
        };
    }
    joinPage();
}

// The plate's room is found among the items beside it, those of its parent.
void WPlateRoom::joinPage()
{
    // Leaving first keeps this from being listed twice when the page stays the same.
    if (m_layout)
        m_layout->remove(this);
    QQuickItem *page = m_plate ? m_plate->parentItem() : nullptr;
    m_layout = page ? WPlateLayout::of(page) : nullptr;
    if (m_layout) {
        m_layout->add(this);
        m_layout->schedule();
    }
}

// A height the plate is given (not one its room gave it) is kept.
void WPlateRoom::plateHeightChanged()
{
    if (m_applying || !m_plate)
        return;
    m_givenHeight = m_plate->height();
    emit givenHeightChanged();
    relayOut();
}

void WPlateRoom::relayOut()
{
    if (m_layout)
        m_layout->schedule();
}
