#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QQuickItem;
class WPlateRoom;

// The room of every plate (WPlateRoom) of one page, found in one pass over
// the page's items once per turn of the event loop in which a plate moved,
// resized, showed or hid: each plate stops at the nearest shown control
// beneath its given height and at the nearest text of a control beside it.
// The items are looked at once a pass, whatever the number of plates, so
// that no plate's work grows with the number of its neighbours.
class WPlateLayout : public QObject
{
    Q_OBJECT

public:
    // The layout of the plates whose parent item is `page`; made on first use
    // and owned by the page.
    static WPlateLayout *of(QQuickItem *page);

    void add(WPlateRoom *plate);
    void remove(WPlateRoom *plate);
    // Lays the plates out once, in a later turn of the event loop.
    void schedule();

private:
    explicit WPlateLayout(QQuickItem *page);
    void layOut();

    QQuickItem *m_page;
    QList<QPointer<WPlateRoom>> m_plates;
    bool m_scheduled = false;
};
