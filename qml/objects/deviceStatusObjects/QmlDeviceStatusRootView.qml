import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The device status dashboard laid over the panel: a top bar with Close,
// Refresh now and the time of the last refresh, the family choice and the
// devices of the chosen family with their status.
Item {
    id: root
    objectName: "deviceStatusRootView"
    anchors.fill: parent
    visible: false

    // Set by the mode manager when the application wants the modal view gone.
    property bool cancel: false
    onCancelChanged: if (cancel) deviceStatusController.closeDeviceStatusDialog()

    readonly property var devices: typeof deviceStatusListProxyModel !== "undefined" ? deviceStatusListProxyModel : null
    property string family: ""

    function showFamily(name) {
        if (!devices)
            return
        family = name
        if (name === "KA24")
            devices.filterByKA24(true)
        else
            devices.filterByVXQ(true)
    }

    Component.onCompleted: {
        if (devices)
            showFamily(devices.isKA24Found || !devices.isVXQFound ? "KA24" : "VoltariQ")
    }

    // Takes every click that no control of the dashboard takes.
    MouseArea {
        anchors.fill: parent
    }

    Rectangle {
        anchors.fill: parent
        color: "white"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: topBar.implicitHeight + 16
            color: "#f7f7f7"

            RowLayout {
                id: topBar
                anchors.fill: parent
                anchors.margins: 8

                Button {
                    objectName: "closeButton"
                    text: "Close"
                    onClicked: deviceStatusController.closeDeviceStatusDialog()
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Device Status"
                    font.bold: true
                    font.underline: true
                }
                ColumnLayout {
                    Button {
                        objectName: "refreshButton"
                        text: "Refresh now"
                        visible: !deviceStatusController.m_isReloading
                        onClicked: deviceStatusController.refreshDataNow()
                    }
                    BusyIndicator {
                        objectName: "busyIndicator"
                        visible: deviceStatusController.m_isReloading
                        running: visible
                        Layout.preferredHeight: 32
                        Layout.preferredWidth: 32
                    }
                    Label {
                        objectName: "lastUpdatedLabel"
                        text: deviceStatusController.m_lastUpdatedTime
                    }
                }
            }
        }

        Row {
            Layout.margins: 8
            spacing: 8
            Button {
                text: "KA24"
                visible: root.devices !== null && root.devices.isKA24Found
                highlighted: root.family === "KA24"
                onClicked: root.showFamily("KA24")
            }
            Button {
                text: "VoltariQ"
                visible: root.devices !== null && root.devices.isVXQFound
                highlighted: root.family === "VoltariQ"
                onClicked: root.showFamily("VoltariQ")
            }
        }

        ListView {
            id: deviceList
            objectName: "deviceList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            model: root.devices

            delegate: Column {
                required property string displayTitle
                required property string ipAddress
                required property string networkState
                required property color networkStatusColor
                x: 16
                width: ListView.view.width - 32
                Label {
                    text: displayTitle
                    font.bold: true
                    font.pixelSize: 20
                }
                Label {
                    text: ipAddress
                }
                Label {
                    text: networkState
                    color: networkStatusColor
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: "gray"
        }
    }
}
