import QtQuick
import QtQuick.Controls
import "PixelLines.js" as PixelLines
import wactivecombo 1.0

// The names of the rooms combined with one room, in one scrolling row.
Rectangle {
    id: root

    property real textScale: 1.0
    property color textColor: intrf.textColor
    property bool autoSize: true
    property real textSize: intrf.textSize
    // The panel file's "bordercolor" and "borderwidth" replace these.
    property color borderColor: intrf.borderColor
    property real borderWidth: 1
    // The border, the corners and the insets are pixels of a screen at ratio
    // 1 (the line in whole device pixels): the window keeps its physical
    // size, so that the box shows at every ratio as it does at 1.
    readonly property real px: PixelLines.screenPixel(Screen.devicePixelRatio)

    z: 1
    visible: false
    width: 75
    height: 20
    color: "transparent"
    radius: 3 * px
    border.width: borderWidth > 0 ? PixelLines.lineWidth(borderWidth * px, Screen.devicePixelRatio) : 0
    border.pixelAligned: false
    border.color: borderColor

    onHeightChanged: root.textSize = Math.min(list.height * 0.8, scrollArea.height * 0.4)

    Item {
        id: scrollArea

        anchors.fill: parent
        anchors.topMargin: 5 * root.px
        anchors.leftMargin: (5 + comboWidget.sideMargins) * root.px
        anchors.rightMargin: (5 + comboWidget.sideMargins) * root.px

        ListView {
            id: list

            objectName: "names"
            anchors.fill: parent
            orientation: ListView.Horizontal
            clip: true
            model: comboWidget.roomNames
            // Names that do not fit show a scroll bar, not only while scrolling.
            ScrollBar.horizontal: ScrollBar {
                id: scrollBar

                objectName: "namesScrollBar"
                policy: list.contentWidth > list.width + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            delegate: Text {
                text: (index === 0 ? qsTr("Combined w/ ") : "") + modelData
                      + (index === comboWidget.count - 1 ? "" : comboWidget.separator)
                textFormat: Text.PlainText
                color: root.textColor
                font.pixelSize: Math.max(1, root.textSize)
            }
        }
    }

    WActiveCombo {
        id: comboWidget

        objectName: "widget"
    }
}
