#pragma once

#include "Widgets/WWidget.h"

// A place on a panel where a control can be held. No panel-file keyword
// creates one yet; the type exists for QML and for the control tree's
// external links (a widget whose id is a control's id holds that control).
class WDropSite : public WWidget
{
    Q_OBJECT

public:
    explicit WDropSite(QQuickItem *parent = nullptr);

    // Holds the control: takes its id, shows its title on the "label" widget
    // of the drop site's own control and becomes the held control's drop
    // site. Null lets the held control go and sets the id to 0.
    void setChild(CControl *control) override;

    // The kind of control this site accepts; a dragged parameter of the same
    // type may be dropped here.
    QString getControlType() const { return m_controlType; }
    void setControlType(const QString &type) { m_controlType = type; }
    CControl *getHeldControl() const;

private:
    QPointer<CControl> m_pHeld;
    QString m_controlType;
};
