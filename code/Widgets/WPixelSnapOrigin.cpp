/*
 * Tracks where the parent item's origin falls in device pixels, together with the per-axis pixel
 * grid, and recomputes both in update(). update() runs on construction, on parent, scene and ratio
 * changes, and from the ancestor and window connections it renews before each recompute. It then
 * emits only the signals whose values moved.
 */
#include "Widgets/WPixelSnapOrigin.h"

#include "Widgets/WPixelSnap.h"

#include <QGuiApplication>

WPixelSnapOrigin::WPixelSnapOrigin(QQuickItem *parent) : QQuickItem(parent)
{
    update();
}

void WPixelSnapOrigin::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged || change == ItemSceneChange ||
        change == ItemDevicePixelRatioHasChanged)
        update();
}

void WPixelSnapOrigin::update()
{
    followAncestors();
    followWindow();
    const QQuickWindow *shownIn = window();
    // Without a window the application's ratio is used, and 1.0 when there is no application.
    const qreal ratio =
        shownIn ? shownIn->effectiveDevicePixelRatio() : (qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    const QSizeF grid = WPixelSnap::pixelsPerUnitOf(shownIn, ratio);
    const QQuickItem *parent = parentItem();
    const QPointF scene = parent ? parent->mapToScene(QPointF(0, 0)) : QPointF();
    // Scene (10, 4) on a grid of (1.5, 1.5) lands at device (15, 6).
    const QPointF device(scene.x() * grid.width(), scene.y() * grid.height());
    const bool gridMoved =
        !qFuzzyCompare(grid.width(), m_grid.width()) || !qFuzzyCompare(grid.height(), m_grid.height());
    const bool xMoved = device.x() != m_device.x();
    const bool yMoved = device.y() != m_device.y();
    // Stored before emitting so that handlers read the new values.
    m_grid = grid;
    m_device = device;
    if (gridMoved)
        emit gridChanged();
    if (xMoved)
        emit deviceXChanged();
    if (yMoved)
        emit deviceYChanged();
}

// Follows the moves of the parent and of every item above it.
void WPixelSnapOrigin::followAncestors()
{
    WPixelSnap::followAncestors(parentItem(), &m_ancestors, &m_ancestorConnections, this,
                                &WPixelSnapOrigin::update);
}

// Follows the size of the window, which sets the grid.
void WPixelSnapOrigin::followWindow()
{
    WPixelSnap::followWindow(this, &m_window, &m_windowConnections, this, &WPixelSnapOrigin::update);
}
