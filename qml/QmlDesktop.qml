import QtQuick
import "objects"

// The desktop scene: the top row (the tool bar), the control region that
// holds the panel, and the bottom row (the status bar), with the menus and
// dialogs the rows open. The rows are QML files named by "topRow" and
// "bottomRow" ("?" for none), which start as the interface's defaults and
// which a panel's canvas section may change.
Canvas {
    id: desktop

    objectName: "QmlDesktop"

    property string topRow: intrf.topRow
    property string bottomRow: intrf.bottomRow
    property Item topRowObject: null
    property Item bottomRowObject: null

    // Re-reads the rows the interface names.
    function resetCanvas() {
        topRow = intrf.topRow
        bottomRow = intrf.bottomRow
    }

    // Destroys both rows and loads them again.
    function reloadCanvas() {
        loadTopRow()
        loadBottomRow()
    }

    function loadTopRow() {
        if (topRowObject)
            topRowObject.destroy()
        topRowObject = createRow(topRow, topRegion)
        if (topRowObject && topRowObject.setupRequested)
            topRowObject.setupRequested.connect(openSetupMenu)
    }

    function loadBottomRow() {
        if (bottomRowObject)
            bottomRowObject.destroy()
        bottomRowObject = createRow(bottomRow, bottomRegion)
        if (bottomRowObject && bottomRowObject.sceneMenuRequested)
            bottomRowObject.sceneMenuRequested.connect(openSceneMenu)
    }

    function createRow(path, region) {
        const url = intrf.builtInQmlUrl(path)
        if (url === "")
            return null
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            console.log("Error creating component at: " + path + component.errorString())
            return null
        }
        const row = component.createObject(region)
        if (row === null)
            console.log("Error creating component at: " + path + component.errorString())
        return row
    }

    function rowRatio(row) {
        return row ? row.heightRatio : 0
    }

    function rowHeight(row) {
        return desktop.height * rowRatio(row)
    }

    function openSetupMenu() {
        popupMenu.open(qsTr("Setup"), "system", setupMenuData)
    }

    function openSceneMenu() {
        if (sceneMenuData.length > 1)
            popupMenu.open(qsTr("Collections"), "scene", sceneMenuData)
    }

    // The first three setup entries are answered here; any later one goes to
    // the application.
    function chooseMenuEntry(index, text) {
        popupMenu.close()
        if (popupMenu.command === "scene") {
            // By position: the entries are cut to a line and may read alike.
            intrf.chooseSceneEntry(index)
        } else if (popupMenu.command !== "system") {
            intrf.postCommand(popupMenu.command, text)
        } else if (index === 0) {
            aboutDialog.show(text, intrf.getVersionText())
        } else if (index === 1) {
            MsgBoxController.showMessageBox(text, intrf.getProjectInfoString())
        } else if (index === 2) {
            MsgBoxController.showMessageBox(text, intrf.getNetworkStatusString())
        } else {
            intrf.postCommand("system", intrf.setupMenuCommand(index))
        }
    }

    onWidthChanged: if (width > 0 && height > 0) intrf.canvasResize()
    onHeightChanged: if (width > 0 && height > 0) intrf.canvasResize()

    Component.onCompleted: {
        intrf.setObject("QmlCanvas", desktop)
        reloadCanvas()
    }

    Connections {
        target: intrf
        function onShowReceiveDialog() {
        }
        function onCloseReceiveDialog() {
            receiveDialog.close()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: intrf.canvasColor
    }

    Item {
        id: topRegion
        objectName: "topRegion"
        width: desktop.width
        height: desktop.rowHeight(desktop.topRowObject)
    }

    QmlControlObject {
        id: controlRegion
        y: topRegion.height
        width: desktop.width
        // From the desktop's height alone: bound to the rows' heights it would
        // first take a height the rows have not caught up with, and the panel
        // would be scaled twice.
        height: Math.max(0, desktop.height * (1 - desktop.rowRatio(desktop.topRowObject)
                                              - desktop.rowRatio(desktop.bottomRowObject)))
    }

    Item {
        id: bottomRegion
        objectName: "bottomRegion"
        y: desktop.height - height
        width: desktop.width
        height: desktop.rowHeight(desktop.bottomRowObject)
    }

    QmlPopupMenu {
        id: popupMenu
        objectName: "popupMenu"
        onChosen: (index, text) => desktop.chooseMenuEntry(index, text)
        onProxyRequested: proxyDialog.open()
        onClearProxyRequested: clearProxyDialog.open(qsTr("Clear Proxy Data"),
                                                     qsTr("Clear the stored VXQ proxy data?"))
    }

    QmlAboutDialog {
        id: aboutDialog
        objectName: "aboutDialog"
        quitOnClose: false
    }

    QmlProxyDialog {
        id: proxyDialog
        objectName: "proxyDialog"
    }

    QmlDialogBox {
        id: clearProxyDialog
        objectName: "clearProxyDialog"
        acceptText: qsTr("Clear")
        onAccepted: {
            intrf.clearVxqPcIp()
            popupMenu.proxyCleared = true
        }
    }

    QmlDialogBox {
        id: receiveDialog
        objectName: "receiveDialog"
        onRejected: intrf.receiveDialogCanceled()
    }
}
