import QtQuick
import QtQuick.Controls
import "PixelLines.js" as PixelLines
import wpixelsnaporigin 1.0
import wcomboselection 1.0
import wplateroom 1.0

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
    // panel gave is kept, so that the plate can shrink back. The plates of a
    // page find their room together, once a layout.
    WPlateRoom {
        leastHeight: 35 * root.px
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
