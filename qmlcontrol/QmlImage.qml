import QtQuick
import wimage 1.0
import wpicture 1.0

// A picture in its own rectangle or, with a fill mode of 0 or more, the
// panel's background. The widget sets the path, fill mode, opacity and
// cached width, and decides what is decoded.
Item {
    id: root

    property real imageSize: 1.0
    property string path: ""
    property real ratio: 1
    property bool selEnable: true
    property int backgroundFillMode: 1
    property real imageOpacity: 1
    property int maxCachedImageWidth: 1024
    property bool showDimensions: false

    function applyFillMode() {
        if (backgroundFillMode >= 0) {
            anchors.fill = parent
            z = 0
        } else {
            anchors.fill = undefined
            z = 1
        }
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
            asynchronous: pictureSource.asynchronous
            source: pictureSource.source
            opacity: root.imageOpacity
            sourceSize: pictureSource.sourceSize
            fillMode: root.backgroundFillMode < 0 || root.backgroundFillMode > Image.Pad
                      ? Image.PreserveAspectFit : root.backgroundFillMode
            onStatusChanged: if (status === Image.Error) widget.onImageError()

            // What the picture shows and the pixel size it is decoded at,
            // from the path, the drawn size and the memory budget.
            WPicture {
                id: pictureSource

                path: root.path
                maxWidth: root.maxCachedImageWidth
            }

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
