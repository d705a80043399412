import QtQuick
import "../../qmlcontrol/PixelLines.js" as PixelLines

// The small bar above the panel: no title; the dashboard icon, the
// connection indicator and the setup button at the right.
Rectangle {
    id: bar
    objectName: "minToolBar"

    property real heightRatio: intrf.toolBarHeightRatio * 0.625
    property bool showDashboardIcon: false
    readonly property real spacing: width * intrf.toolBarSpacingRatio
    readonly property int imageSize: Math.max(1, intrf.toolBarImageSize)

    signal setupRequested()

    anchors.fill: parent
    color: intrf.toolBarColor

    onHeightChanged: intrf.toolBarImageSize = height * 0.7

    Component.onCompleted: {
        showDashboardIcon = intrf.shouldDisplayDeviceStatusDashboardIcon()
        intrf.setObject("Connected", bar)
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // One device pixel: a pixel of a screen at ratio 1.
        height: PixelLines.lineWidth(PixelLines.screenPixel(Screen.devicePixelRatio), Screen.devicePixelRatio)
        color: intrf.toolBarShadow
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: bar.spacing * 2
        anchors.verticalCenter: parent.verticalCenter
        spacing: bar.spacing * 2

        Image {
            objectName: "dashboardIcon"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.showDashboardIcon
            width: bar.imageSize
            height: bar.imageSize
            fillMode: Image.PreserveAspectFit
            source: intrf.deviceStatusDashboardIcon

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    intrf.closeSignal()
                    intrf.onDeviceStatusDashboardOpen()
                }
            }
        }

        Image {
            objectName: "connectionIndicator"
            anchors.verticalCenter: parent.verticalCenter
            width: bar.imageSize * 0.8125
            height: bar.imageSize * 0.5
            fillMode: Image.PreserveAspectFit
            source: intrf.connectInd
        }

        Image {
            objectName: "setupButton"
            anchors.verticalCenter: parent.verticalCenter
            width: bar.imageSize
            height: bar.imageSize
            fillMode: Image.PreserveAspectFit
            source: intrf.setupButton

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    intrf.closeSignal()
                    bar.setupRequested()
                }
            }
        }
    }
}
