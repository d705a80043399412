/*
 * Finds the rectangle where a QML Text item draws its text. It reads padding, content size and
 * alignment through the property system, places the content inside the padded box and maps the
 * result to scene coordinates.
 */
#pragma once

#include <QQuickItem>
#include <QRectF>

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
    // This is the space left over inside the padding. For example, width 200, padding 10 on each
    // side and content 120 leave 60, so centred text starts at x = 10 + 30 = 40.
    const qreal spareWidth = text->width() - left - right - contentWidth;
    const qreal spareHeight = text->height() - top - bottom - contentHeight;
    qreal x = left;
    if (horizontal & Qt::AlignRight)
        x += spareWidth;
    else if (horizontal & Qt::AlignHCenter)
        x += spareWidth / 2;
    qreal y = top;
    if (vertical & Qt::AlignBottom)
        y += spareHeight;
    else if (vertical & Qt::AlignVCenter)
        y += spareHeight / 2;
    return text->mapRectToScene(QRectF(x, y, contentWidth, contentHeight));
}
