import QtQuick
import QtQuick.Shapes
import "PixelLines.js" as PixelLines
import wlevelbuttons 1.0

// A "+" and a "-" button with the control's name and value between them.
// The widget writes the range and "value" in whole steps, "valueText" and
// "text". A click steps "value" and reports it; a held button repeats every
// 200 ms until it is released, the pointer leaves it or the panel goes.
Item {
    id: root

    property real minimumValue: 0
    property real maximumValue: 128
    property int value: 0
    property color knobColor: intrf.canvasColor
    property color plusButtonColor: "transparent"
    property color minusButtonColor: "transparent"
    property bool selEnable: false
    property bool hasBorder: false
    property bool isCircularEnabled: false
    property string valueText: "80%"
    property string text: "default text"

    readonly property color buttonColor: Qt.colorEqual(knobColor, intrf.canvasColor) ? intrf.accentColor
                                                                                       : knobColor
    // The insets and line widths below are for a panel at scale 1; lines
    // are whole device pixels.
    readonly property real unit: intrf.pixelScale > 0 ? intrf.pixelScale : 1

    function lineWidth(width) {
        return PixelLines.lineWidth(width * unit, Screen.devicePixelRatio)
    }

    // +1 while "+" is held, -1 while "-" is held, 0 otherwise.
    property int heldDirection: 0

    function step(direction) {
        if (direction > 0 && value < maximumValue)
            value = value + 1
        else if (direction < 0 && value > minimumValue)
            value = value - 1
        widget.outputValue(value)
    }

    function press(direction) {
        if (direction > 0)
            plusButtonColor = buttonColor
        else
            minusButtonColor = buttonColor
        heldDirection = direction
        widget.setDragActive(true)
        repeatTimer.restart()
    }

    // A click steps once; a release after repeats has already stepped.
    function release(click) {
        var direction = heldDirection
        stopRepeat()
        if (click && direction !== 0)
            step(direction)
        highlightTimer.restart()
    }

    function stopRepeat() {
        repeatTimer.stop()
        repeatTimer.repeated = false
        if (heldDirection !== 0)
            widget.setDragActive(false)
        heldDirection = 0
    }

    x: 0
    y: 0
    z: 1
    width: 60
    height: 120
    visible: false
    enabled: !intrf.editModeEnable

    onVisibleChanged: if (!visible) { stopRepeat(); plusButtonColor = "transparent"; minusButtonColor = "transparent" }

    Timer {
        id: repeatTimer
        property bool repeated: false
        interval: 200
        onTriggered: {
            if (root.heldDirection === 0)
                return
            repeated = true
            restart()
            root.step(root.heldDirection)
        }
    }

    Timer {
        id: highlightTimer
        interval: 100
        onTriggered: {
            root.plusButtonColor = "transparent"
            root.minusButtonColor = "transparent"
        }
    }

    Rectangle {
        id: body
        anchors.fill: parent
        color: "transparent"
        radius: root.isCircularEnabled ? 0 : height / 8
        // Whole device pixels, so that the line is drawn at every ratio.
        border.width: root.hasBorder ? root.lineWidth(root.isCircularEnabled ? 2 : 1) : 0
        border.pixelAligned: false
        antialiasing: false
        border.color: intrf.borderColor
    }

    // Triangular look.
    Repeater {
        model: root.isCircularEnabled ? 0 : 2
        Item {
            id: cell
            readonly property bool up: index === 0
            // An outline of 4 at scale 1, never so wide that it fills a
            // small triangle; the path runs half of it inside the cell.
            readonly property real outline: Math.min(root.lineWidth(4),
                                                     Math.max(PixelLines.screenPixel(Screen.devicePixelRatio),
                                                              Math.min(width, height) / 8))
            readonly property real inset: outline / 2
            x: 7 * root.unit
            y: up ? x : root.height * 2 / 3 + x
            width: Math.max(0, root.width - 14 * root.unit)
            height: Math.max(0, root.height / 3 - 14 * root.unit)

            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeColor: root.buttonColor
                    strokeWidth: cell.outline
                    fillColor: cell.up ? root.plusButtonColor : root.minusButtonColor
                    joinStyle: ShapePath.RoundJoin
                    startX: cell.inset; startY: cell.up ? cell.height - cell.inset : cell.inset
                    PathLine { x: cell.width / 2; y: cell.up ? cell.inset : cell.height - cell.inset }
                    PathLine { x: cell.width - cell.inset; y: cell.up ? cell.height - cell.inset : cell.inset }
                    PathLine { x: cell.inset; y: cell.up ? cell.height - cell.inset : cell.inset }
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                y: up ? parent.height * 0.35 : 0
                height: parent.height * 0.65
                verticalAlignment: Text.AlignVCenter
                text: up ? "+" : "-"
                color: root.buttonColor
                font.family: "Helvetica"
                font.bold: true
                font.pixelSize: Math.max(1, parent.height * 0.4)
            }
        }
    }

    // Circular look: two pill-shaped buttons.
    Repeater {
        model: root.isCircularEnabled ? 2 : 0
        Rectangle {
            readonly property bool up: index === 0
            x: 5 * root.unit
            y: up ? x : root.height * 2 / 3 + x
            width: Math.max(0, root.width - 10 * root.unit)
            height: Math.max(0, root.height / 3 - 10 * root.unit)
            radius: height / 2
            color: up ? root.plusButtonColor : root.minusButtonColor
            border.width: root.lineWidth(2)
            border.pixelAligned: false
            border.color: root.buttonColor

            Text {
                anchors.centerIn: parent
                text: up ? "+" : "-"
                color: root.buttonColor
                font.family: "Helvetica"
                font.bold: true
                font.pixelSize: Math.max(1, parent.height * 0.6)
            }
        }
    }

    Text {
        id: caption
        // Its margins and least size are pixels of a screen at ratio 1, so
        // that at any ratio it takes the room it takes at 1.
        readonly property real px: PixelLines.screenPixel(Screen.devicePixelRatio)
        objectName: "caption"
        x: 2 * px
        y: root.height / 3
        width: root.width - 4 * px
        height: root.height / 3
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: widget.textFormatOf(root.text)
        text: root.text + (textFormat === Text.RichText ? "<br>" : "\n") + root.valueText
        color: intrf.textColor
        // Long names shrink to the width rather than run over the buttons.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.max(1, Math.floor(6 * px))
        font.family: "Helvetica"
        font.pixelSize: Math.max(1, height * 0.4)
    }

    Repeater {
        model: 2
        MouseArea {
            readonly property int direction: index === 0 ? 1 : -1
            x: 0
            y: index === 0 ? 0 : root.height * 2 / 3
            width: root.width
            height: root.height / 3

            onPressed: root.press(direction)
            onReleased: root.release(containsMouse && !repeatTimer.repeated)
            onExited: if (pressed) root.release(false)
            onCanceled: root.release(false)
        }
    }

    WLevelButtons {
        id: widget
        objectName: "widget"
    }
}
