import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One device of the detail page: its title, a Reboot button for arrays, the
// address and status, and (expanded, in the list layout) its rows. A click
// on the header expands or collapses the card.
Rectangle {
    id: card

    required property int index
    required property string displayTitle
    required property string networkState
    required property int enumNetworkState
    required property bool isExpanded
    required property var childModel
    required property int enumDeviceType
    required property string ipAddress
    required property string statusMessage
    required property string deviceStatusImageForSplitView
    required property var object
    required property string networkStatusColor
    required property string secondaryText

    property var proxy: null
    property bool isSplitLayout: false
    property bool isSelected: false
    property int textFontSize: 14

    // What the split view and the reboot popup need of this device.
    readonly property var entry: ({
        "displayTitle": displayTitle,
        "networkState": networkState,
        "childModel": childModel,
        "enumDeviceType": enumDeviceType,
        "ipAddress": ipAddress,
        "statusMessage": statusMessage,
        "deviceStatusImageForSplitView": deviceStatusImageForSplitView,
        "object": object,
        "networkStatusColor": networkStatusColor
    })

    readonly property color headerColor: isSelected ? "#d6ecfa" : "white"

    // The status colour, darkened until it reads on the background (a
    // contrast ratio of at least 4.5): the light grey of an unreachable
    // device is lost on white and on the selection colour alike.
    function luminance(colour) {
        function channel(value) {
            return value <= 0.03928 ? value / 12.92 : Math.pow((value + 0.055) / 1.055, 2.4)
        }
        return 0.2126 * channel(colour.r) + 0.7152 * channel(colour.g) + 0.0722 * channel(colour.b)
    }
    function contrast(first, second) {
        const a = luminance(first)
        const b = luminance(second)
        return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)
    }
    function readableOn(colourText, background) {
        let colour = Qt.color(colourText)
        for (let step = 0; step < 16 && contrast(colour, background) < 4.5; ++step)
            colour = Qt.darker(colour, 1.25)
        return colour
    }

    signal selected()
    signal rebootRequested(var entry)

    implicitHeight: content.implicitHeight + 2
    height: implicitHeight
    color: "white"
    border.color: "#1c000000"
    radius: 4

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 1
        spacing: 0

        Rectangle {
            objectName: "cardHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: header.implicitHeight + 16
            color: card.headerColor
            radius: 4

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    card.selected()
                    if (card.proxy !== null)
                        card.proxy.updateCollapsePropertyForIndex(card.proxy.index(card.index, 0))
                }
            }

            ColumnLayout {
                id: header
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 2

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    Text {
                        objectName: "cardTitle"
                        Layout.fillWidth: true
                        text: card.displayTitle
                        textFormat: Text.PlainText
                        font.pixelSize: 20
                        font.bold: true
                        elide: Text.ElideRight
                        color: "black"
                    }
                    Button {
                        objectName: "rebootButton"
                        text: "Reboot"
                        font.pixelSize: card.textFontSize
                        visible: card.enumDeviceType !== 2 && !card.isSplitLayout && card.statusMessage === ""
                        enabled: !deviceStatusController.m_isReloading
                        onClicked: card.rebootRequested(card.entry)
                    }
                }
                Text {
                    objectName: "cardSecondaryText"
                    visible: card.secondaryText !== ""
                    text: card.secondaryText
                    font.pixelSize: card.textFontSize
                    color: "black"
                }
                Text {
                    objectName: "cardIpAddress"
                    Layout.fillWidth: true
                    text: card.ipAddress
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: card.textFontSize
                    color: "black"
                }
                Text {
                    objectName: "cardNetworkState"
                    text: card.networkState
                    font.pixelSize: card.textFontSize
                    font.bold: true
                    color: card.readableOn(card.networkStatusColor, card.headerColor)
                }
            }
        }

        QmlDeviceDetailsDeviceFeaturesList {
            objectName: "cardRows"
            Layout.fillWidth: true
            visible: card.isExpanded && !card.isSplitLayout
            featureModel: visible ? card.childModel : null
        }
    }
}
