import QtQuick
import wmeter 1.0
import "../qml/objects"

// A bar level meter: label, gauge and units. The widget writes the label,
// the segment lengths and colours, and the marker and peak lines by property
// name.
Item {
    id: root

    property real colorStopPoint1: 0.667
    property real colorStopPoint2: 0.233
    property real colorStopPoint3: 0.1
    property string colorAtPoint1: "#C3C3C3"
    property string colorAtPoint2: "#C3C3C3"
    property string colorAtPoint3: "#C3C3C3"
    property string text: ""
    property bool selEnable: true
    property bool isMarkerEnabled: false
    property real markerLevelPoint: 0
    property real peakLevelPoint: 0
    property bool isPeakEnabled: false
    property color textColor: intrf.textColor

    x: 0
    y: 0
    z: 1
    width: 25
    height: 320
    visible: false

    Text {
        id: label

        anchors.top: parent.top
        width: parent.width
        height: root.height * 0.06
        font.pixelSize: Math.max(1, height * 0.7)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        color: root.textColor
        text: root.text
    }

    MeterGauge {
        id: gauge

        objectName: "gauge"
        anchors.top: label.bottom
        width: parent.width
        height: root.height * 0.87
        maximumValue: widget.maximum
        minimumValue: widget.minimum
        tickmarkStepSize: 6
        minorTickmarkCount: 5
        markerLevel: root.markerLevelPoint
        isMarkerLevelEnabled: root.isMarkerEnabled
        peakLevel: root.peakLevelPoint
        isPeakLevelEnabled: root.isPeakEnabled
        stopPoint1: root.colorStopPoint1
        stopPoint2: root.colorStopPoint2
        stopPoint3: root.colorStopPoint3
        colorAt1: root.colorAtPoint1
        colorAt2: root.colorAtPoint2
        colorAt3: root.colorAtPoint3
        textColor: root.textColor
        pixelScale: intrf.pixelScale
    }

    Text {
        anchors.top: gauge.bottom
        anchors.topMargin: root.height * 0.01
        width: parent.width
        height: root.height * 0.06
        font.pixelSize: Math.max(1, height * 0.7)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        color: root.textColor
        text: widget.unitsText
    }

    WMeter {
        id: widget

        objectName: "widget"
    }
}
