#pragma once

#include <QMatrix4x4>
#include <QQuickItem>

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

private:
    void setMatrix(const QMatrix4x4 &matrix);

    QMatrix4x4 m_matrix;
};
