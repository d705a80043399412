#pragma once

#include <QList>
#include <QPointer>
#include <QQuickItem>

// Where its parent item's origin lands on the device: the scene position
// of the parent's (0, 0) times the window's device pixel ratio, kept up to
// date as the parent or any item above it moves. QML uses it to put thin
// lines on whole device pixels: a line at y in the parent starts on the
// device pixel row round(deviceY + y * devicePixelRatio).
class WPixelSnapOrigin : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(qreal deviceX READ deviceX NOTIFY originChanged)
    Q_PROPERTY(qreal deviceY READ deviceY NOTIFY originChanged)
    Q_PROPERTY(qreal devicePixelRatio READ devicePixelRatio NOTIFY originChanged)

public:
    explicit WPixelSnapOrigin(QQuickItem *parent = nullptr);

    qreal deviceX() const { return m_device.x(); }
    qreal deviceY() const { return m_device.y(); }
    qreal devicePixelRatio() const { return m_ratio; }
signals:
    void originChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private slots:
    void update();

private:
    void followAncestors();

    QPointF m_device;
    qreal m_ratio = 1.0;
    QList<QPointer<QQuickItem>> m_ancestors;
};
