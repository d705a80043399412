import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Asks before rebooting a loudspeaker array: the button must be held for a
// second. One popup sends at most one reboot request; it shows the answer
// and closes two seconds later. A click beside the box closes it.
Item {
    id: popup
    objectName: "rebootPopup"
    anchors.fill: parent
    visible: false

    // The device: displayTitle, ipAddress and object.
    property var entry: null
    property bool isRebootRequested: false
    readonly property string deviceTitle: entry ? entry.displayTitle : ""

    function open() { visible = true }
    function close() { visible = false }

    function activate() {
        if (isRebootRequested || !entry)
            return
        isRebootRequested = true
        holdButton.visible = false
        busy.visible = true
        deviceStatusController.rebootDevice(entry.object)
    }

    Rectangle {
        anchors.fill: parent
        color: "#635d5c"
        opacity: 0.6

        MouseArea {
            objectName: "rebootPopupShade"
            anchors.fill: parent
            onClicked: popup.close()
        }
    }

    Rectangle {
        objectName: "rebootPopupBox"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 480)
        height: boxContent.implicitHeight + 32
        color: "white"
        radius: 6

        // Clicks inside the box stay in it.
        MouseArea {
            anchors.fill: parent
        }

        ColumnLayout {
            id: boxContent
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 16
            spacing: 12

            Text {
                objectName: "rebootTitle"
                Layout.fillWidth: true
                text: "Reboot " + popup.deviceTitle
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: 18
                elide: Text.ElideRight
                color: "black"
            }
            Text {
                objectName: "rebootQuestion"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: "Are you sure you want to reboot " + popup.deviceTitle + " with IP address: "
                      + (popup.entry ? popup.entry.ipAddress : "") + "?"
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: "black"
            }
            Button {
                id: holdButton
                objectName: "holdButton"
                Layout.alignment: Qt.AlignHCenter
                text: "Hold to reboot"
                onPressed: if (!popup.isRebootRequested) holdTimer.restart()
                onReleased: holdTimer.stop()
                onCanceled: holdTimer.stop()
            }
            BusyIndicator {
                id: busy
                objectName: "rebootBusy"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                visible: false
                running: visible
            }
        }
    }

    Timer {
        id: holdTimer
        objectName: "holdTimer"
        interval: 1000
        onTriggered: popup.activate()
    }

    Timer {
        id: closeTimer
        interval: 2000
        onTriggered: {
            holdButton.enabled = true
            popup.close()
        }
    }

    Connections {
        target: deviceStatusController
        enabled: popup.isRebootRequested

        function onDeviceRebootedSuccessfully() {
            busy.visible = false
            holdButton.visible = true
            holdButton.enabled = false
            holdButton.text = "Reboot command sent, please wait"
            closeTimer.start()
        }
        function onDeviceRebootingFailed() {
            busy.visible = false
            holdButton.visible = true
            holdButton.enabled = true
            holdButton.text = "Reboot failed"
            closeTimer.start()
        }
    }
}
