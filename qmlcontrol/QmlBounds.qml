import QtQuick
import wframe 1.0

// The extent of a panel: an invisible rectangle the panel is scaled from.
Rectangle {
    id: root

    property bool selEnable: false

    x: 0
    y: 0
    z: 1
    width: 200
    height: 200
    visible: false
    color: "transparent"
    border.width: 1
    border.color: "transparent"

    WFrame {
        objectName: "widget"
    }
}
