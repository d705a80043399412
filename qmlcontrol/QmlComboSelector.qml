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
    // text of a control that starts within the plate's given height. The
    // height the panel gave is kept, so that the plate can shrink back.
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
    // top; Infinity for none.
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
        var least = Math.min(35 * px, roomBelow())
        growing = true
        height = Math.max(givenHeight, least)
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

            width: Math.max(1, root.height - 5 * root.px)
            height: width

            Rectangle {
                objectName: "swatchFrame" + index
                anchors.centerIn: parent
                width: swatch.width + border.width
                height: swatch.height + border.width
                color: "transparent"
                border.width: index === selectorWidget.selectedIndex
                              ? PixelLines.lineWidth(2 * root.px, Screen.devicePixelRatio) : 0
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
