import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The right side of the split layout: the chosen device with its rows, or
// the picture and message of a device whose rows cannot be shown.
Item {
    id: view
    objectName: "splitDetailView"

    property var entry: null
    property int textFontSize: 14

    signal rebootRequested(var entry)

    readonly property bool hasEntry: entry !== null && entry !== undefined
    readonly property bool showsRows: hasEntry && entry.statusMessage === ""

    // No device, or a device whose rows cannot be shown.
    ColumnLayout {
        objectName: "splitMessage"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: !view.showsRows
        spacing: 16

        Image {
            objectName: "splitMessageImage"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 96
            Layout.preferredHeight: 96
            fillMode: Image.PreserveAspectFit
            source: !view.hasEntry ? "../../../images/dialer/ignore_normal.png"
                                   : view.entry.deviceStatusImageForSplitView
        }
        Text {
            objectName: "splitMessageText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: !view.hasEntry ? "Something went wrong. Please contact administrator or try again."
                                 : view.entry.statusMessage
            font.pixelSize: view.textFontSize
            color: "black"
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        visible: view.showsRows
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Text {
                    objectName: "splitTitle"
                    Layout.fillWidth: true
                    text: view.hasEntry ? view.entry.displayTitle : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    font.bold: true
                    elide: Text.ElideRight
                    color: "black"
                }
                Text {
                    objectName: "splitIpAddress"
                    Layout.fillWidth: true
                    text: view.hasEntry ? view.entry.ipAddress : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: view.textFontSize
                    color: "black"
                }
                Text {
                    objectName: "splitNetworkState"
                    text: view.hasEntry ? view.entry.networkState : ""
                    font.pixelSize: view.textFontSize
                    font.bold: true
                    color: view.hasEntry ? view.entry.networkStatusColor : "black"
                }
            }
            Button {
                objectName: "splitRebootButton"
                text: "Reboot"
                font.pixelSize: view.textFontSize
                visible: view.hasEntry && view.entry.enumDeviceType !== 2
                enabled: !deviceStatusController.m_isReloading
                onClicked: view.rebootRequested(view.entry)
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: "#1c000000"
        }

        Flickable {
            id: rowsArea
            objectName: "splitRowsArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: rows.height
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: rowsArea.contentHeight > rowsArea.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            QmlDeviceDetailsDeviceFeaturesList {
                id: rows
                objectName: "splitRows"
                width: rowsArea.width - 12
                featureModel: view.showsRows ? view.entry.childModel : null
            }
        }
    }
}
