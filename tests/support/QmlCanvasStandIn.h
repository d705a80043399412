#pragma once

#include "Utilities/UScreenMetrics.h"
#include "Views/VModeManager.h"

#include <QObject>

// A plain object in the place of the QML canvas, on a pinned 1920x1080
// screen, for tests of the canvas and the widgets without a QML scene. Undone
// when it goes.
class QmlCanvasStandIn
{
public:
    QmlCanvasStandIn()
    {
        UScreenMetrics::pinPrimaryScreenSize(QSize(1920, 1080));
        VModeManager::instance()->setQMLCanvas(&m_canvas);
    }
    ~QmlCanvasStandIn()
    {
        VModeManager::instance()->setQMLCanvas(nullptr);
        UScreenMetrics::unpin();
    }
    QmlCanvasStandIn(const QmlCanvasStandIn &) = delete;
    QmlCanvasStandIn &operator=(const QmlCanvasStandIn &) = delete;

    QObject *object() { return &m_canvas; }

private:
    QObject m_canvas;
};
