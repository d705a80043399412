import QtQuick
import "PixelLines.js" as PixelLines
import wregion 1.0

// A clickable polygon that switches the window to another panel. Presses on
// the item, and within 10 pixels of it where no other control is, reach the
// widget in the outline's coordinates; every one of them stops here, whether
// it hit the outline or not, so none reaches the control beneath.
Item {
    id: root

    property string polygon: ""
    property color fieldColor: intrf.fieldColor
    property color borderColor: intrf.borderColor
    property real borderWidth: 4
    // Set by the widget as it scales its vertices (see PolygonOutline).
    property real drawnScaleX: 1
    property real drawnScaleY: 1
    property bool selEnable: false

    z: 0
    visible: false

    PolygonOutline {
        id: outline

        widget: regionWidget
        polygon: root.polygon
        fieldColor: root.fieldColor
        borderColor: root.borderColor
        borderWidth: root.borderWidth
        drawnScaleX: root.drawnScaleX
        drawnScaleY: root.drawnScaleY
    }

    // A press at a point of the given mouse area, handed to the widget.
    function press(area, mouse) {
        const point = area.mapToItem(root, mouse.x, mouse.y)
        regionWidget.outputPressed(outline.toVertexX(point.x), outline.toVertexY(point.y))
        mouse.accepted = true
    }

    MouseArea {
        id: ownArea

        anchors.fill: parent
        propagateComposedEvents: false
        onPressed: mouse => root.press(ownArea, mouse)
    }

    // The reach around the item lies in the panel beneath every control: a
    // press on a neighbour's own rectangle goes to the neighbour, one where
    // nothing else is comes here.
    // The reach is 10 pixels of a screen at ratio 1: the window keeps its
    // physical size, so that it is as far to reach at every ratio.
    MouseArea {
        id: reachArea

        readonly property real reach: 10 * PixelLines.screenPixel(Screen.devicePixelRatio)

        parent: root.parent
        x: root.x - reach
        y: root.y - reach
        z: -1
        width: root.width + 2 * reach
        height: root.height + 2 * reach
        visible: root.visible
        enabled: root.enabled
        propagateComposedEvents: false
        onPressed: mouse => root.press(reachArea, mouse)
    }

    WRegion {
        id: regionWidget

        objectName: "widget"
    }
}
