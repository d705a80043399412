/*
 * Geometry helpers for tests of Qt Quick items: the scene rectangle of an item, a text form with
 * one decimal for failure messages, and the scene rectangle of the text a Text item paints. That
 * last one is worked out from the item's padding, content size and alignment properties.
 */
#pragma once

#include <QQuickItem>
#include <QRectF>
#include <QString>

// Where an item lies in its window's scene.
inline QRectF sceneRectOf(const QQuickItem *item)
{
    // The item's own rectangle is mapped, so every transform of its ancestors applies.
    return item->mapRectToScene(QRectF(QPointF(0, 0), item->size()));
}

// A rectangle as a test's message tells it.
inline QString describeRect(const QRectF &rect)
{
    return QStringLiteral("%1x%2 at (%3, %4)")
        .arg(rect.width(), 0, 'f', 1)
        .arg(rect.height(), 0, 'f', 1)
        .arg(rect.x(), 0, 'f', 1)
        .arg(rect.y(), 0, 'f', 1);
}

// Where a Text item draws its text, in scene coordinates.
inline QRectF paintedTextRect(const QQuickItem *text)
{
    const qreal left = text->property("leftPadding").toReal();
    const qreal right = text->property("rightPadding").toReal();
    const qreal top = text->property("topPadding").toReal();
    const qreal bottom = text->property("bottomPadding").toReal();
    const qreal contentWidth = text->property("contentWidth").toReal();
    const qreal contentHeight = text->property("contentHeight").toReal();
    const int horizontal = text->property("effectiveHorizontalAlignment").toInt();
    const int vertical = text->property("verticalAlignment").toInt();
    // Spare room is what remains inside the padding after the content. For example, a 100-wide
    // item with padding 10 on each side and content 60 wide has 20 spare.
    const qreal spareWidth = text->width() - left - right - contentWidth;
    const qreal spareHeight = text->height() - top - bottom - contentHeight;
    qreal x = left;
    // Right alignment shifts x by all the spare room and centre alignment by half (10 in the
    // example above). Left alignment keeps x at the left padding.
    if (horizontal & Qt::AlignRight)
        x += spareWidth;
    else if (horizontal & Qt::AlignHCenter)
        x += spareWidth / 2;
    qreal y = top;
    // The same rule holds vertically. Negative spare room, from content larger than the item,
    // moves the rectangle up or left.
    if (vertical & Qt::AlignBottom)
        y += spareHeight;
    else if (vertical & Qt::AlignVCenter)
        y += spareHeight / 2;
    return text->mapRectToScene(QRectF(x, y, contentWidth, contentHeight));
}
