import QtQuick
import "../../qmlcontrol/PixelLines.js" as PixelLines

// (The skin's corner radius is in pixels of a screen at ratio 1: the window
// keeps its physical size, so the corners are as round at every ratio.)

// A box over the panel with a title, a text and one or two buttons. An empty
// button text hides that button. Both buttons close the box.
Item {
    id: box

    property string title: ""
    property string text: ""
    property string acceptText: ""
    property string rejectText: qsTr("Cancel")
    property real hmargin: width * 0.025
    property real vmargin: width * 0.01875

    signal accepted()
    signal rejected()

    function open(boxTitle, boxText) {
        title = boxTitle
        text = boxText
        visible = true
        shade.forceActiveFocus()
    }

    function close() {
        visible = false
    }

    function accept() {
        close()
        accepted()
    }

    function reject() {
        close()
        rejected()
    }

    component BoxButton: Rectangle {
        id: button
        property string label: ""
        signal activated()
        visible: label !== ""
        width: buttonText.implicitWidth + 4 * box.hmargin
        height: buttonText.implicitHeight + 2 * box.vmargin
        color: area.pressed ? intrf.accentColor : "transparent"
        radius: intrf.controlRadius * PixelLines.screenPixel(Screen.devicePixelRatio)

        Text {
            id: buttonText
            anchors.centerIn: parent
            text: button.label
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, intrf.menuTextSize)
            color: intrf.menuTextColor
        }

        MouseArea {
            id: area
            anchors.fill: parent
            onClicked: button.activated()
        }
    }

    anchors.fill: parent
    visible: false
    z: 30

    MouseArea {
        anchors.fill: parent
    }

    Rectangle {
        id: shade
        anchors.fill: parent
        color: "#C0202020"
        focus: true
        Keys.onReleased: (event) => {
            if (event.key === Qt.Key_Back || event.key === Qt.Key_Escape) {
                event.accepted = true
                box.reject()
            }
        }
    }

    Rectangle {
        objectName: "boxWindow"
        anchors.centerIn: parent
        width: parent.width * 0.9
        height: titleText.height + messageText.height + buttons.height + 6 * box.vmargin
        color: intrf.menuColor
        radius: intrf.controlRadius * PixelLines.screenPixel(Screen.devicePixelRatio)

        Text {
            id: titleText
            objectName: "boxTitle"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: box.hmargin
            anchors.topMargin: box.vmargin
            text: box.title
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, intrf.menuTextSize)
            color: intrf.menuTextColor
            wrapMode: Text.WordWrap
        }

        Rectangle {
            y: titleText.height + 2 * box.vmargin
            width: parent.width
            // One device pixel: a pixel of a screen at ratio 1.
            height: PixelLines.lineWidth(PixelLines.screenPixel(Screen.devicePixelRatio), Screen.devicePixelRatio)
            color: intrf.toolBarColor
        }

        Text {
            id: messageText
            objectName: "boxText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: box.hmargin
            anchors.rightMargin: box.hmargin
            y: titleText.height + 3 * box.vmargin
            text: box.text
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, intrf.dialogTextSize)
            color: intrf.menuTextColor
            wrapMode: Text.WordWrap
        }

        Row {
            id: buttons
            anchors.bottom: parent.bottom
            anchors.bottomMargin: box.vmargin
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: box.hmargin

            BoxButton {
                objectName: "rejectButton"
                label: box.rejectText
                onActivated: box.reject()
            }

            BoxButton {
                objectName: "acceptButton"
                label: box.acceptText
                onActivated: box.accept()
            }
        }
    }
}
