#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// A left click at a point of the item (in its own coordinates), as the user
// makes it; false when there is no window or the item is not shown.
inline bool clickAt(QQuickWindow *window, QQuickItem *item, QPointF point)
{
    if (!window || !item || !item->isVisible())
        return false;
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, item->mapToScene(point).toPoint());
    return true;
}

// A left click at the item's centre.
inline bool click(QQuickWindow *window, QQuickItem *item)
{
    return item && clickAt(window, item, QPointF(item->width() / 2, item->height() / 2));
}
