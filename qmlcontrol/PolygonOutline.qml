import QtQml
import QtQuick
import QtQuick.Shapes
import "PixelLines.js" as PixelLines

// The outline of a polygon widget (a region, a room tile), drawn from the
// vertex JSON the widget publishes as its root item's "polygon":
//   [ { "x": 0, "y": 0 }, { "x": 90, "y": 0 }, ... ]
// The outline reaches 3 pixels beyond each side of its parent (the root
// item), so its origin, the origin of the vertex coordinates, lies 3 pixels
// left of and above the parent's corner; a press handed to the widget must be
// given in the same coordinates (see toVertexX / toVertexY). That reach and
// the line width are pixels of a screen at ratio 1: the window keeps its
// physical size, and the outline keeps its place beside the other controls
// at every ratio.
//
// Every new "polygon" is drawn and handed back to the widget with
// saveVertices(), so that the widget's hit test uses what is drawn. When the
// widget scales its vertices it does not send them again: the shape is drawn
// scaled by drawnScaleX and drawnScaleY (its vertex origin stays put), with
// its line kept as wide on the screen, so that a rescale builds nothing. An
// outline the widget finds crossing itself too often to fill (isFillable())
// is drawn as a line only. The vertex handles are made only while they are
// shown: nothing in the running panel shows them.
Item {
    id: outline

    objectName: "outline"

    // The widget (a WPolygon) that owns the vertices.
    property Item widget: null
    property string polygon: ""
    property color fieldColor: "transparent"
    property color borderColor: "transparent"
    property real borderWidth: 4
    // From the vertices drawn to the widget's scaled vertices.
    property real drawnScaleX: 1
    property real drawnScaleY: 1
    // The vertices as points, in drawing order.
    property var vertices: []
    // Whether the fill is drawn: false for an outline that crosses itself
    // too often (filling it would cut it into millions of pieces).
    property bool filled: true
    // Whether a handle is shown on every vertex.
    property bool handlesShown: false
    readonly property real px: PixelLines.screenPixel(Screen.devicePixelRatio)
    readonly property real reach: 3 * px
    // Whole device pixels, at least one.
    readonly property real lineWidth: PixelLines.lineWidth(borderWidth * px, Screen.devicePixelRatio)

    // A position in the parent's coordinates, in vertex coordinates.
    function toVertexX(parentX) {
        return parentX + reach
    }
    function toVertexY(parentY) {
        return parentY + reach
    }

    function readVertices(text) {
        let points = []
        try {
            const list = JSON.parse(text)
            if (Array.isArray(list)) {
                for (let i = 0; i < list.length; ++i) {
                    const vertex = list[i] || {}
                    points.push(Qt.point(Number(vertex.x) || 0, Number(vertex.y) || 0))
                }
            }
        } catch (error) {
            points = []
        }
        return points
    }

    function draw() {
        vertices = readVertices(polygon)
        for (let i = 0; i < vertices.length; ++i)
            console.log(polygonLog, "Append Vertex: [" + vertices[i].x + "," + vertices[i].y + "]")
        let path = vertices.slice()
        if (path.length > 0)
            path.push(path[0])
        if (widget)
            widget.saveVertices(polygon)
        filled = !widget || widget.isFillable()
        line.path = path
    }

    x: -reach
    y: -reach
    width: parent ? parent.width + 2 * reach : 0
    height: parent ? parent.height + 2 * reach : 0

    onPolygonChanged: draw()

    LoggingCategory {
        id: polygonLog

        name: "vantor.polygon"
    }

    Shape {
        id: shape

        // The line is drawn scaled with the shape: as wide again on the
        // screen where both factors are one (an uneven scale, x against y,
        // keeps it the same width on average).
        readonly property real lineScale: Math.sqrt(Math.abs(outline.drawnScaleX * outline.drawnScaleY)) || 1

        objectName: "outlineShape"
        anchors.fill: parent
        transform: Scale {
            xScale: outline.drawnScaleX
            yScale: outline.drawnScaleY
        }

        ShapePath {
            fillColor: outline.filled ? outline.fieldColor : "transparent"
            strokeColor: outline.borderColor
            strokeWidth: outline.lineWidth / shape.lineScale
            strokeStyle: ShapePath.SolidLine

            PathPolyline {
                id: line

                objectName: "outlineLine"
            }
        }
    }

    Repeater {
        model: outline.handlesShown ? outline.vertices : []

        VertexHandle {
            vertex: modelData
            visible: true
        }
    }
}
