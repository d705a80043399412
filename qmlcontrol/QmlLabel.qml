import QtQuick
import QtQuick.Controls
import wlabel 1.0

// A caption. The widget writes text, alignment, colour and the switches below
// by property name.
Label {
    id: root

    property real textScale: 1.0
    property color textColor: intrf.textColor
    property bool enableEdit: false
    property bool selEnable: true
    property bool autoSize: false
    property real textSize: intrf.textSize * textScale
    property bool sliderLabel: false

    function updateTextSize() {
        textSize = autoSize ? height * 0.5 : height * 0.5 * textScale
    }

    x: 0
    y: 0
    z: 0
    width: 75
    height: 20
    visible: false
    rotation: 0
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignLeft
    font.family: "Helvetica"
    font.pixelSize: Math.max(1, textSize)
    color: textColor

    onHeightChanged: updateTextSize()
    onWidthChanged: updateTextSize()
    onTextChanged: updateTextSize()
    onTextScaleChanged: updateTextSize()

    WLabel {
        objectName: "widget"
    }
}
