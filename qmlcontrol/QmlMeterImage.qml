import QtQuick
import "PixelLines.js" as PixelLines
import wmeterimage 1.0
import wpicture 1.0

// A compact meter: a label over one of four level images. The widget writes
// the image path, its opacity and size, and the label by property name.
Item {
    id: root

    property string path: ""
    property bool selEnable: true
    property real imageOpacity: 1
    property string text: ""
    // The part of the space below the label that the image may fill.
    property real imageSize: 1

    x: 0
    y: 0
    z: 1
    width: 75
    height: 20
    visible: false

    Rectangle {
        anchors.fill: parent
        color: "transparent"
    }

    Text {
        id: label

        anchors.top: parent.top
        width: parent.width
        height: root.height * 0.1
        font.pixelSize: Math.max(1, root.height * 0.2)
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        color: intrf.textColor
        text: root.text
    }

    Item {
        objectName: "imageArea"
        anchors.top: label.bottom
        // 10 pixels of a screen at ratio 1: the window keeps its physical
        // size, so that at every ratio the image keeps the room it has at 1.
        anchors.topMargin: 10 * PixelLines.screenPixel(Screen.devicePixelRatio)
        anchors.bottom: parent.bottom
        width: parent.width

        Image {
            objectName: "meterImage"
            anchors.centerIn: parent
            width: parent.width * Math.max(0.1, Math.min(1, root.imageSize))
            height: parent.height * Math.max(0.1, Math.min(1, root.imageSize))
            source: pictureSource.source
            sourceSize: pictureSource.sourceSize
            asynchronous: pictureSource.asynchronous
            fillMode: Image.PreserveAspectFit
            opacity: root.imageOpacity

            WPicture {
                id: pictureSource

                path: root.path
            }
        }
    }

    WMeterImage {
        objectName: "widget"
    }
}
