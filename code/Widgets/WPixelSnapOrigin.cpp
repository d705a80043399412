#include "Widgets/WPixelSnapOrigin.h"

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
    QList<QPointer<QQuickItem>> chain;
    for (QQuickItem *item = parentItem(); item; item = item->parentItem())
        chain.append(item);
    if (chain == m_ancestors)
        return;
    for (const QPointer<QQuickItem> &item : std::as_const(m_ancestors)) {
        if (item)
            disconnect(item, nullptr, this, nullptr);
    }
    m_ancestors = chain;
    for (QQuickItem *item : std::as_const(chain)) {
        connect(item, &QQuickItem::xChanged, this, &WPixelSnapOrigin::update);
        connect(item, &QQuickItem::yChanged, this, &WPixelSnapOrigin::update);
        connect(item, &QQuickItem::parentChanged, this, &WPixelSnapOrigin::update);
    }
}
