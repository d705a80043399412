#pragma once

#include <QRectF>
#include <QSize>

// How a page of the panel is matched to its window: the page's bounds, the
// factor that scales them to the window, and where an item then lies. The
// panel's scaling (CComposite::scalePanel(), WWidget::scale()) and the panel
// file's weight (XPanelCounter), which must see the page as it is drawn,
// both compute it here.
//
// A page's bounds are the rectangle of its first bounds item, when it has
// one; otherwise every item's rectangle united (an item without area, such
// as a picture filling the page, adds nothing). The page is scaled so that
// its bounds' height (on a screen at least twice as tall as wide, their
// width) fills the window's: y and height are multiplied by the factor, x
// and width multiplied or divided as the canvas's scaling mode says.
class CPageGeometry
{
public:
    // Adds an item's rectangle to the page's bounds.
    void addItem(const QRectF &rect);
    // Adds a bounds item's rectangle: the first one is the page's bounds.
    void addBoundsItem(const QRectF &rect);
    QRectF bounds() const { return m_hasBoundsItem ? m_boundsItem : m_united; }

    // Whether pages are matched to the window by their width: on a screen
    // at least twice as tall as wide.
    static bool scalesByWidth(const QSize &screen);
    // The factor that scales a page of `bounds` to a window of `size`
    // pixels on the side it is matched by; 0 when the page has no size to
    // scale by (it then stays as it is).
    static float factorFor(const QRectF &bounds, float size, bool byWidth);
    // Where an item at `rect` lies once its page is scaled by `factor`
    // (never 0), each figure rounded to single precision.
    static QRectF scaled(const QRectF &rect, float factor, bool multiply);

private:
    QRectF m_united;
    QRectF m_boundsItem;
    bool m_hasBoundsItem = false;
};
