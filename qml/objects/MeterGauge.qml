import QtQuick
import wpixelsnaporigin 1.0

// A vertical level bar with a numbered scale on its left. The bar holds three
// stacked segments (lengths and colours given as fractions of the bar from
// the bottom), a blue marker line and a red peak line. Whatever the values,
// nothing is drawn outside the bar.
Item {
    id: gauge

    property real maximumValue: 100
    property real minimumValue: 0
    property real tickmarkStepSize: 6
    property int minorTickmarkCount: 5
    property real markerLevel: 0
    property bool isMarkerLevelEnabled: false
    property real peakLevel: 0
    property bool isPeakLevelEnabled: false
    property real stopPoint1: 0.667
    property real stopPoint2: 0.233
    property real stopPoint3: 0.1
    property color colorAt1: "#c3c3c3"
    property color colorAt2: "#c3c3c3"
    property color colorAt3: "#c3c3c3"
    property color textColor: "#231F20"
    // The panel's scale: the layout numbers below are for a panel at scale 1.
    property real pixelScale: 1

    // The view publishes the layout numbers; without them the same defaults.
    readonly property var localValues: typeof MeterGaugeLocalValue !== "undefined" ? MeterGaugeLocalValue : null
    readonly property real unit: pixelScale > 0 ? pixelScale : 1
    readonly property real barWidth: (localValues ? localValues.barWidth : 16) * unit
    readonly property real barHeightDif: (localValues ? localValues.barHeightDif : 14) * unit
    readonly property real alignerWidth: (localValues ? localValues.alignerWidth : 42) * unit
    readonly property real digitOffset: (localValues ? localValues.digitOffset : -8) * unit
    readonly property real digitSize: 10 * unit
    // Lines and ticks are whole device pixels thick: drawn unsmoothed, each
    // then covers the same number of pixel rows wherever it lands. The rows
    // are those of the grid the window is drawn on, as the pictures use.
    readonly property real rowsPerUnit: origin.pixelsPerUnitY
    readonly property real lineWidth: wholeDevicePixels(2 * unit)
    readonly property real tickThickness: wholeDevicePixels(unit)

    // A position in the scale, moved onto the start of a device pixel row,
    // and a hundredth of a pixel below it: a tick then spans whole rows
    // however the renderer rounds its edges.
    readonly property real hair: 0.01 / rowsPerUnit
    function onDeviceRow(position) {
        return (Math.round(origin.deviceY + position * rowsPerUnit) - origin.deviceY) / rowsPerUnit + hair
    }

    function wholeDevicePixels(length) {
        return Math.max(1, Math.round(length * rowsPerUnit)) / rowsPerUnit
    }

    // The scale is built the first time the gauge is shown: a panel's meters
    // that are never looked at cost no scale items.
    property bool scaleShown: false
    onVisibleChanged: if (visible) scaleShown = true
    Component.onCompleted: if (visible) scaleShown = true
    onScaleShownChanged: drawScale()

    readonly property real range: maximumValue - minimumValue
    // The step between drawn ticks: the given one, or a multiple of it where
    // the bar has no room to show every number legibly.
    readonly property real shownStep: localValues ? localValues.tickStep(range, tickmarkStepSize, bar.height / unit)
                                                  : tickmarkStepSize
    // One tick per step from the bottom; a step of 0 draws the bottom tick only.
    readonly property int tickCount: (shownStep > 0 && range > 0)
                                     ? Math.min(1000, Math.floor(range / shownStep + 1e-9) + 1) : 1

    // The scale as drawn. A panel that is scaled sets its gauges' heights
    // first and the panel's scale after them: in between, the bar's length
    // in panel units passes through other tick counts, and each new count
    // would build every tick of the scale anew. Once drawn, the scale follows
    // its numbers when the events of the change are done, so that it is
    // built again only when the count it settles at differs.
    property int drawnTickCount: 0
    property real drawnStep: 0
    property real drawnMinimum: 0
    property real drawnRange: 0
    function drawScale() {
        if (!scaleShown)
            return
        drawnStep = shownStep
        drawnMinimum = minimumValue
        drawnRange = range
        if (drawnTickCount !== tickCount)
            drawnTickCount = tickCount
    }
    function redrawScale() {
        if (scaleShown)
            Qt.callLater(drawScale)
    }
    onTickCountChanged: redrawScale()
    onShownStepChanged: redrawScale()
    onMinimumValueChanged: redrawScale()
    onRangeChanged: redrawScale()

    function fraction(value) {
        if (isNaN(value))
            return 0
        return Math.max(0, Math.min(1, value))
    }

    // The centre of a line at a fraction of the bar, kept inside it.
    function lineY(level) {
        return Math.max(0, Math.min(bar.height - lineWidth, bar.height * (1 - fraction(level)) - lineWidth / 2))
    }

    Item {
        id: aligner

        width: gauge.alignerWidth
        height: gauge.height
        anchors.horizontalCenter: parent.horizontalCenter

        WPixelSnapOrigin {
            id: origin
        }

        Rectangle {
            id: bar

            objectName: "bar"
            width: gauge.barWidth
            height: Math.max(0, gauge.height - gauge.barHeightDif)
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            color: "#c3c3c3"
            clip: true

            Rectangle {
                id: segment1

                objectName: "segment1"
                anchors.bottom: parent.bottom
                width: parent.width
                height: bar.height * gauge.fraction(gauge.stopPoint1)
                color: gauge.colorAt1
            }
            Rectangle {
                id: segment2

                objectName: "segment2"
                anchors.bottom: segment1.top
                width: parent.width
                height: Math.min(bar.height * gauge.fraction(gauge.stopPoint2), bar.height - segment1.height)
                color: gauge.colorAt2
            }
            Rectangle {
                id: segment3

                objectName: "segment3"
                anchors.bottom: segment2.top
                width: parent.width
                height: Math.min(bar.height * gauge.fraction(gauge.stopPoint3),
                                 bar.height - segment1.height - segment2.height)
                color: gauge.colorAt3
            }
            Rectangle {
                objectName: "markerLine"
                width: parent.width
                height: gauge.lineWidth
                border.width: 0
                border.pixelAligned: false
                y: gauge.lineY(gauge.markerLevel)
                color: "blue"
                visible: gauge.isMarkerLevelEnabled
            }
            Rectangle {
                objectName: "peakLine"
                width: parent.width
                height: gauge.lineWidth
                border.width: 0
                border.pixelAligned: false
                y: gauge.lineY(gauge.peakLevel)
                color: "red"
                visible: gauge.isPeakLevelEnabled
            }
        }

        // One tick with its number per step: the number is plain text (a
        // number needs no rich-text document) and the tick holds it.
        Repeater {
            model: gauge.drawnTickCount

            Rectangle {
                id: tick

                // From the bottom, as a fraction of the bar, kept within it.
                readonly property real position: gauge.drawnRange > 0 && gauge.drawnStep > 0
                                                 ? gauge.fraction(index * gauge.drawnStep / gauge.drawnRange) : 0

                objectName: "tick"
                x: bar.x - 3 * gauge.unit - width
                // On a whole device pixel row, so that every tick looks the same.
                // (gauge.onDeviceRow written out: a binding that calls a
                // function of the gauge makes a method object at every
                // evaluation, and a rescale evaluates every tick's.)
                y: (Math.round(origin.deviceY + (bar.y + bar.height * (1 - position)) * gauge.rowsPerUnit)
                    - origin.deviceY) / gauge.rowsPerUnit + gauge.hair
                width: 18 * gauge.unit
                height: gauge.tickThickness - 2 * gauge.hair
                color: gauge.textColor
                // Kept at its device-pixel height, not rounded to whole units.
                border.width: 0
                border.pixelAligned: false

                Text {
                    objectName: "tickDigit"
                    anchors.right: tick.left
                    anchors.rightMargin: 3 * gauge.unit
                    y: gauge.digitOffset
                    text: Math.round(gauge.drawnMinimum + index * gauge.drawnStep)
                    textFormat: Text.PlainText
                    font.pixelSize: Math.max(1, gauge.digitSize)
                    color: gauge.textColor
                }
            }
        }
    }
}
