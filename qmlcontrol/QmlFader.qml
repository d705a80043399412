import QtQuick
import "PixelLines.js" as PixelLines
import wslider 1.0

// A fader. The widget writes the range ("minimumValue", "maximumValue") and
// "value" in whole steps; a drag of the knob reports each new "value" to the
// widget, which coalesces them before they go to the device. The knob does
// not jump to a press beside it.
//
// A "rotation" other than 0 turns the fader on its side: the item keeps its
// place and size (it is not turned on screen), and the knob runs along the
// long side from left (minimum) to right.
Item {
    id: root

    property real minimumValue: 0
    property real maximumValue: 128
    property int value: 0
    property real knobSize: shortSide
    property color knobColor: intrf.canvasColor
    property bool invert: true
    property bool bipolar: false
    property bool selEnable: false
    property real previousPosition: 0

    property bool turned: false
    // Geometry along the fader, whatever its orientation.
    readonly property bool horizontal: turned
    readonly property real longSide: horizontal ? width : height
    readonly property real shortSide: horizontal ? height : width
    readonly property real travel: Math.max(0, longSide - knobSize)
    readonly property real valueScale: travel > 0 ? (maximumValue - minimumValue) / travel : 0
    readonly property bool reversed: invert && !horizontal
    // The lines and the groove's least thickness are pixels of a screen at
    // ratio 1 (whole device pixels): the window keeps its physical size, so
    // that the knob shows at every ratio as it does at 1.
    readonly property real px: PixelLines.screenPixel(Screen.devicePixelRatio)
    function lineWidth(width) {
        return PixelLines.lineWidth(width * px, Screen.devicePixelRatio)
    }

    // Knob offset from the start of the groove.
    property real knobPosition: 0
    property bool dragging: false
    property bool animateMoves: false
    property real pressOffset: 0

    function positionFor(v) {
        if (valueScale === 0)
            return reversed ? travel : 0
        var p = (v - minimumValue) / valueScale
        p = Math.max(0, Math.min(travel, p))
        return reversed ? travel - p : p
    }

    function valueFor(p) {
        var fromMinimum = reversed ? travel - p : p
        return Math.round(valueScale * fromMinimum + minimumValue)
    }

    // Range and size changes place the knob once the bindings that depend
    // on them have settled; value changes glide there at once.
    function placeKnobLater() {
        if (!dragging)
            Qt.callLater(placeKnob, false)
    }

    function placeKnob(animated) {
        if (dragging)
            return
        previousPosition = knobPosition
        animateMoves = animated && visible
        knobPosition = positionFor(value)
        animateMoves = false
    }

    function endDrag() {
        if (!dragging)
            return
        dragging = false
        widget.setDragActive(false)
    }

    x: 0
    y: 0
    z: 1
    width: 25
    height: 320
    visible: false
    enabled: !intrf.editModeEnable

    onValueChanged: {
        if (dragging) {
            widget.setIsSendNeeded(true)
            widget.outputValue(value)
        } else {
            widget.setIsSendNeeded(false)
            placeKnob(true)
        }
    }
    onKnobSizeChanged: placeKnobLater()
    onMinimumValueChanged: placeKnobLater()
    onMaximumValueChanged: placeKnobLater()
    onLongSideChanged: placeKnobLater()
    onVisibleChanged: if (!visible) endDrag()
    onRotationChanged: {
        if (rotation !== 0) {
            turned = true
            rotation = 0
        }
    }

    Behavior on knobPosition {
        enabled: root.animateMoves && !root.dragging
        NumberAnimation { duration: 50 }
    }

    Item {
        id: face
        anchors.fill: parent

        Rectangle {
            id: groove
            readonly property real thickness: Math.max(2 * root.px, root.shortSide / 4)
            readonly property real line: root.lineWidth(1)
            x: root.horizontal ? root.knobSize / 2 : (root.width - thickness) / 2
            y: root.horizontal ? (root.height - thickness) / 2 : root.knobSize / 2
            width: root.horizontal ? root.travel : thickness
            height: root.horizontal ? thickness : root.travel
            color: "transparent"
            border.width: line
            border.pixelAligned: false
            border.color: intrf.borderColor

            // From the knob to the maximum end.
            Rectangle {
                x: root.horizontal ? root.knobPosition : groove.line
                y: root.horizontal ? groove.line : 0
                width: root.horizontal ? Math.max(0, groove.width - root.knobPosition) : groove.width - 2 * groove.line
                height: root.horizontal ? groove.height - 2 * groove.line : root.knobPosition
                color: widget.isToneEqControl ? intrf.accentColor : intrf.grooveColor1
            }
            // From the knob to the minimum end.
            Rectangle {
                x: root.horizontal ? 0 : groove.line
                y: root.horizontal ? groove.line : root.knobPosition
                width: root.horizontal ? root.knobPosition : groove.width - 2 * groove.line
                height: root.horizontal ? groove.height - 2 * groove.line : Math.max(0, groove.height - root.knobPosition)
                color: intrf.accentColor
            }
        }

        Rectangle {
            id: knob
            objectName: "knob"
            x: root.horizontal ? root.knobPosition : (root.width - root.knobSize) / 2
            y: root.horizontal ? (root.height - root.knobSize) / 2 : root.knobPosition
            width: root.knobSize
            height: root.knobSize
            radius: root.knobSize / 2
            color: root.knobColor
            border.width: root.lineWidth(4)
            border.pixelAligned: false
            border.color: intrf.accentColor
        }

        MouseArea {
            id: mouseArea
            // Wider than the fader, so that a thin knob is easy to catch, and
            // longer by the grab area's reach past a knob at either end.
            readonly property real margin: root.shortSide * 0.375
            readonly property real overhang: root.knobSize * 0.75
            x: root.horizontal ? -overhang : -margin
            y: root.horizontal ? -margin : -overhang
            width: root.horizontal ? root.width + 2 * overhang : root.width + 2 * margin
            height: root.horizontal ? root.height + 2 * margin : root.height + 2 * overhang

            // Pointer position along the fader, in the fader's coordinates.
            function local(mouse) {
                return root.horizontal ? mouse.x + x : mouse.y + y
            }

            // The grab area: 1.75 knobs across, 2.5 knobs along the fader.
            function knobGrabbed(mouse) {
                var across = root.horizontal ? mouse.y + y - root.height / 2 : mouse.x + x - root.width / 2
                var centre = root.knobPosition + root.knobSize / 2
                return Math.abs(local(mouse) - centre) <= root.knobSize * 1.25
                        && Math.abs(across) <= root.knobSize * 0.875
            }

            onPressed: function (mouse) {
                widget.setIsSendNeeded(true)
                if (!knobGrabbed(mouse))
                    return
                root.pressOffset = local(mouse) - root.knobPosition
                root.dragging = true
                widget.setDragActive(true)
            }
            onPositionChanged: function (mouse) {
                widget.setIsSendNeeded(true)
                if (root.dragging)
                    root.knobPosition = Math.max(0, Math.min(root.travel, local(mouse) - root.pressOffset))
                if (root.dragging)
                    root.value = root.valueFor(root.knobPosition)
            }
            onReleased: function (mouse) {
                widget.setIsSendNeeded(true)
                if (root.dragging) {
                    root.knobPosition = Math.max(0, Math.min(root.travel, local(mouse) - root.pressOffset))
                    root.value = root.valueFor(root.knobPosition)
                }
                root.endDrag()
            }
            onCanceled: root.endDrag()
        }
    }

    WSlider {
        id: widget
        objectName: "widget"
    }
}
