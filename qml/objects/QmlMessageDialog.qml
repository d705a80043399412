import QtQuick
import "../../qmlcontrol/PixelLines.js" as PixelLines

// A message drawn over the panel: title, text and one button. It closes
// itself through Qt.quit() on its button, on the Back key and when "cancel"
// turns true; the message dialog object then releases it.
Item {
    id: root

    property string title: ""
    property string text: ""
    property string button: ""
    property bool cancel: false
    property real hmargin: width * 0.025
    property real vmargin: width * 0.01875

    visible: false
    anchors.fill: parent
    z: 10

    onCancelChanged: if (cancel) Qt.quit()
    onVisibleChanged: if (visible) shade.forceActiveFocus()

    // Takes every click outside the dialog window.
    MouseArea {
        anchors.fill: parent
    }

    Rectangle {
        id: shade
        anchors.fill: parent
        color: "#C0202020"
        focus: true
        Keys.onReleased: (event) => {
            if (event.key === Qt.Key_Back) {
                event.accepted = true
                Qt.quit()
            }
        }
    }

    Rectangle {
        id: dialogWindow
        objectName: "dialogWindow"
        anchors.centerIn: parent
        width: root.width * 0.9
        // As high as its texts, within the window: a longer message scrolls.
        height: Math.min(titleText.height + messageText.height + buttonText.height + 6 * root.vmargin,
                         root.height - 2 * root.vmargin)
        color: intrf.menuColor

        Text {
            id: titleText
            objectName: "dialogTitle"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: root.hmargin
            anchors.rightMargin: root.hmargin
            anchors.topMargin: root.vmargin
            text: root.title
            font.family: "Helvetica"
            font.pixelSize: intrf.menuTextSize
            color: intrf.menuTextColor
            wrapMode: Text.WordWrap
        }

        Rectangle {
            y: titleText.height + 2 * root.vmargin
            width: parent.width
            // One device pixel: a pixel of a screen at ratio 1.
            height: PixelLines.lineWidth(PixelLines.screenPixel(Screen.devicePixelRatio), Screen.devicePixelRatio)
            color: intrf.toolBarColor
        }

        Flickable {
            id: messageView
            objectName: "dialogTextView"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: root.hmargin
            anchors.rightMargin: root.hmargin
            y: titleText.height + 3 * root.vmargin
            height: Math.max(0, parent.height - y - buttonText.height - 3 * root.vmargin)
            contentWidth: width
            contentHeight: messageText.height
            clip: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds

            Text {
                id: messageText
                objectName: "dialogText"
                width: messageView.width
                text: root.text
                textFormat: Text.PlainText
                font.family: "Helvetica"
                font.pixelSize: intrf.dialogTextSize
                color: intrf.menuTextColor
                wrapMode: Text.WordWrap
            }
        }

        Rectangle {
            y: parent.height - buttonText.height - 2 * root.vmargin
            width: parent.width
            // One device pixel: a pixel of a screen at ratio 1.
            height: PixelLines.lineWidth(PixelLines.screenPixel(Screen.devicePixelRatio), Screen.devicePixelRatio)
            color: intrf.toolBarColor
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: buttonText.height + 2 * root.vmargin
            opacity: 0.5
            color: buttonArea.pressed ? intrf.accentColor : "transparent"

            MouseArea {
                id: buttonArea
                objectName: "dialogButton"
                anchors.fill: parent
                onClicked: Qt.quit()
            }
        }

        Text {
            id: buttonText
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: root.vmargin
            text: root.button
            font.family: "Helvetica"
            font.pixelSize: intrf.menuTextSize
            color: intrf.menuTextColor
        }
    }
}
