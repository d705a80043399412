import QtQuick
import QtQuick.Controls
import "PixelLines.js" as PixelLines
import wcomboselection 1.0

// One swatch per combination of a room-combining group; a click selects the
// combination that room presses join or split. The selected swatch is framed.
Rectangle {
    id: root

    z: 1
    visible: false
    // The sizes below are for a panel at scale 1, and follow its scale.
    readonly property real unit: intrf.pixelScale > 0 ? intrf.pixelScale : 1

    width: 200
    height: 40
    radius: 2 * unit
    color: "transparent"

    // No height of its own beyond the panel's: the control keeps a least
    // height at scale 1, which the panel's scale shrinks with everything
    // else (a fixed least height here would overflow a small panel's plate).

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
        anchors.leftMargin: selectorWidget.sideMargins
        anchors.rightMargin: selectorWidget.sideMargins
        orientation: ListView.Horizontal
        clip: true
        model: selectorWidget.comboColors
        ScrollBar.horizontal: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        delegate: Item {
            id: cell

            width: Math.max(1, root.height - 5 * root.unit)
            height: width

            Rectangle {
                objectName: "swatchFrame" + index
                anchors.centerIn: parent
                width: swatch.width + border.width
                height: swatch.height + border.width
                color: "transparent"
                border.width: index === selectorWidget.selectedIndex
                              ? PixelLines.lineWidth(2 * root.unit, Screen.devicePixelRatio) : 0
                border.pixelAligned: false
                border.color: intrf.textColor
            }

            Rectangle {
                id: swatch

                objectName: "swatch" + index
                anchors.centerIn: parent
                width: cell.height * 0.7
                height: width
                color: selectorWidget.getComboColor(index)
                opacity: 0.4

                MouseArea {
                    anchors.fill: parent
                    onClicked: selectorWidget.selectorClicked(index)
                }
            }
        }
    }

    WComboSelection {
        id: selectorWidget

        objectName: "widget"
    }
}
