import QtQuick
import QtQuick.Controls
import "PixelLines.js" as PixelLines
import wpixelsnaporigin 1.0
import wcomboselection 1.0

// One swatch per combination of a room-combining group; a click selects the
// combination that room presses join or split. The selected swatch is framed.
Rectangle {
    id: root

    z: 1
    visible: false
    // The radius is for a panel at scale 1 and follows its scale.
    readonly property real unit: intrf.pixelScale > 0 ? intrf.pixelScale : 1
    // The swatches are touch targets: their sizes are pixels of a screen at
    // ratio 1, the same device pixels at every ratio.
    readonly property real px: PixelLines.screenPixel(Screen.devicePixelRatio)

    width: 200
    height: 40
    radius: 2 * unit
    color: "transparent"

    // A plate lower than 35 pixels grows down to 35, but never over a
    // control beneath it (a small panel leaves it less room) nor over the
    // text of a control that starts within the plate's given height. Where
    // such a text is drawn within the given height itself (a font's glyphs
    // may reach up into it), the plate stops above the text. The height the
    // panel gave is kept, so that the plate can shrink back.
    property real givenHeight
    property bool growing: false
    Component.onCompleted: givenHeight = height
    onHeightChanged: {
        if (!growing)
            givenHeight = height
        Qt.callLater(grow)
    }
    onYChanged: Qt.callLater(grow)
    onXChanged: Qt.callLater(grow)
    onWidthChanged: Qt.callLater(grow)
    onVisibleChanged: Qt.callLater(grow)
    onPxChanged: Qt.callLater(grow)

    // Where a Text, TextInput or TextEdit draws its text, in the plate's
    // parent's coordinates.
    function paintedTextRect(text) {
        var left = text.leftPadding
        var top = text.topPadding
        var spareWidth = text.width - text.leftPadding - text.rightPadding - text.contentWidth
        var spareHeight = text.height - text.topPadding - text.bottomPadding - text.contentHeight
        var horizontal = text.effectiveHorizontalAlignment
        if (horizontal & Qt.AlignRight)
            left += spareWidth
        else if (horizontal & Qt.AlignHCenter)
            left += spareWidth / 2
        if (text.verticalAlignment & Qt.AlignBottom)
            top += spareHeight
        else if (text.verticalAlignment & Qt.AlignVCenter)
            top += spareHeight / 2
        return text.mapToItem(parent, left, top, text.contentWidth, text.contentHeight)
    }

    // The top of the highest shown text in `item` (the item itself or one
    // inside it) that lies beneath the plate sideways and reaches below its
    // top; Infinity for none. A text's top is that of the box its line takes,
    // which holds the glyphs whatever the font (a font may reserve much more
    // above them: Nimbus Sans more than DejaVu Sans).
    function textTop(item) {
        if (!item.visible || item.opacity <= 0)
            return Infinity
        var top = Infinity
        if (item.text && item.verticalAlignment !== undefined && item.contentHeight !== undefined) {
            var painted = paintedTextRect(item)
            if (painted.width > 0 && painted.height > 0 && painted.x < x + width && painted.x + painted.width > x
                    && painted.y + painted.height > y)
                top = painted.y
        }
        var children = item.children
        for (var i = 0; i < children.length; ++i)
            top = Math.min(top, textTop(children[i]))
        return top
    }

    // The room down to the nearest shown control that starts beneath the
    // given plate, or to the nearest text of a control that overlaps the
    // plate sideways, whatever its position.
    function roomBelow() {
        var room = Infinity
        var siblings = parent ? parent.children : []
        for (var i = 0; i < siblings.length; ++i) {
            var other = siblings[i]
            if (other === root || !other.visible || other.opacity <= 0 || other.width <= 0 || other.height <= 0)
                continue
            if (other.x >= x + width || other.x + other.width <= x || other.y + other.height <= y)
                continue
            if (other.y >= y + givenHeight)
                room = Math.min(room, other.y - y)
            room = Math.min(room, textTop(other) - y)
        }
        return room
    }

    function grow() {
        var room = roomBelow()
        growing = true
        // (A text that starts above the plate's top cannot be cleared: the
        // plate keeps its given height over it.)
        if (room > 0 && room < givenHeight)
            height = room
        else
            height = Math.max(givenHeight, Math.min(35 * px, room))
        growing = false
    }

    // Clicks that miss a swatch stop here.
    MouseArea {
        anchors.fill: parent
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: "grey"
        opacity: 0.3
    }

    ListView {
        id: list

        objectName: "swatches"
        anchors.fill: parent
        anchors.leftMargin: selectorWidget.sideMargins * root.px
        anchors.rightMargin: selectorWidget.sideMargins * root.px
        orientation: ListView.Horizontal
        clip: true
        model: selectorWidget.comboColors
        ScrollBar.horizontal: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        delegate: Item {
            id: cell

            // (Read once here: the pixel grid below changes while a cell is
            // taken down, when the plate is no longer reachable.)
            readonly property real px: root.px

            width: Math.max(1, root.height - 5 * root.px)
            height: width

            WPixelSnapOrigin {
                id: origin
            }

            // The swatch and its frame are drawn in device pixels, from a
            // whole pixel of the grid the window is drawn on (a hundredth of a
            // pixel inside it, so that every renderer rounds the edges
            // alike): the frame's line is as thick on every side and the fill
            // centred in it at every ratio, as at ratio 1. (A rectangle's own
            // size would be rounded to whole units by the software renderer.)
            Item {
                id: devicePixels

                readonly property int line: Math.max(1, Math.round(2 * cell.px * origin.pixelsPerUnitY))
                readonly property int side: Math.max(1, Math.round(cell.height * 0.7 * origin.pixelsPerUnitY))
                readonly property int frameSide: side + line

                // Where the frame starts along a cell side of `length` units
                // that starts at the device position `start`: on the pixel
                // nearest its centred position.
                function centred(start, length, pixelsPerUnit) {
                    var pixel = Math.round(start + (length * pixelsPerUnit - frameSide) / 2)
                    return (pixel - start + 0.01) / pixelsPerUnit
                }

                x: centred(origin.deviceX, cell.width, origin.pixelsPerUnitX)
                y: centred(origin.deviceY, cell.height, origin.pixelsPerUnitY)
                width: frameSide
                height: frameSide
                transform: Scale {
                    xScale: 1 / origin.pixelsPerUnitX
                    yScale: 1 / origin.pixelsPerUnitY
                }

                Rectangle {
                    objectName: "swatchFrame" + index
                    width: devicePixels.frameSide
                    height: devicePixels.frameSide
                    color: "transparent"
                    border.width: index === selectorWidget.selectedIndex ? devicePixels.line : 0
                    border.pixelAligned: false
                    border.color: intrf.textColor
                }

                Rectangle {
                    objectName: "swatch" + index
                    // Half the frame's line lies beyond the swatch.
                    x: Math.floor(devicePixels.line / 2)
                    y: x
                    width: devicePixels.side
                    height: devicePixels.side
                    color: selectorWidget.getComboColor(index)
                    opacity: 0.4

                    MouseArea {
                        anchors.fill: parent
                        onClicked: selectorWidget.selectorClicked(index)
                    }
                }
            }
        }
    }

    WComboSelection {
        id: selectorWidget

        objectName: "widget"
    }
}
