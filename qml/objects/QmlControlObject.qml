import QtQuick

// The region between the bars that holds the panel: the widget items of the
// shown controls become its children. It tells the application its size,
// offers the right-click "Layout..." entry while that is enabled, and takes
// drops of panels, controls and links (which nothing in the application
// starts yet).
Item {
    id: region

    objectName: "QmlControlObject"
    clip: true

    onHeightChanged: {
        if (height > 0) {
            intrf.canvasResize()
            intrf.menuTextSize = height * 0.0375
            intrf.dialogTextSize = height * 0.03125
        }
    }

    Component.onCompleted: intrf.setObject("QmlView", region)

    MouseArea {
        objectName: "editArea"
        anchors.fill: parent
        enabled: intrf.editModeEnable
        onPressed: intrf.cancelEdit()
    }

    MouseArea {
        objectName: "rightClickArea"
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        enabled: intrf.rightClickEnable
        onClicked: (mouse) => layoutMenu.openAt(mouse.x, mouse.y)
    }

    DropArea {
        anchors.fill: parent
        keys: ["application/panel", "application/control", "application/link"]
        onDropped: (drop) => {
            if (drop.formats.indexOf("application/panel") >= 0)
                intrf.dropPanel(drop.text, drop.getDataAsString("application/panel"))
        }
    }

    Rectangle {
        id: layoutMenu
        objectName: "layoutMenu"

        function openAt(menuX, menuY) {
            x = Math.min(menuX, Math.max(0, region.width - width))
            y = Math.min(menuY, Math.max(0, region.height - height))
            visible = true
            closeTimer.restart()
        }

        visible: false
        z: 1000
        width: layoutEntry.implicitWidth
        height: layoutEntry.implicitHeight
        color: intrf.menuColor
        border.color: intrf.menuLineColor

        QmlMenuListDelegate {
            id: layoutEntry
            anchors.fill: parent
            text: qsTr("Layout...")
            onClicked: {
                layoutMenu.visible = false
                intrf.panelSetup()
            }
        }

        Timer {
            id: closeTimer
            interval: 2000
            onTriggered: layoutMenu.visible = false
        }
    }
}
