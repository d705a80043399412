import QtQuick
import "../../qmlcontrol/PixelLines.js" as PixelLines

// The about box: the product and maker marks over the version text, and one
// button. The message dialog object creates it with "title", "text",
// "button" and "visible" and releases it when it calls Qt.quit(); the desktop
// keeps one of its own with quitOnClose cleared, which only hides itself.
Item {
    id: root

    property string title: ""
    property string text: ""
    property string button: ""
    property bool cancel: false
    property bool quitOnClose: true
    property real hmargin: width * 0.025
    property real vmargin: width * 0.01875

    signal closed()

    function show(aboutTitle, aboutText) {
        title = aboutTitle
        text = aboutText
        cancel = false
        visible = true
    }

    function close() {
        if (!visible)
            return
        visible = false
        closed()
        if (quitOnClose)
            Qt.quit()
    }

    visible: false
    anchors.fill: parent
    z: 10

    onCancelChanged: if (cancel) close()
    onVisibleChanged: if (visible) shade.forceActiveFocus()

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
                root.close()
            }
        }
    }

    Rectangle {
        id: dialogWindow
        objectName: "aboutWindow"
        anchors.centerIn: parent
        width: root.width * 0.9
        height: titleText.height + logos.height + messageText.height + buttonText.height + 8 * root.vmargin
        color: intrf.menuColor

        Text {
            id: titleText
            objectName: "aboutTitle"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: root.hmargin
            anchors.rightMargin: root.hmargin
            anchors.topMargin: root.vmargin
            text: root.title
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, intrf.menuTextSize)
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

        // The skin draws its logos for its own canvas colour: they stand on it.
        Rectangle {
            objectName: "aboutLogoBackground"
            x: 0
            y: logos.y - root.vmargin / 2
            width: parent.width
            height: logos.height + root.vmargin
            color: intrf.canvasColor
        }

        Row {
            id: logos
            anchors.horizontalCenter: parent.horizontalCenter
            y: titleText.height + 3 * root.vmargin
            height: Math.max(1, intrf.menuTextSize) * 3
            spacing: root.hmargin

            Image {
                height: parent.height
                width: Math.min(height * 4, (dialogWindow.width - 3 * root.hmargin) / 2)
                fillMode: Image.PreserveAspectFit
                source: intrf.vnzLogo
            }

            Image {
                height: parent.height
                width: Math.min(height * 4, (dialogWindow.width - 3 * root.hmargin) / 2)
                fillMode: Image.PreserveAspectFit
                source: intrf.talvoLogo
            }
        }

        Text {
            id: messageText
            objectName: "aboutText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: root.hmargin
            anchors.rightMargin: root.hmargin
            y: logos.y + logos.height + root.vmargin
            text: root.text
            horizontalAlignment: Text.AlignHCenter
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, intrf.dialogTextSize)
            color: intrf.menuTextColor
            wrapMode: Text.WordWrap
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
                objectName: "aboutButton"
                anchors.fill: parent
                onClicked: root.close()
            }
        }

        Text {
            id: buttonText
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: root.vmargin
            text: root.button !== "" ? root.button : qsTr("OK")
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, intrf.menuTextSize)
            color: intrf.menuTextColor
        }
    }
}
