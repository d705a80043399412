#pragma once

#include "Widgets/WWidget.h"

// A coloured, bordered rectangle drawn behind other controls of a panel. The
// same class carries a panel's bounds rectangle (QmlBounds.qml), which draws
// nothing and only marks the extent the panel is scaled from.
class WFrame : public WWidget
{
    Q_OBJECT

public:
    explicit WFrame(QQuickItem *parent = nullptr);

    void initialize() override;
    void load(QQuickItem *parent) override;
    // The rectangle keys of the base, then "shape" and "shadow" (taken, no
    // effect), "fieldcolor", "bordercolor", "borderwidth" and "hasBorder".
    bool process(QString &key, const QString &value) override;
};
