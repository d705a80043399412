import QtQuick
import "../../qmlcontrol/PixelLines.js" as PixelLines

// One row of a popup menu: its text in the menu colours, a one-pixel line at
// its top and an accent background while pressed.
Item {
    id: root

    property string text: ""
    property int align: Text.AlignLeft

    signal pressed()
    signal clicked()

    width: ListView.view ? ListView.view.width : implicitWidth
    implicitWidth: label.implicitWidth + 2 * label.anchors.leftMargin
    implicitHeight: Math.max(1, intrf.menuTextSize) * 2.5

    Rectangle {
        anchors.fill: parent
        color: intrf.accentColor
        opacity: 0.5
        visible: area.pressed
    }

    Rectangle {
        width: parent.width
        // One device pixel: a pixel of a screen at ratio 1.
        height: PixelLines.lineWidth(PixelLines.screenPixel(Screen.devicePixelRatio), Screen.devicePixelRatio)
        color: intrf.menuLineColor
    }

    Text {
        id: label
        anchors.fill: parent
        anchors.leftMargin: Math.max(1, intrf.menuTextSize)
        anchors.rightMargin: Math.max(1, intrf.menuTextSize)
        text: root.text
        horizontalAlignment: root.align
        verticalAlignment: Text.AlignVCenter
        // One line, elided: the owner hands a name cut to what a line could
        // ever hold (WShownPlainText).
        elide: Text.ElideRight
        maximumLineCount: 1
        // Entries may come from devices and list files: never rich text.
        textFormat: Text.PlainText
        font.family: "Helvetica"
        font.pixelSize: Math.max(1, intrf.menuTextSize)
        color: intrf.menuTextColor
    }

    MouseArea {
        id: area
        anchors.fill: parent
        onPressed: root.pressed()
        onClicked: root.clicked()
    }
}
