#pragma once

#include "Widgets/WWidget.h"

// The widget item of an image meter (panel keyword "meterimage",
// "QmlMeterImage.qml"): one of four small images chosen by the level. First
// form: the type exists for QML and the factory.
class WMeterImage : public WWidget
{
    Q_OBJECT

public:
    explicit WMeterImage(QQuickItem *parent = nullptr);
    ~WMeterImage() override;
};
