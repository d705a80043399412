/*
 * Collects a page's bounds from its items, then computes the factor and the scaled rectangles that
 * fit the page to its window.
 */
#include "Controls/CPageGeometry.h"

#include <cmath>

void CPageGeometry::addItem(const QRectF &rect)
{
    m_united = m_united.united(rect);
}

void CPageGeometry::addBoundsItem(const QRectF &rect)
{
    // Only the first bounds item counts, so later bounds items cannot move the page's bounds.
    if (m_hasBoundsItem)
        return;
    m_hasBoundsItem = true;
    m_boundsItem = rect;
}

bool CPageGeometry::scalesByWidth(const QSize &screen)
{
    // The width test guards the division. For example, a 1080 by 2400 screen gives a ratio of
    // about 2.22, so its pages are scaled by width.
    return screen.width() > 0 && double(screen.height()) / screen.width() >= 2.0;
}

float CPageGeometry::factorFor(const QRectF &bounds, float size, bool byWidth)
{
    const float dimension = float(byWidth ? bounds.width() : bounds.height());
    // A page without size (or a window without size) cannot be scaled: the
    // factor would divide by zero here or in the widgets.
    if (!(dimension > 0.0f) || !std::isfinite(dimension))
        return 0.0f;
    const float factor = size / dimension;
    return factor > 0.0f && std::isfinite(factor) ? factor : 0.0f;
}

QRectF CPageGeometry::scaled(const QRectF &rect, float factor, bool multiply)
{
    const float x = float(rect.x());
    const float width = float(rect.width());
    // Only x and width follow the mode. With factor 2, an x of 10 becomes 20 when multiplying and
    // 5 when dividing, while y and height are always multiplied.
    const float newX = multiply ? x * factor : x / factor;
    const float newWidth = multiply ? width * factor : width / factor;
    return QRectF(qreal(newX), qreal(float(rect.y()) * factor), qreal(newWidth),
                  qreal(float(rect.height()) * factor));
}
