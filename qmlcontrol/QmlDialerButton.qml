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
    // What the key shows: released, pressed or held (a long press). Plain
    // bindings and one animation each rather than states and transitions,
    // which would add some twenty objects to every key of every dialer.
    property string phase: "released"
    readonly property bool down: phase !== "released"
    // How long the key takes into its phase: set before the phase, so that
    // the animations the phase starts take it.
    property int fade: 150
    // 0 shows the normal picture, 1 the pressed one.
    property real pressedShown: down ? 1 : 0

    function enter(next) {
        fade = next === "released" ? 150 : 50
        phase = next
    }

    signal clicked
    signal held
    signal heldFiveSeconds

    width: 30
    height: 30

    Behavior on pressedShown {
        NumberAnimation { duration: 50 }
    }

    Rectangle {
        id: frame

        property real margin: key.down ? Number(key.shrinkMargin) * key.px : 0

        anchors.fill: parent
        anchors.margins: margin
        radius: height * key.radiusFactor
        color: key.phase === "pressed" ? key.colorWhenPressed
                                       : key.phase === "held" ? key.colorWhenHeld : key.backgroundColor
        border.width: key.borderWidth > 0 ? PixelLines.lineWidth(key.borderWidth * key.px, Screen.devicePixelRatio) : 0
        border.pixelAligned: false
        border.color: key.borderColor

        // As fast into a press as the press, slower back out of it.
        Behavior on color {
            ColorAnimation { duration: key.fade }
        }
        Behavior on margin {
            NumberAnimation { duration: key.fade }
        }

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
            opacity: 1 - key.pressedShown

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
            opacity: key.pressedShown
            visible: normalImage.visible

            // Held decoded beside the normal picture, ready for a press.
            WPicture {
                id: pressedSource

                path: key.imageWhenPressed
            }
        }

        // The texts, made only for a key that shows one: the dialer's keys
        // show pictures alone.
        Loader {
            anchors.fill: parent
            active: (key.hasText && (key.text !== "" || key.secondaryText !== "")) || key.imageText !== ""
            sourceComponent: Item {
                Text {
                    y: normalImage.y + normalImage.height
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
                    anchors.verticalCenterOffset: key.secondaryText !== "" ? -frame.height * 0.1 : 0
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
            key.enter("pressed")
            fiveSeconds.restart()
        }
        onPressAndHold: {
            key.longPress = true
            key.enter("held")
        }
        onReleased: {
            fiveSeconds.stop()
            key.enter("released")
            if (key.longPress)
                key.held()
            else
                key.clicked()
        }
        onCanceled: {
            fiveSeconds.stop()
            key.longPress = false
            key.enter("released")
        }
    }
}
