import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The device status dashboard laid over the panel: a top bar (Close or Back,
// the title, Refresh now or a busy indicator, the time of the last refresh)
// over a page stack whose first page holds one card per device family; a
// card opens the detail page of its family.
Item {
    id: root
    objectName: "deviceStatusRootView"
    anchors.fill: parent
    visible: false

    // Set by the mode manager when the application wants the modal view gone.
    property bool cancel: false
    onCancelChanged: if (cancel) deviceStatusController.closeDeviceStatusDialog()

    readonly property var devices: typeof deviceStatusListProxyModel !== "undefined" ? deviceStatusListProxyModel : null

    // The dashboard is laid out in pixels of a screen at ratio 1 and drawn
    // at the inverse of the ratio: the window keeps its physical size at
    // every ratio, so the dashboard shows at any ratio what it shows at 1.
    readonly property real ratio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property real layoutWidth: width * ratio

    // Card layout.
    readonly property int minimumMargin: 16
    readonly property real maximumMargin: layoutWidth / 5
    readonly property int cardSpacing: 32
    readonly property bool twoColumns: layoutWidth > 768
    readonly property real cardWidth: {
        if (twoColumns)
            return (layoutWidth - 2 * minimumMargin - cardSpacing) / 2
        var narrow = layoutWidth - 2 * maximumMargin
        return narrow < 250 ? layoutWidth - 2 * minimumMargin : narrow
    }

    // Fonts: the title fits "KA24   Details" beside the back button.
    property int titleFontSize: 20
    readonly property int textFontSize: Math.max(1, Math.min(16, titleFontSize - 4))

    property string title: "Device Status"

    function fitTitleFont() {
        var available = topBar.width - backButton.width - 64
        var size = 1
        while (size < 35) {
            titleMetrics.font.pixelSize = size
            if (titleMetrics.width > available)
                break
            size++
        }
        titleFontSize = Math.max(1, size - 2)
    }

    function showDetails(filterType, title) {
        root.title = title
        stack.push(detailPage, { "filterType": filterType })
    }

    function goBack() {
        stack.pop(null)
        root.title = "Device Status"
    }

    function createAndOpenRebootPopup(entry) {
        var component = Qt.createComponent("QmlRebootAlertPopup.qml")
        if (component.status === Component.Error) {
            console.warn("Error creating component:", component.errorString())
            return
        }
        var popup = component.createObject(content, { "entry": entry })
        if (popup === null) {
            console.warn("Failed to create RebootDialog instance")
            return
        }
        deviceStatusController.isRebootDialogOpen = true
        popup.visibleChanged.connect(function() {
            if (!popup.visible) {
                deviceStatusController.isRebootDialogOpen = false
                popup.destroy()
            }
        })
        popup.open()
    }

    Component.onCompleted: fitTitleFont()

    TextMetrics {
        id: titleMetrics
        text: "KA24   Details"
        font.bold: true
    }

    // Takes every click that no control of the dashboard takes.
    MouseArea {
        anchors.fill: parent
    }

    Item {
        id: content
        width: root.layoutWidth
        height: root.height * root.ratio
        scale: 1 / root.ratio
        transformOrigin: Item.TopLeft

        Rectangle {
            anchors.fill: parent
            color: "white"
        }

        Rectangle {
            id: topBar
            objectName: "dashboardTopBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: topContent.implicitHeight + 12
            color: intrf.statusBarColor
            onWidthChanged: root.fitTitleFont()

            ColumnLayout {
                id: topContent
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 2

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    Button {
                        id: backButton
                        objectName: "closeButton"
                        text: stack.depth > 1 ? "Back" : "Close"
                        font.pixelSize: root.textFontSize
                        onClicked: {
                            if (stack.depth > 1)
                                root.goBack()
                            else
                                deviceStatusController.closeDeviceStatusDialog()
                        }
                    }
                    Text {
                        objectName: "dashboardTitle"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: root.title
                        elide: Text.ElideRight
                        font.bold: true
                        font.underline: true
                        font.pixelSize: root.titleFontSize
                        color: intrf.statusBarTextColor
                    }
                    Item {
                        Layout.preferredWidth: Math.max(refreshButton.implicitWidth, busyIndicator.implicitWidth)
                        Layout.preferredHeight: Math.max(refreshButton.implicitHeight, 32)

                        Button {
                            id: refreshButton
                            objectName: "refreshButton"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Refresh now"
                            font.pixelSize: root.textFontSize
                            visible: !deviceStatusController.m_isReloading
                            onClicked: deviceStatusController.refreshDataNow()
                        }
                        BusyIndicator {
                            id: busyIndicator
                            objectName: "busyIndicator"
                            anchors.centerIn: parent
                            width: 32
                            height: 32
                            visible: deviceStatusController.m_isReloading
                            running: visible
                        }
                    }
                }
                Text {
                    objectName: "lastUpdatedLabel"
                    Layout.alignment: Qt.AlignRight
                    text: deviceStatusController.m_lastUpdatedTime
                    font.pixelSize: Math.max(1, root.textFontSize - 2)
                    color: intrf.statusBarTextColor
                }
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: intrf.statusBarShadow
            }
        }

        StackView {
            id: stack
            objectName: "dashboardStack"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: topBar.bottom
            anchors.bottom: bottomLine.top
            clip: true
            initialItem: familyPage
        }

        Rectangle {
            id: bottomLine
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: "gray"
        }
    }

    Component {
        id: familyPage

        Flickable {
            id: familyFlick
            objectName: "familyPage"
            contentWidth: width
            contentHeight: familyGrid.height + 40
            height: Math.min(familyGrid.height + 40, stack.height)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Grid {
                id: familyGrid
                y: 20
                x: (familyFlick.width - width) / 2
                columns: root.twoColumns ? 2 : 1
                spacing: root.cardSpacing

                QmlDeviceStatusRootDeviceTypeCard {
                    objectName: "ka24Card"
                    width: root.cardWidth
                    drawnScale: content.scale
                    visible: root.devices !== null && root.devices.isKA24Found
                    proxy: root.devices
                    familyName: "KA24"
                    count: root.devices !== null ? root.devices.getKA24Count() : ""
                    onClicked: root.showDetails("KA24", "KA24 Details")
                }
                QmlDeviceStatusRootDeviceTypeCard {
                    objectName: "vxqCard"
                    width: root.cardWidth
                    drawnScale: content.scale
                    visible: root.devices !== null && root.devices.isVXQFound
                    proxy: root.devices
                    familyName: "VoltariQ"
                    count: root.devices !== null ? root.devices.getVXQCount() : ""
                    onClicked: root.showDetails("VoltariQ", "VXQ Details")
                }
            }
        }
    }

    Component {
        id: detailPage

        QmlDeviceDetailsContainerListView {
            objectName: "detailPage"
            proxy: root.devices
            textFontSize: root.textFontSize
            onRebootRequested: function(entry) { root.createAndOpenRebootPopup(entry) }
        }
    }
}
