#pragma once

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

// Where its parent item's origin lands on the device pixel grid the window
// is drawn on, kept up to date as the parent or any item above it moves and
// as the window is resized. That grid is the one the pictures snap to
// (WPixelSnap::pixelsPerUnitOf): on a graphics renderer at a fractional
// ratio and an odd window side it is not the ratio itself. QML uses it to
// put thin lines on whole device pixels: a line at y in the parent starts on
// the device pixel row round(deviceY + y * pixelsPerUnitY).
class WPixelSnapOrigin : public QQuickItem
{
    Q_OBJECT
    // Each told apart: a line placed by one axis is not placed again when
    // the panel moves along the other (a panel's rescale moves every item).
    Q_PROPERTY(qreal deviceX READ deviceX NOTIFY deviceXChanged)
    Q_PROPERTY(qreal deviceY READ deviceY NOTIFY deviceYChanged)
    // The device pixels one unit covers, per axis.
    Q_PROPERTY(qreal pixelsPerUnitX READ pixelsPerUnitX NOTIFY gridChanged)
    Q_PROPERTY(qreal pixelsPerUnitY READ pixelsPerUnitY NOTIFY gridChanged)

public:
    explicit WPixelSnapOrigin(QQuickItem *parent = nullptr);

    qreal deviceX() const { return m_device.x(); }
    qreal deviceY() const { return m_device.y(); }
    qreal pixelsPerUnitX() const { return m_grid.width(); }
    qreal pixelsPerUnitY() const { return m_grid.height(); }
signals:
    void deviceXChanged();
    void deviceYChanged();
    void gridChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private slots:
    void update();

private:
    void followAncestors();
    void followWindow();

    QPointF m_device;
    QSizeF m_grid{1.0, 1.0};
    QList<QPointer<QQuickItem>> m_ancestors;
    QList<QMetaObject::Connection> m_ancestorConnections;
    // The window shown in, whose size sets the grid.
    QPointer<QQuickWindow> m_window;
    QList<QMetaObject::Connection> m_windowConnections;
};
