/*
 * Keeps the drop site's held control, its id and the held control's link back to the site's own
 * control in step, one control at a time.
 */
#include "Widgets/WDropSite.h"

#include "Controls/CControl.h"

WDropSite::WDropSite(QQuickItem *parent) : WWidget(parent) {}

CControl *WDropSite::getHeldControl() const
{
    return m_pHeld.data();
}

void WDropSite::setChild(CControl *control)
{
    if (!control) {
        if (m_pHeld)
            m_pHeld->setDropSite(nullptr);
        m_pHeld = nullptr;
        m_id = 0;
        return;
    }
    // Switching to another control releases the previous one; handing in the same control again
    // keeps its link.
    if (m_pHeld && m_pHeld != control)
        m_pHeld->setDropSite(nullptr);
    m_pHeld = control;
    m_id = control->getID();
    CControl *own = getParentControl();
    if (own) {
        if (WWidget *label = own->findWidget(QStringLiteral("label")))
            label->setTitle(control->getTitle());
    }
    // With no parent control, the held control gets a null drop site.
    control->setDropSite(own);
}
