import QtQuick
import "PixelLines.js" as PixelLines
import QtQuick.Controls
import wcmdbutton 1.0
import wpicture 1.0

// A command button: it flashes in the accent colour when pressed and hands
// its command to the widget it is linked to.
Item {
    id: root

    property string text: ""
    property int textSize: intrf.textLinkTextSize
    property string image: ""
    property real imageSize: 0.75
    property bool hasText: false
    property bool hasImage: false
    property bool selEnable: true
    property bool flash: false
    property bool hasBorder: false

    x: 0
    y: 0
    z: 1
    width: 75
    height: 20
    visible: false

    onHeightChanged: textSize = height * 0.5625

    Timer {
        id: flashTimer

        objectName: "flashTimer"
        interval: 200
        repeat: false
        running: true
        onTriggered: root.flash = false
    }

    Rectangle {
        anchors.fill: parent
        radius: height * 0.125
        color: root.flash ? intrf.accentColor : "transparent"
        border.color: root.hasBorder ? intrf.linkInActive : "transparent"
        // A line of at least one device pixel, on whole device pixels.
        border.width: PixelLines.lineWidth(intrf.pixelScale, Screen.devicePixelRatio)
        border.pixelAligned: false
        antialiasing: false
        enabled: !intrf.editModeEnable

        Image {
            anchors.centerIn: parent
            height: root.height * root.imageSize
            width: height
            fillMode: Image.PreserveAspectFit
            asynchronous: pictureSource.asynchronous
            source: pictureSource.source
            sourceSize: pictureSource.sourceSize
            visible: root.hasImage

            WPicture {
                id: pictureSource

                path: root.image
            }
        }

        Text {
            anchors.fill: parent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, root.text.length > 1 ? root.textSize * 0.625 : root.textSize)
            color: intrf.textColor
            text: root.text
            textFormat: widget.textFormatOf(root.text)
            visible: root.hasText
        }

        MouseArea {
            anchors.fill: parent
            onPressed: {
                flashTimer.restart()
                root.flash = true
                widget.outputPressed()
            }
        }
    }

    WCmdButton {
        id: widget

        objectName: "widget"
    }
}
