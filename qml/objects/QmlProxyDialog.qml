import QtQuick
import "../../qmlcontrol/PixelLines.js" as PixelLines

// (The skin's corner radius is in pixels of a screen at ratio 1: the window
// keeps its physical size, so the corners are as round at every ratio.)

// "Set VXQ PC IP": shows the stored proxy notice and, unless the proxy is
// this computer's own ("rtc"), a field for the address of the computer that
// runs the design tool. The notice, field and buttons are refreshed on every
// opening; the address is checked by the interface before it is stored.
Item {
    id: dialog

    property string proxyType: ""
    readonly property bool ownProxy: proxyType === "rtc"
    property bool builder: false
    property bool refused: false
    // The refusal is shown only for text the user can correct: an empty
    // field is just not filled in yet.
    readonly property bool showRefusal: refused && field.text !== ""
    property real hmargin: width * 0.025
    property real vmargin: width * 0.01875

    function open() {
        proxyType = intrf.getProxyType()
        builder = intrf.isBuilder()
        notice.text = intrf.getProxyInfoMsg()
                + (ownProxy ? "" : qsTr("\nNote: This will need to be set on each client device."))
        field.text = intrf.getVxqPcIp()
        refused = false
        visible = true
        if (!ownProxy)
            field.forceActiveFocus()
    }

    function close() {
        visible = false
    }

    function accept() {
        // Without the field there is nothing to store.
        if (ownProxy || intrf.setVxqPcIp(field.text))
            close()
        else
            refused = true
    }

    component DialogButton: Rectangle {
        id: button
        property string label: ""
        signal activated()
        width: buttonText.implicitWidth + 4 * dialog.hmargin
        height: buttonText.implicitHeight + 2 * dialog.vmargin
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
        anchors.fill: parent
        color: "#C0202020"
    }

    Rectangle {
        objectName: "proxyWindow"
        anchors.centerIn: parent
        width: parent.width * 0.9
        height: content.height + 2 * dialog.vmargin
        color: intrf.menuColor
        radius: intrf.controlRadius * PixelLines.screenPixel(Screen.devicePixelRatio)

        Column {
            id: content
            x: dialog.hmargin
            y: dialog.vmargin
            width: parent.width - 2 * dialog.hmargin
            spacing: dialog.vmargin

            Text {
                width: parent.width
                text: qsTr("Set VXQ PC IP")
                font.family: "Helvetica"
                font.bold: true
                font.pixelSize: Math.max(1, intrf.menuTextSize)
                color: intrf.menuTextColor
            }

            Text {
                id: notice
                objectName: "proxyNotice"
                width: parent.width
                font.family: "Helvetica"
                font.pixelSize: Math.max(1, intrf.dialogTextSize)
                color: intrf.menuTextColor
                wrapMode: Text.WordWrap
            }

            Rectangle {
                width: parent.width
                height: field.implicitHeight + dialog.vmargin
                visible: !dialog.ownProxy
                color: "transparent"
                // One device pixel at every ratio, as the dialogs' other lines.
                border.width: PixelLines.lineWidth(PixelLines.screenPixel(Screen.devicePixelRatio),
                                                   Screen.devicePixelRatio)
                border.pixelAligned: false
                border.color: dialog.showRefusal ? "red" : intrf.menuLineColor
                radius: intrf.controlRadius * PixelLines.screenPixel(Screen.devicePixelRatio)

                TextInput {
                    id: field
                    objectName: "proxyField"
                    anchors.fill: parent
                    anchors.leftMargin: dialog.hmargin
                    anchors.rightMargin: dialog.hmargin
                    verticalAlignment: TextInput.AlignVCenter
                    font.family: "Helvetica"
                    font.pixelSize: Math.max(1, intrf.dialogTextSize)
                    color: intrf.menuTextColor
                    clip: true
                    onTextEdited: dialog.refused = false
                    onAccepted: dialog.accept()

                    Text {
                        anchors.fill: parent
                        verticalAlignment: Text.AlignVCenter
                        visible: field.text === ""
                        text: qsTr("Enter VXQ PC IP")
                        font: field.font
                        color: intrf.linkInActive
                    }
                }
            }

            Text {
                objectName: "proxyRefused"
                width: parent.width
                visible: dialog.showRefusal
                text: qsTr("Please enter a valid IP address.")
                font.family: "Helvetica"
                font.pixelSize: Math.max(1, intrf.dialogTextSize)
                color: "red"
                wrapMode: Text.WordWrap
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: dialog.hmargin

                DialogButton {
                    objectName: "proxyClear"
                    visible: dialog.builder
                    label: qsTr("Clear IP Data")
                    onActivated: {
                        intrf.clearVxqPcIp()
                        dialog.close()
                    }
                }

                DialogButton {
                    objectName: "proxyCancel"
                    label: qsTr("Cancel")
                    onActivated: dialog.close()
                }

                DialogButton {
                    objectName: "proxyAccept"
                    label: dialog.ownProxy ? qsTr("Ok") : qsTr("Save")
                    onActivated: dialog.accept()
                }
            }
        }
    }
}
