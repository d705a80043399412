/*
 * Turns presses inside the outline into one panel switch: each inside press restarts the
 * single-shot timer, whose timeout asks the model to select m_path.
 */
#include "Widgets/WRegion.h"

#include "Model/MPanelHost.h"

WRegion::WRegion(QQuickItem *parent) : WPolygon(parent)
{
    m_jumpTimer.setSingleShot(true);
    m_jumpTimer.setInterval(JumpInterval);
    connect(&m_jumpTimer, &QTimer::timeout, this, &WRegion::onJumpTimerTimeout);
}

bool WRegion::outputPressed(float x, float y)
{
    if (!inbounds(x, y))
        return false;
    m_jumpTimer.start();
    return true;
}

void WRegion::onJumpTimerTimeout()
{
    if (MPanelHost *model = getModel())
        model->selectPanel(m_path);
}
