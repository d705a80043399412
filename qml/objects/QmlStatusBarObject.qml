import QtQuick
import "../../qmlcontrol/PixelLines.js" as PixelLines

// The bar below the panel: the arrows that page through the scene, the
// scene title (which asks for the scene menu) and one dot per page.
Rectangle {
    id: bar
    objectName: "statusBar"

    property real heightRatio: intrf.statusBarHeightRatio
    readonly property int arrowSize: Math.max(1, intrf.statusBarArrowHeight)

    signal sceneMenuRequested()

    anchors.fill: parent
    color: intrf.statusBarColor

    onHeightChanged: {
        intrf.statusBarArrowHeight = height * 0.375
        intrf.statusBarTextSize = height * 0.3125
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        // One device pixel: a pixel of a screen at ratio 1.
        height: PixelLines.lineWidth(PixelLines.screenPixel(Screen.devicePixelRatio), Screen.devicePixelRatio)
        color: intrf.statusBarShadow
    }

    Image {
        id: leftArrow
        objectName: "leftArrow"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: bar.height
        height: bar.arrowSize
        fillMode: Image.PreserveAspectFit
        source: intrf.leftArrow

        MouseArea {
            anchors.fill: parent
            onPressed: intrf.postCommand("event", "leftarrow")
        }
    }

    QmlBarTitle {
        id: sceneTitle
        anchors.left: leftArrow.right
        anchors.right: pageDots.left
        anchors.rightMargin: bar.arrowSize
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        name: "sceneTitle"
        text: intrf.sceneTitle
        horizontalAlignment: Text.AlignHCenter
        pixelSize: Math.max(1, intrf.statusBarTextSize)
        color: intrf.statusBarTextColor

        MouseArea {
            anchors.fill: parent
            onPressed: bar.sceneMenuRequested()
        }
    }

    Row {
        id: pageDots
        objectName: "pageDots"
        anchors.right: rightArrow.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: bar.arrowSize * 0.3

        Repeater {
            model: Math.max(0, intrf.pageCount)
            delegate: Rectangle {
                required property int index
                width: bar.arrowSize * 0.3
                height: width
                radius: width / 2
                color: index === intrf.pageIndex ? intrf.accentColor : intrf.pageInActive
            }
        }
    }

    Image {
        id: rightArrow
        objectName: "rightArrow"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: bar.height
        height: bar.arrowSize
        fillMode: Image.PreserveAspectFit
        source: intrf.rightArrow

        MouseArea {
            anchors.fill: parent
            onPressed: intrf.postCommand("event", "rightarrow")
        }
    }
}
