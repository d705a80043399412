import QtQuick
import QtQuick.Layouts
import QtCharts

// One device family on the dashboard's first page: how many devices were
// found, a doughnut of their statuses with its legend, and a hint that a tap
// opens the family's details.
Rectangle {
    id: card

    property var proxy: null
    property string familyName: ""
    // Read once, when the card is made.
    property string count: ""
    readonly property var slices: proxy === null ? null : (familyName === "KA24" ? proxy.ka24Slices : proxy.vxqSlices)

    // Fonts follow the card's width (see fitFonts).
    property int baseFontSize: 48
    readonly property int titleFontSize: baseFontSize > 20 ? baseFontSize + 4 : 22
    readonly property int subtitleFontSize: baseFontSize > 20 ? baseFontSize : 16
    readonly property int legendSquare: baseFontSize < 12 ? 10 : 20

    // The scale the dashboard is drawn at (see QmlDeviceStatusRootView.qml).
    property real drawnScale: 1

    signal clicked()

    implicitHeight: layout.implicitHeight + 24
    height: implicitHeight
    radius: 6
    color: "white"
    border.color: "#1c000000"

    function fitFonts() {
        var available = width / 2 - 24
        var size = 1
        while (size < 100) {
            fontMetrics.font.pixelSize = size
            if (fontMetrics.width > available)
                break
            size++
        }
        baseFontSize = Math.max(1, size - 1)
    }

    function sliceLabel(slice) {
        return slice.label + " - " + slice.value
    }

    // The chart follows the proxy's slices; the count line says how many
    // devices of the family were found.
    function rebuildChart() {
        if (slices === null || slices === undefined || count === "")
            return
        if (slices.length > 0) {
            pie.clear()
            for (var i = 0; i < slices.length; ++i) {
                var slice = pie.append(sliceLabel(slices[i]), slices[i].value)
                slice.color = slices[i].color
                slice.borderColor = "white"
            }
        }
        countText.text = count + (familyName === "KA24" ? " arrays discovered" : " amps discovered")
    }

    onWidthChanged: fitFonts()
    Component.onCompleted: rebuildChart()

    Connections {
        target: card.proxy
        function onSliceDataChanged() { card.rebuildChart() }
    }

    TextMetrics {
        id: fontMetrics
        text: "Device unreachable - 999"
    }

    ColumnLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 8

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: header.implicitHeight + 16
            color: "#f7f7f7"
            radius: 4

            ColumnLayout {
                id: header
                anchors.fill: parent
                anchors.margins: 8
                spacing: 4

                Text {
                    objectName: "familyTitle"
                    text: card.familyName
                    font.bold: true
                    font.underline: true
                    font.pixelSize: card.titleFontSize
                    color: "black"
                }
                Text {
                    id: countText
                    objectName: "countText"
                    text: "- devices discovered"
                    font.pixelSize: card.subtitleFontSize
                    color: "black"
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            // The chart paints a picture of its own: made at the size it is
            // drawn, not made larger and scaled down with the dashboard. Its
            // plot keeps the 9.5 pixels around it that a chart leaves at
            // ratio 1, scaled with the rest.
            Item {
                Layout.preferredWidth: Math.min(card.width / 2, 600)
                Layout.preferredHeight: Layout.preferredWidth

                ChartView {
                    id: chart
                    objectName: "statusChart"
                    readonly property real inset: 9.5 * card.drawnScale
                    width: parent.width * card.drawnScale
                    height: parent.height * card.drawnScale
                    scale: 1 / card.drawnScale
                    transformOrigin: Item.TopLeft
                    plotArea: Qt.rect(inset, inset, Math.max(0, width - 2 * inset), Math.max(0, height - 2 * inset))
                    antialiasing: true
                    legend.visible: false
                    theme: ChartView.ChartThemeLight
                    backgroundColor: "transparent"
                    margins.top: 0
                    margins.bottom: 0
                    margins.left: 0
                    margins.right: 0

                    PieSeries {
                        id: pie
                        objectName: "statusPie"
                        holeSize: 0.5
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 6

                Text {
                    text: "LEGEND"
                    font.bold: true
                    font.pixelSize: card.subtitleFontSize
                    color: "black"
                }
                Repeater {
                    objectName: "legendLines"
                    model: card.slices

                    delegate: RowLayout {
                        required property var modelData
                        spacing: 6

                        Rectangle {
                            width: card.legendSquare
                            height: card.legendSquare
                            color: modelData.color
                        }
                        Text {
                            Layout.fillWidth: true
                            text: card.sliceLabel(modelData)
                            font.pixelSize: card.subtitleFontSize
                            elide: Text.ElideRight
                            color: "black"
                        }
                    }
                }
            }
        }

        Text {
            Layout.alignment: Qt.AlignRight
            text: "Tap to view details      "
            font.italic: true
            font.pixelSize: 12
            color: "#696666"
        }
    }

    // Over the chart, which would take the clicks itself.
    MouseArea {
        objectName: "familyCardArea"
        anchors.fill: parent
        onClicked: card.clicked()
    }
}
