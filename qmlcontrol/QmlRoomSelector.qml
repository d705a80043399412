import QtQuick
import "PixelLines.js" as PixelLines
import wroomselection 1.0

// The tile of one room of a room-combining group: the room's outline, filled
// while the room is in a combination. A press within the tile reaches the
// widget in the outline's coordinates. A click the group cannot apply shows
// its message on the tile for a few seconds.
Item {
    id: root

    property string polygon: ""
    property color fieldColor: "lightgrey"
    property color borderColor: intrf.borderColor
    property real borderWidth: 4
    // Set by the widget as it scales its vertices (see PolygonOutline).
    property real drawnScaleX: 1
    property real drawnScaleY: 1

    z: 1
    visible: false

    PolygonOutline {
        id: outline

        widget: roomWidget
        polygon: root.polygon
        opacity: roomWidget.isSelected ? roomWidget.selectedOpacity : roomWidget.unselectedOpacity
        fieldColor: roomWidget.isSelected ? "crimson" : "lightgrey"
        borderColor: root.borderColor
        borderWidth: root.borderWidth
        drawnScaleX: root.drawnScaleX
        drawnScaleY: root.drawnScaleY
    }

    MouseArea {
        anchors.fill: parent
        anchors.margins: -outline.reach
        onPressed: mouse => {
            const point = mapToItem(root, mouse.x, mouse.y)
            roomWidget.outputPressed(outline.toVertexX(point.x), outline.toVertexY(point.y))
            mouse.accepted = true
        }
    }

    Rectangle {
        id: failure

        objectName: "failureMessage"
        property alias text: failureText.text

        // Its sizes are pixels of a screen at ratio 1 (the line in whole
        // device pixels), as the window keeps its physical size.
        readonly property real px: PixelLines.screenPixel(Screen.devicePixelRatio)

        anchors.centerIn: parent
        width: Math.min(Math.max(root.width, 120 * px), failureText.implicitWidth + 16 * px)
        height: failureText.implicitHeight + 12 * px
        radius: 4 * px
        color: intrf.canvasColor
        border.color: "crimson"
        border.width: PixelLines.lineWidth(2 * px, Screen.devicePixelRatio)
        border.pixelAligned: false
        visible: false
        z: 2

        Text {
            id: failureText

            anchors.fill: parent
            anchors.margins: 6 * failure.px
            color: intrf.textColor
            font.pixelSize: intrf.textSize
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        Timer {
            id: failureTimer

            interval: 4000
            onTriggered: failure.visible = false
        }
    }

    Connections {
        target: roomWidget

        function onRoomCombineFailed(message) {
            failure.text = qsTr("Room Combine Failure") + "\n" + message
            failure.visible = true
            failureTimer.restart()
        }
    }

    WRoomSelection {
        id: roomWidget

        objectName: "widget"
    }
}
