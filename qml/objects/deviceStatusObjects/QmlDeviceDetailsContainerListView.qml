import QtQuick
import QtQuick.Controls

// The detail page of one device family: a list of device cards, or above a
// width of 768 a split layout with the cards on the left and the chosen
// device's rows on the right.
Item {
    id: container

    property var proxy: null
    // "KA24" or "VoltariQ": which family the proxy shows.
    property string filterType: ""
    property int textFontSize: 14
    readonly property bool isSplit: width > 768

    signal rebootRequested(var entry)

    function applyFilter() {
        if (proxy === null)
            return
        if (filterType === "KA24")
            proxy.filterByKA24(true)
        else if (filterType === "VoltariQ")
            proxy.filterByVXQ(true)
    }

    onFilterTypeChanged: applyFilter()
    onProxyChanged: applyFilter()
    Component.onCompleted: applyFilter()

    Loader {
        id: layoutLoader
        objectName: "layoutLoader"
        anchors.fill: parent
        sourceComponent: container.isSplit ? splitLayout : listLayout
    }

    Component {
        id: listLayout

        ListView {
            objectName: "deviceList"
            anchors.fill: parent
            anchors.margins: 16
            clip: true
            spacing: 8
            model: container.proxy
            ScrollBar.vertical: ScrollBar {}

            delegate: QmlDeviceDetailsDeviceCard {
                width: ListView.view.width
                proxy: container.proxy
                textFontSize: container.textFontSize
                onRebootRequested: function(entry) { container.rebootRequested(entry) }
            }
        }
    }

    Component {
        id: splitLayout

        Item {
            anchors.fill: parent

            ListView {
                id: splitList
                objectName: "splitDeviceList"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.margins: 8
                width: parent.width / 3 - 16
                clip: true
                spacing: 4
                currentIndex: 0
                model: container.proxy
                ScrollBar.vertical: ScrollBar {}

                delegate: QmlDeviceDetailsDeviceCard {
                    id: splitCard
                    width: ListView.view.width
                    proxy: container.proxy
                    isSplitLayout: true
                    isSelected: ListView.isCurrentItem
                    textFontSize: container.textFontSize
                    onSelected: splitList.currentIndex = splitCard.index
                }
            }

            Rectangle {
                id: separator
                anchors.left: splitList.right
                anchors.leftMargin: 8
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 2
                color: intrf.statusBarShadow
            }

            QmlDeviceDetailsSplitDetailView {
                anchors.left: separator.right
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                entry: splitList.currentItem !== null ? splitList.currentItem.entry : null
                textFontSize: container.textFontSize
                onRebootRequested: function(entry) { container.rebootRequested(entry) }
            }
        }
    }
}
