#pragma once

#include "Widgets/WSlider.h"

// The widget item of a pair of level buttons (panel keyword "levelbutton",
// "QmlLevelButtons.qml"): "+" and "-" step a level with the fader's range and
// step rules. First form: the type exists for QML and the factory.
class WLevelButtons : public WSlider
{
    Q_OBJECT

public:
    explicit WLevelButtons(QQuickItem *parent = nullptr);
    ~WLevelButtons() override;
};
