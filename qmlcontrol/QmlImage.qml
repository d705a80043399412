import QtQuick
import wimage 1.0

// A picture in its own rectangle or, with a fill mode of 0 or more, the
// panel's background. The widget sets the path, fill mode, opacity and
// cached width.
Item {
    id: root

    property real imageSize: 1.0
    property string path: ""
    property real ratio: 1
    property bool selEnable: true
    property int backgroundFillMode: 1
    property real imageOpacity: 1
    property int maxCachedImageWidth: 1024
    // Tiled pictures are loaded at half the item's height.
    property real tileSourceHeight: 0
    property bool showDimensions: false

    function isTiled(mode) {
        return mode >= Image.Tile && mode <= Image.TileHorizontally
    }

    function applyFillMode() {
        if (backgroundFillMode >= 0) {
            anchors.fill = parent
            z = 0
        } else {
            anchors.fill = undefined
            z = 1
        }
        // Decoded at most 8192 pixels high, like the cached width.
        tileSourceHeight = isTiled(backgroundFillMode) ? Math.min(height / 2, 8192) : 0
    }

    function fileName(text) {
        return text.substring(text.lastIndexOf("/") + 1)
    }

    x: 0
    y: 0
    width: 75
    height: 20
    visible: false

    onBackgroundFillModeChanged: applyFillMode()
    onPathChanged: showDimensions = fileName(path).indexOf("pixelDimensions") >= 0
    Component.onCompleted: applyFillMode()

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: "transparent"

        Image {
            id: picture

            anchors.fill: parent
            asynchronous: true
            source: root.path
            opacity: root.imageOpacity
            sourceSize.width: root.maxCachedImageWidth
            sourceSize.height: root.tileSourceHeight
            fillMode: root.backgroundFillMode < 0 || root.backgroundFillMode > Image.Pad
                      ? Image.PreserveAspectFit : root.backgroundFillMode
            onStatusChanged: if (status === Image.Error) widget.onImageError()

            // Measures pictures named "...pixelDimensions...".
            Column {
                anchors.centerIn: parent
                visible: root.showDimensions
                spacing: 2

                Text {
                    text: "Width = " + picture.width
                }
                Text {
                    text: "Height = " + picture.height
                }
                Text {
                    text: "The aspect ratio is " + (picture.width / picture.height).toFixed(3)
                }
                Text {
                    text: "The inverted aspect ratio is " + (picture.height / picture.width).toFixed(3)
                }
                Text {
                    text: "The rectangle below is " + sample.width + " x " + sample.height + " pixels"
                }
                Rectangle {
                    id: sample

                    width: 100
                    height: 100
                    color: "black"
                }
            }
        }
    }

    WImage {
        id: widget

        objectName: "widget"
    }
}
