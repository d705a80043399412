import QtQuick

// The pop-up list of a drop list: a dimmed cover over the canvas with the
// choices in a menu in the middle. A click on a choice reports its position,
// a click beside the menu -1.
Item {
    id: root

    property alias model: list.model
    property alias index: list.currentIndex
    property real textSpacingRatio: 3
    property real textHeight: Math.max(1, intrf.menuTextSize) * textSpacingRatio * list.count
    property real vertHeight: 0.75 * height
    // Set by the mode manager to close the pop-up without a choice.
    property bool cancel: false

    signal listClick(int index)

    anchors.fill: parent
    z: 10
    visible: true

    onCancelChanged: {
        if (cancel)
            listClick(-1)
    }

    Rectangle {
        anchors.fill: parent
        color: intrf.nullRegionColor

        MouseArea {
            anchors.fill: parent
            propagateComposedEvents: true
            onClicked: root.listClick(-1)
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 0.8 * root.width
        height: Math.min(root.textHeight, root.vertHeight)
        color: intrf.menuColor

        ListView {
            id: list

            objectName: "popupListView"
            anchors.fill: parent
            interactive: true
            boundsBehavior: Flickable.DragOverBounds
            focus: true
            clip: true
            highlightFollowsCurrentItem: true
            highlightMoveDuration: 0
            highlightResizeDuration: 0
            highlight: Rectangle {
                color: intrf.accentColor
            }
            delegate: QmlMenuListDelegate {
                height: root.textSpacingRatio * Math.max(1, intrf.menuTextSize)
                text: modelData
                align: Text.AlignHCenter
                onPressed: list.currentIndex = index
                onClicked: root.listClick(index)
            }
        }
    }
}
