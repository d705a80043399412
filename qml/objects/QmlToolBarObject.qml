import QtQuick
import "../../qmlcontrol/PixelLines.js" as PixelLines

// The bar above the panel: the facility title, the dashboard icon, the
// connection indicator and the setup button. The desktop opens the setup menu
// when the bar asks for it.
Rectangle {
    id: bar
    objectName: "toolBar"

    // The share of the canvas height this bar takes.
    property real heightRatio: intrf.toolBarHeightRatio
    // Asked once, as the bar is built; the desktop builds it again on every reload.
    property bool showDashboardIcon: false
    readonly property real spacing: width * intrf.toolBarSpacingRatio
    readonly property int imageSize: Math.max(1, intrf.toolBarImageSize)

    signal setupRequested()

    anchors.fill: parent
    color: intrf.toolBarColor

    onHeightChanged: {
        intrf.toolBarImageSize = height * 0.4375
        intrf.toolBarTextSize = height * 0.375
    }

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

    QmlBarTitle {
        id: title
        anchors.left: parent.left
        anchors.leftMargin: bar.spacing * 2
        anchors.right: icons.left
        anchors.rightMargin: bar.spacing
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        name: "headerTitle"
        text: intrf.headerTitle
        pixelSize: Math.max(1, intrf.toolBarTextSize)
        color: intrf.toolBarTextColor
    }

    Row {
        id: icons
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
            width: bar.imageSize * 1.21875
            height: bar.imageSize * 0.75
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
