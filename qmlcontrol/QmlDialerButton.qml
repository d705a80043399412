import QtQuick
import "PixelLines.js" as PixelLines
import wpicture 1.0

// One key of the dialer: a rounded frame with an image, a caption or a text
// and a secondary text. Raises clicked, held (released after a long press)
// and heldFiveSeconds (still down after five seconds).
Item {
    id: key

    property string text: ""
    property string secondaryText: ""
    property string imageText: ""
    property real buttonTextSize: width / 2
    property real radiusFactor: 0.5
    property bool hasText: true
    property bool hasImage: false
    property color textColor: intrf.textColor
    property color imageTextColor: intrf.textColor
    property color secondaryTextColor: intrf.accentColor
    property color borderColor: intrf.accentColor
    property real borderWidth: 1
    property bool imageAlignTop: false
    property color backgroundColor: "transparent"
    property string imageNormal: ""
    property string imageWhenPressed: ""
    property real imageSize: 0.75
    property bool isImageOnlyButton: false
    property color colorWhenPressed: isImageOnlyButton ? "transparent" : "blue"
    property color colorWhenHeld: isImageOnlyButton ? "transparent" : "red"
    property string shrinkMargin: borderWidth > 0 ? "3" : "5"
    // The line and the shrink of a pressed key are pixels of a screen at
    // ratio 1 (the line in whole device pixels): the window keeps its
    // physical size, so that a key shows at every ratio as it does at 1.
    readonly property real px: PixelLines.screenPixel(Screen.devicePixelRatio)
    property bool longPress: false

    signal clicked
    signal held
    signal heldFiveSeconds

    width: 30
    height: 30
    state: "RELEASED"

    Rectangle {
        id: frame

        property real margin: 0

        anchors.fill: parent
        anchors.margins: margin
        radius: height * key.radiusFactor
        color: key.backgroundColor
        border.width: key.borderWidth > 0 ? PixelLines.lineWidth(key.borderWidth * key.px, Screen.devicePixelRatio) : 0
        border.pixelAligned: false
        border.color: key.borderColor

        Image {
            id: normalImage

            width: key.width * key.imageSize
            height: key.height * key.imageSize
            anchors.horizontalCenter: parent.horizontalCenter
            y: key.imageAlignTop ? key.height / 6 - frame.margin : (parent.height - height) / 2
            fillMode: Image.PreserveAspectFit
            smooth: true
            asynchronous: normalSource.asynchronous
            source: normalSource.source
            sourceSize: normalSource.sourceSize
            visible: key.hasImage || key.isImageOnlyButton

            WPicture {
                id: normalSource

                path: key.imageNormal
            }
        }

        Image {
            id: pressedImage

            anchors.fill: normalImage
            fillMode: Image.PreserveAspectFit
            smooth: true
            asynchronous: pressedSource.asynchronous
            source: pressedSource.source
            sourceSize: pressedSource.sourceSize
            opacity: 0
            visible: normalImage.visible

            // Held decoded beside the normal picture, ready for a press.
            WPicture {
                id: pressedSource

                path: key.imageWhenPressed
            }
        }

        Text {
            anchors.top: normalImage.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            text: key.imageText
            textFormat: Text.PlainText
            visible: key.imageText !== ""
            color: key.imageTextColor
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, key.buttonTextSize * 0.3)
        }

        Text {
            id: mainText

            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: key.secondaryText !== "" ? -parent.height * 0.1 : 0
            text: key.text
            textFormat: Text.PlainText
            visible: key.hasText && key.text !== ""
            color: key.textColor
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, key.text.length > 1 ? key.buttonTextSize * 0.4 : key.buttonTextSize)
        }

        Text {
            anchors.top: mainText.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            text: key.secondaryText
            textFormat: Text.PlainText
            visible: key.hasText && key.secondaryText !== ""
            color: key.secondaryTextColor
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, key.buttonTextSize * 0.3)
        }
    }

    Timer {
        id: fiveSeconds

        interval: 5000
        onTriggered: {
            if (mouse.pressed)
                key.heldFiveSeconds()
        }
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        preventStealing: true
        onPressed: {
            key.longPress = false
            key.state = "PRESSED"
            fiveSeconds.restart()
        }
        onPressAndHold: {
            key.longPress = true
            key.state = "HELD"
        }
        onReleased: {
            fiveSeconds.stop()
            key.state = "RELEASED"
            if (key.longPress)
                key.held()
            else
                key.clicked()
        }
        onCanceled: {
            fiveSeconds.stop()
            key.longPress = false
            key.state = "RELEASED"
        }
    }

    states: [
        State {
            name: "PRESSED"
            PropertyChanges { target: frame; color: key.colorWhenPressed; margin: Number(key.shrinkMargin) * key.px }
            PropertyChanges { target: pressedImage; opacity: 1 }
            PropertyChanges { target: normalImage; opacity: 0 }
        },
        State {
            name: "HELD"
            PropertyChanges { target: frame; color: key.colorWhenHeld; margin: Number(key.shrinkMargin) * key.px }
            PropertyChanges { target: pressedImage; opacity: 1 }
            PropertyChanges { target: normalImage; opacity: 0 }
        },
        State {
            name: "RELEASED"
            PropertyChanges { target: frame; color: key.backgroundColor; margin: 0 }
            PropertyChanges { target: pressedImage; opacity: 0 }
            PropertyChanges { target: normalImage; opacity: 1 }
        }
    ]

    transitions: [
        Transition {
            to: "PRESSED,HELD"
            ColorAnimation { duration: 50 }
            NumberAnimation { properties: "margin,opacity"; duration: 50 }
        },
        Transition {
            to: "RELEASED"
            ColorAnimation { duration: 150 }
            NumberAnimation { property: "margin"; duration: 150 }
            NumberAnimation { property: "opacity"; duration: 50 }
        }
    ]
}
