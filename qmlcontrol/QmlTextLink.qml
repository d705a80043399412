import QtQuick
import QtQuick.Controls
import "PixelLines.js" as PixelLines
import wtextlink 1.0
import wpicture 1.0

// A text link: a rounded button standing for one value index. A click sends
// the index; the link is highlighted while the device reports it as current.
Item {
    id: root

    property int index: 0
    property int current: -1
    property bool flash: false
    property string text: ""
    property int textSize: intrf.textLinkTextSize
    property string onImage: ""
    property string offImage: ""
    property bool hasText: false
    property bool hasImage: false
    property real imageSize: 1.0
    property bool buttonMode: true
    property bool selEnable: true
    property bool hasBorder: true

    readonly property bool isCurrent: index === current

    x: 0
    y: 0
    z: 1
    width: 75
    height: 20
    visible: false

    onHeightChanged: textSize = height * 0.5625
    onWidthChanged: textSize = height * 0.5625
    onTextChanged: textSize = height * 0.5625

    Timer {
        id: flashTimer

        objectName: "flashTimer"
        interval: 100
        repeat: false
        running: true
        onTriggered: root.flash = false
    }

    Rectangle {
        anchors.fill: parent
        objectName: "ring"
        radius: height / 2
        color: root.flash ? intrf.accentColor : "transparent"
        // 2 pixels of a screen at ratio 1, in whole device pixels: the
        // window keeps its physical size, so the ring is as heavy at every ratio.
        border.width: PixelLines.lineWidth(2 * PixelLines.screenPixel(Screen.devicePixelRatio),
                                           Screen.devicePixelRatio)
        border.pixelAligned: false
        border.color: root.hasBorder ? (root.isCurrent ? intrf.accentColor : intrf.linkInActive) : "transparent"
        enabled: !intrf.editModeEnable

        Image {
            anchors.centerIn: parent
            height: root.height * root.imageSize * (root.hasBorder ? 0.8 : 1.0)
            width: height
            fillMode: Image.PreserveAspectFit
            asynchronous: pictureSource.asynchronous
            source: pictureSource.source
            sourceSize: pictureSource.sourceSize
            visible: root.hasImage

            // Only the picture shown is held decoded.
            WPicture {
                id: pictureSource

                path: root.isCurrent ? root.onImage : root.offImage
            }
        }

        Text {
            anchors.fill: parent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, root.textSize)
            color: root.isCurrent ? intrf.accentColor : intrf.linkInActive
            text: root.text
            textFormat: widget.textFormatOf(root.text)
            visible: root.hasText
        }

        MouseArea {
            anchors.fill: parent
            onClicked: {
                flashTimer.restart()
                root.flash = true
                widget.outputClicked()
            }
        }
    }

    WTextLink {
        id: widget

        objectName: "widget"
    }
}
