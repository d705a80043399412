import QtQuick
import "PixelLines.js" as PixelLines
import wframe 1.0

// A coloured, bordered rectangle behind other controls. Presses on it stop
// here: they never reach controls beneath the frame.
Rectangle {
    id: root

    property color fieldColor: intrf.fieldColor
    property color borderColor: intrf.borderColor
    // The skin's corner radius is pixels of a screen at ratio 1: the window
    // keeps its physical size, so the corners are as round at every ratio.
    property real frameRadius: intrf.controlRadius * PixelLines.screenPixel(Screen.devicePixelRatio)
    property real borderWidth: 0.5
    property real trueWidth: borderWidth * intrf.pixelScale
    property bool selEnable: true
    property bool hasBorder: true

    x: 0
    y: 0
    z: 1
    width: 200
    height: 200
    visible: false
    color: fieldColor
    radius: frameRadius
    // At least one device pixel, on whole device pixels.
    border.width: PixelLines.lineWidth(trueWidth, Screen.devicePixelRatio)
    border.pixelAligned: false
    antialiasing: false
    border.color: hasBorder ? borderColor : "transparent"

    MouseArea {
        anchors.fill: parent
        propagateComposedEvents: false
    }

    WFrame {
        objectName: "widget"
    }
}
