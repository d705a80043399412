#pragma once

#include "Widgets/WPolygon.h"

#include <QTimer>

// A clickable polygon on a panel that switches the window to another panel
// of the same panel file (the panel-file key "path", in the control tree's
// path form: "..\Scene\Panel"). A press inside the outline starts a short
// jump timer, so that presses in quick succession make one jump.
class WRegion : public WPolygon
{
    Q_OBJECT

public:
    static constexpr int JumpInterval = 5;

    explicit WRegion(QQuickItem *parent = nullptr);

    bool isJumpPending() const { return m_jumpTimer.isActive(); }

public slots:
    // True (and the jump timer started again) when the point lies inside the
    // outline; false otherwise.
    bool outputPressed(float x, float y) override;
    // Asks the control's model to show the linked panel.
    void onJumpTimerTimeout();

private:
    QTimer m_jumpTimer;
};
