import QtQuick
import "../../qmlcontrol/PixelLines.js" as PixelLines

// (The skin's corner radius is in pixels of a screen at ratio 1: the window
// keeps its physical size, so the corners are as round at every ratio.)

// The popup menu of the desktop: a title, the fixed rows "VXQ Proxy..." and
// (on Android only) "Fullscreen", then one row per entry. The owner decides
// what an entry does; this item only reports which one was chosen.
// Pressing and holding the title for three seconds asks for the stored proxy
// data to be cleared.
// The entries are a list view: only the rows in sight are made and laid out,
// however many entries the menu holds.
Item {
    id: menu

    property string title: ""
    property string command: ""
    property var items: []
    // Set by the owner once the proxy data was cleared: the title turns blue.
    property bool proxyCleared: false
    property bool fullscreenChecked: false
    readonly property bool showFullscreen: Qt.platform.os === "android"
    readonly property real rowHeight: Math.max(1, intrf.menuTextSize) * 2.5

    signal chosen(int index, string text)
    signal proxyRequested()
    signal clearProxyRequested()

    function open(menuTitle, menuCommand, menuItems) {
        title = menuTitle
        command = menuCommand
        items = menuItems ? menuItems : []
        proxyCleared = false
        fullscreenChecked = showFullscreen && intrf.loadFullScreenState()
        visible = true
        // The rows in sight at once, not at the next frame.
        rows.forceLayout()
        rows.positionViewAtBeginning()
    }

    function close() {
        visible = false
    }

    function toggleFullscreen() {
        fullscreenChecked = !fullscreenChecked
        Window.window.visibility = fullscreenChecked ? Window.FullScreen : Window.AutomaticVisibility
        intrf.saveFullScreenState(fullscreenChecked)
    }

    anchors.fill: parent
    visible: false
    z: 20

    // A click beside the menu closes it.
    MouseArea {
        anchors.fill: parent
        onClicked: menu.close()
    }

    Rectangle {
        anchors.fill: parent
        color: "#40000000"
    }

    Rectangle {
        id: frame
        objectName: "menuFrame"
        anchors.centerIn: parent
        width: parent.width * 0.8
        height: Math.min(rows.headerItem ? rows.headerItem.height + rows.count * menu.rowHeight : 0,
                         parent.height * 0.9)
        color: intrf.menuColor
        radius: intrf.controlRadius * PixelLines.screenPixel(Screen.devicePixelRatio)
        clip: true

        // Clicks inside the frame stay inside.
        MouseArea {
            anchors.fill: parent
        }

        ListView {
            id: rows
            objectName: "menuRows"
            anchors.fill: parent
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            model: menu.items

            header: Column {
                width: rows.width

                Text {
                    id: titleText
                    objectName: "menuTitle"
                    width: parent.width
                    height: Math.max(1, intrf.menuTextSize) * 3
                    text: menu.title
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: "Helvetica"
                    font.bold: true
                    font.pixelSize: Math.max(1, intrf.menuTextSize)
                    color: menu.proxyCleared ? "blue" : intrf.menuTextColor

                    MouseArea {
                        anchors.fill: parent
                        pressAndHoldInterval: 3000
                        onPressAndHold: menu.clearProxyRequested()
                    }
                }

                QmlMenuListDelegate {
                    objectName: "proxyRow"
                    width: parent.width
                    text: qsTr("VXQ Proxy...")
                    onClicked: {
                        menu.close()
                        menu.proxyRequested()
                    }
                }

                QmlMenuListDelegate {
                    id: fullscreenRow
                    objectName: "fullscreenRow"
                    width: parent.width
                    visible: menu.showFullscreen
                    text: qsTr("Fullscreen")
                    onClicked: menu.toggleFullscreen()

                    Rectangle {
                        id: fullscreenSwitch
                        anchors.right: parent.right
                        anchors.rightMargin: height
                        anchors.verticalCenter: parent.verticalCenter
                        height: parent.height * 0.4
                        width: height * 2
                        radius: height / 2
                        color: menu.fullscreenChecked ? intrf.accentColor : intrf.pageInActive

                        Rectangle {
                            x: menu.fullscreenChecked ? parent.width - width : 0
                            width: parent.height
                            height: parent.height
                            radius: height / 2
                            color: intrf.menuColor
                            border.color: intrf.borderColor
                        }
                    }
                }
            }

            delegate: QmlMenuListDelegate {
                required property int index
                required property string modelData
                objectName: "menuEntry" + index
                width: rows.width
                height: menu.rowHeight
                text: modelData
                onClicked: menu.chosen(index, modelData)
            }
        }
    }
}
