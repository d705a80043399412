import QtQuick
import "PixelLines.js" as PixelLines
import QtQuick.Controls
import wdroplist 1.0

// A drop list: the current choice with a down arrow; a click opens the
// pop-up list over the canvas. Its texts are always shown as plain text.
Item {
    id: root

    property int currentIndex: -1
    property string currentText: ""
    property int textSize: intrf.textLinkTextSize
    property bool selEnable: true
    property bool hasBorder: false
    property alias horizontalAlignment: label.horizontalAlignment

    function openPopup() {
        var component = Qt.createComponent("qrc:/qml/objects/QmlPopupList.qml")
        if (component.status !== Component.Ready) {
            console.warn("QmlDroplist: " + component.errorString())
            return
        }
        var popup = component.createObject(root)
        if (popup)
            widget.popupList(popup)
    }

    x: 0
    y: 0
    z: 0
    width: 75
    height: 20
    visible: false

    onHeightChanged: textSize = height * 0.5625

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: height * 0.125
        // A line of at least one device pixel, on whole device pixels.
        border.width: PixelLines.lineWidth(intrf.pixelScale, Screen.devicePixelRatio)
        border.pixelAligned: false
        antialiasing: false
        border.color: root.hasBorder ? intrf.linkInActive : "transparent"

        Text {
            id: label

            anchors.fill: parent
            anchors.leftMargin: root.height * 0.25
            anchors.rightMargin: arrow.width + root.height * 0.3
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, root.textSize)
            color: intrf.accentColor
            text: root.currentText
        }

        Image {
            id: arrow

            anchors.right: parent.right
            anchors.rightMargin: root.height * 0.25
            anchors.verticalCenter: parent.verticalCenter
            height: root.height * 0.375
            width: height * 1.7
            source: intrf.downArrow
        }

        MouseArea {
            anchors.fill: parent
            propagateComposedEvents: true
            onClicked: root.openPopup()
        }
    }

    WDropList {
        id: widget

        objectName: "widget"
    }
}
