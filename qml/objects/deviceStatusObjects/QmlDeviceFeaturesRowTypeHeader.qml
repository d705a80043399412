import QtQuick

// A header row (an amplifier's output channel) on a gray band.
Rectangle {
    property string displayName: ""

    color: "#CDCDCD"

    Text {
        objectName: "headerName"
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: parent.displayName
        font.bold: true
        font.pixelSize: 14
        elide: Text.ElideRight
        color: "black"
    }
}
