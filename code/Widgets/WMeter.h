#pragma once

#include "Widgets/WWidget.h"

// The widget item of a bar level meter (panel keyword "meter",
// "QmlMeter.qml"). First form: the type exists for QML and the factory;
// ranges, colour breaks, peak hold and refresh rates come with the meter.
class WMeter : public WWidget
{
    Q_OBJECT

public:
    explicit WMeter(QQuickItem *parent = nullptr);
    ~WMeter() override;
};
