import QtQuick
import "PixelLines.js" as PixelLines
import wpanellink 1.0
import wpicture 1.0

// A caption or a picture that switches the window to another panel when it
// is clicked.
Item {
    id: root

    property string text: ""
    property int textSize: intrf.textLinkTextSize
    property string imagePath: ""
    property bool imageValid: false
    property real imageSize: 1.0
    property bool selEnable: true
    property bool hasBorder: false
    property bool keepImageInBounds: false

    // The text fills a little over half the height, and never more than a
    // fifth of the panel.
    function updateTextSize() {
        const limit = root.parent ? root.parent.height / 5 : 100
        textSize = Math.min(height * 0.5625, limit)
    }

    x: 0
    y: 0
    z: 1
    width: 75
    height: 20
    visible: false

    onHeightChanged: updateTextSize()
    onWidthChanged: updateTextSize()
    onTextChanged: updateTextSize()

    Rectangle {
        id: frame

        anchors.fill: parent
        color: "transparent"
        radius: height * 0.125
        // A line of at least one device pixel, on whole device pixels.
        border.width: PixelLines.lineWidth(intrf.pixelScale, Screen.devicePixelRatio)
        border.pixelAligned: false
        antialiasing: false
        border.color: root.hasBorder ? intrf.linkInActive : "transparent"

        Image {
            id: picture

            // In bounds it fills the link keeping its aspect; otherwise it is
            // a centred square as high as the link times imageSize.
            height: root.keepImageInBounds ? frame.height : frame.height * root.imageSize
            width: root.keepImageInBounds ? frame.width : height
            x: (frame.width - width) / 2
            y: (frame.height - height) / 2
            fillMode: root.keepImageInBounds ? Image.PreserveAspectFit : Image.Stretch
            asynchronous: pictureSource.asynchronous
            source: pictureSource.source
            sourceSize: pictureSource.sourceSize
            visible: root.imageValid
            onStatusChanged: if (status === Image.Error) widget.onImageError()

            WPicture {
                id: pictureSource

                path: root.imagePath
            }
        }

        AlignedText {
            horizontalAlignment: Text.AlignHCenter
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, root.textSize)
            color: intrf.textColor
            text: root.text
            textFormat: widget.textFormatOf(root.text)
            visible: !root.imageValid
        }

        MouseArea {
            anchors.fill: parent
            propagateComposedEvents: false
            onClicked: widget.selectPanel()
        }
    }

    WPanelLink {
        id: widget

        objectName: "widget"
    }
}
