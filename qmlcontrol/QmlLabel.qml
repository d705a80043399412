import QtQuick
import QtQuick.Controls
import wlabel 1.0

// A caption. The widget writes text, alignment, colour and the switches below
// by property name; the text inside stands where the alignment puts it.
Item {
    id: root

    property string text: ""
    property int textFormat: Text.AutoText
    property int horizontalAlignment: Text.AlignLeft
    property int verticalAlignment: Text.AlignVCenter
    property color color: textColor
    property alias font: shown.font
    readonly property alias contentWidth: shown.contentWidth
    readonly property alias contentHeight: shown.contentHeight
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
    implicitWidth: shown.implicitWidth
    implicitHeight: shown.implicitHeight

    onHeightChanged: updateTextSize()
    onWidthChanged: updateTextSize()
    onTextChanged: updateTextSize()
    onTextScaleChanged: updateTextSize()

    AlignedText {
        id: shown

        objectName: "labelText"
        boxVerticalAlignment: root.verticalAlignment
        horizontalAlignment: root.horizontalAlignment
        font.family: "Helvetica"
        font.pixelSize: Math.max(1, root.textSize)
        color: root.color
        text: root.text
        textFormat: root.textFormat
    }

    WLabel {
        objectName: "widget"
    }
}
