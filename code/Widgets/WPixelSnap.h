#pragma once

#include <QList>
#include <QMatrix4x4>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSizeF>

// A correction on top of a QML image's own placement: moves and scales what
// it paints by less than a device pixel, so that a picture decoded at the
// size it is drawn lands on whole device pixels and is drawn 1:1, not
// filtered a second time between pixels.
class WPixelSnap : public QQuickTransform
{
    Q_OBJECT

public:
    explicit WPixelSnap(QObject *parent = nullptr);

    // Maps what is painted at `painted` (item coordinates) onto `target`.
    void setMapping(const QRectF &painted, const QRectF &target);
    void clear();
    bool isIdentity() const { return m_matrix.isIdentity(); }

    void applyTo(QMatrix4x4 *matrix) const override;

    // The device pixels one scene unit of `window` covers, per axis. The
    // graphics renderers draw the scene stretched over the window's whole
    // pixel size, its size times `devicePixelRatio` rounded: at a fractional
    // ratio and an odd size that is not the ratio itself, and a picture
    // placed on the ratio's grid lands between pixels, the more so the
    // further right or down. The software renderer paints at the ratio.
    static QSizeF pixelsPerUnitOf(const QQuickWindow *window, qreal devicePixelRatio);

    // Calls `slot` of `receiver` whenever `from` or an item above it moves
    // or is put under another parent; `ancestors` keeps the chain followed
    // so far, and is followed again when the chain changed. `connections`
    // keeps what was connected: the panel's items are the ancestors of
    // thousands of receivers, and a disconnect by receiver would walk all
    // of their connections each time.
    template <typename Receiver>
    static void followAncestors(QQuickItem *from, QList<QPointer<QQuickItem>> *ancestors,
                                QList<QMetaObject::Connection> *connections, Receiver *receiver,
                                void (Receiver::*slot)())
    {
        QList<QPointer<QQuickItem>> chain;
        for (QQuickItem *item = from; item; item = item->parentItem())
            chain.append(item);
        if (chain == *ancestors)
            return;
        disconnectAll(connections);
        *ancestors = chain;
        for (QQuickItem *item : std::as_const(chain)) {
            connections->append(QObject::connect(item, &QQuickItem::xChanged, receiver, slot));
            connections->append(QObject::connect(item, &QQuickItem::yChanged, receiver, slot));
            connections->append(QObject::connect(item, &QQuickItem::parentChanged, receiver, slot));
        }
    }

    // Calls `slot` of `receiver` whenever the window `item` is shown in
    // changes its size; `followed` keeps the window followed so far and
    // `connections` what was connected to it.
    template <typename Receiver>
    static void followWindow(QQuickItem *item, QPointer<QQuickWindow> *followed,
                             QList<QMetaObject::Connection> *connections, Receiver *receiver,
                             void (Receiver::*slot)())
    {
        QQuickWindow *shownIn = item ? item->window() : nullptr;
        if (shownIn == *followed)
            return;
        disconnectAll(connections);
        *followed = shownIn;
        if (shownIn) {
            connections->append(QObject::connect(shownIn, &QWindow::widthChanged, receiver, slot));
            connections->append(QObject::connect(shownIn, &QWindow::heightChanged, receiver, slot));
        }
    }

    // Ends each connection of the list (those of a sender since deleted are
    // gone already) and empties it.
    static void disconnectAll(QList<QMetaObject::Connection> *connections);

private:
    void setMatrix(const QMatrix4x4 &matrix);

    QMatrix4x4 m_matrix;
};
