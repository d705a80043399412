/*
 * Provides the sub-pixel correction transform and two helpers. setMapping() builds a matrix taking
 * the painted rectangle onto the target, setMatrix() stores it and repaints only on a change, and
 * applyTo() multiplies it in unless it is the identity.
 */
#include "Widgets/WPixelSnap.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

WPixelSnap::WPixelSnap(QObject *parent) : QQuickTransform(parent) {}

void WPixelSnap::setMapping(const QRectF &painted, const QRectF &target)
{
    // An empty painted rectangle would make the scale divide by zero, so the correction is cleared
    // instead.
    if (painted.isEmpty() || target.isEmpty()) {
        clear();
        return;
    }
    QMatrix4x4 matrix;
    // Applied right to left: a point is moved by minus the painted origin, scaled, then moved to
    // the target origin. Painted (10,10,100,50) onto (10.5,10,101,50) sends x=10 to 10.5 and x=110
    // to 111.5.
    matrix.translate(float(target.x()), float(target.y()));
    matrix.scale(float(target.width() / painted.width()), float(target.height() / painted.height()));
    matrix.translate(float(-painted.x()), float(-painted.y()));
    setMatrix(matrix);
}

void WPixelSnap::clear()
{
    setMatrix(QMatrix4x4());
}

void WPixelSnap::applyTo(QMatrix4x4 *matrix) const
{
    if (!m_matrix.isIdentity())
        *matrix *= m_matrix;
}

void WPixelSnap::setMatrix(const QMatrix4x4 &matrix)
{
    // The fuzzy comparison skips repaints caused by float noise.
    if (qFuzzyCompare(matrix, m_matrix))
        return;
    m_matrix = matrix;
    update();
}

QSizeF WPixelSnap::pixelsPerUnitOf(const QQuickWindow *window, qreal devicePixelRatio)
{
    // A ratio of zero or below is treated as 1.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    if (!window || window->width() <= 0 || window->height() <= 0)
        return QSizeF(ratio, ratio);
    // The software renderer paints at the ratio itself.
    const QSGRendererInterface *renderer = window->rendererInterface();
    const QSGRendererInterface::GraphicsApi api =
        renderer ? renderer->graphicsApi() : QQuickWindow::graphicsApi();
    if (!QSGRendererInterface::isApiRhiBased(api))
        return QSizeF(ratio, ratio);
    // Rounded as the window's surface is.
    const QSize pixels = window->size() * ratio;
    return QSizeF(qreal(pixels.width()) / window->width(), qreal(pixels.height()) / window->height());
}

void WPixelSnap::disconnectAll(QList<QMetaObject::Connection> *connections)
{
    for (const QMetaObject::Connection &connection : std::as_const(*connections))
        QObject::disconnect(connection);
    connections->clear();
}
