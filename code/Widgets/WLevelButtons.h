#pragma once

#include "Widgets/WSlider.h"

// The widget item of a pair of level buttons (panel keyword "levelbutton",
// "QmlLevelButtons.qml"): "+" and "-" step a level with the fader's range,
// step and link rules, and the value is written as text between them. Unlike
// the fader, every step is sent at once (a held button repeats in the QML
// file), and the label is the widget's own "text".
class WLevelButtons : public WSlider
{
    Q_OBJECT

public:
    explicit WLevelButtons(QQuickItem *parent = nullptr);
    ~WLevelButtons() override;

    void initialUpdate() override;
    // Rectangle, data and fraction keys of the base; "knobcolor", "text",
    // "hasBorder" and "isCircularEnabled".
    bool process(QString &key, const QString &value) override;
    // Only the base's: level buttons do not look for tone equalisers.
    void setNode(HNode *node) override;
    void setTransform(TTransform *transform) override;
    bool isWidget(const QString &keyword) override;
    void disconnectNodeSignalSlots() override;
    void linkValue(WWidget *source) override;
    void takeUserValue(float displayValue) override;

    // As the fader's, and also writes the value as text to "valueText":
    // "80%" for a percent parameter, "-9.5" otherwise.
    float getLinkValue(float steps);
    void setLabel();

public slots:
    void setState() override;
    // One step of a button: sent at once, the end of the range again too.
    void outputValue(int value) override;

private:
    void sendNextValue();
};
