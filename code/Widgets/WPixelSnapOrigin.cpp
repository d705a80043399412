#include "Widgets/WPixelSnapOrigin.h"

#include "Widgets/WPixelSnap.h"

#include <QGuiApplication>
#include <QQuickWindow>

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
    const QQuickWindow *shownIn = window();
    const qreal ratio =
        shownIn ? shownIn->effectiveDevicePixelRatio() : (qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    const QQuickItem *parent = parentItem();
    const QPointF device = parent ? parent->mapToScene(QPointF(0, 0)) * ratio : QPointF();
    if (qFuzzyCompare(ratio, m_ratio) && device == m_device)
        return;
    m_ratio = ratio > 0 ? ratio : 1.0;
    m_device = device;
    emit originChanged();
}

// Follows the moves of the parent and of every item above it.
void WPixelSnapOrigin::followAncestors()
{
    WPixelSnap::followAncestors(parentItem(), &m_ancestors, this, &WPixelSnapOrigin::update);
}
