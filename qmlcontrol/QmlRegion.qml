import QtQuick
import wregion 1.0

// A clickable polygon that switches the window to another panel. Presses
// within 10 pixels of the item reach the widget in the outline's coordinates;
// every one of them stops here, whether it hit the outline or not, so none
// reaches the control beneath.
Item {
    id: root

    property string polygon: ""
    property color fieldColor: intrf.fieldColor
    property color borderColor: intrf.borderColor
    property real borderWidth: 4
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
    }

    MouseArea {
        anchors.fill: parent
        anchors.margins: -10
        propagateComposedEvents: false
        onPressed: mouse => {
            const point = mapToItem(root, mouse.x, mouse.y)
            regionWidget.outputPressed(outline.toVertexX(point.x), outline.toVertexY(point.y))
            mouse.accepted = true
        }
    }

    WRegion {
        id: regionWidget

        objectName: "widget"
    }
}
