#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>

class WPlateLayout;

// Declared inside a plate (the QML root item of a swatch selector): lets a
// plate lower than `leastHeight` grow down to it, never over a control
// beneath it nor over the text of a control that starts within the plate's
// given height (WPlateLayout finds that room for every plate of a page at
// once). The height the panel gave is kept, so that the plate can shrink back.
class WPlateRoom : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(qreal leastHeight READ leastHeight WRITE setLeastHeight NOTIFY leastHeightChanged)
    Q_PROPERTY(qreal givenHeight READ givenHeight NOTIFY givenHeightChanged)

public:
    explicit WPlateRoom(QQuickItem *parent = nullptr);
    ~WPlateRoom() override;

    qreal leastHeight() const { return m_leastHeight; }
    void setLeastHeight(qreal height);
    qreal givenHeight() const { return m_givenHeight; }

    // The plate: the item this one is declared in.
    QQuickItem *plate() const { return parentItem(); }
    // Gives the plate the height its room allows (`room` below its top,
    // infinite for no limit).
    void applyRoom(qreal room);

signals:
    void leastHeightChanged();
    void givenHeightChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void followPlate();
    void joinPage();
    void plateHeightChanged();
    void relayOut();

    qreal m_leastHeight = 0;
    qreal m_givenHeight = 0;
    bool m_applying = false;
    QPointer<QQuickItem> m_plate;
    QPointer<WPlateLayout> m_layout;
    QList<QMetaObject::Connection> m_plateConnections;
};
