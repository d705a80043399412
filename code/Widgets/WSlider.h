#pragma once

#include "Widgets/WWidget.h"

// The widget item of a fader (panel keyword "slider", "QmlFader.qml").
// First form: the type exists for QML and the factory, with the base's
// behaviour; step scaling, limits and send coalescing come with the fader.
class WSlider : public WWidget
{
    Q_OBJECT

public:
    explicit WSlider(QQuickItem *parent = nullptr);
    ~WSlider() override;
};
