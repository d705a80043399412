import QtQuick
import wshowntext 1.0

// A title of a bar (the facility on the tool bar, the scene on the status
// bar) on one line of its box, elided at the right. A rich title is laid
// out by Qt Quick as a document, which it never elides: one that is wider or
// taller than the box shows its plain text instead, elided as a plain title
// is, so that it never runs over the bar's icons.
Item {
    id: root

    // The title as the interface gives it, and the name of its item.
    property string text: ""
    property string name: ""
    property int horizontalAlignment: Text.AlignLeft
    property real pixelSize: 1
    property color color: "black"
    readonly property bool rich: titleShown.format === Text.RichText
    // Wider than the box, or more than one line of the bar (or taller than
    // the box): then plain.
    readonly property bool shownPlain: rich && (title.implicitWidth > width || title.implicitHeight > height
                                                || title.implicitHeight >= 1.8 * plainTitle.implicitHeight)

    clip: true

    WShownText {
        id: titleShown

        text: root.text
    }

    Text {
        id: title
        objectName: root.name
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: !root.shownPlain
        text: titleShown.shown
        textFormat: titleShown.format
        horizontalAlignment: root.horizontalAlignment
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: "Helvetica"
        font.pixelSize: root.pixelSize
        color: root.color
    }

    Text {
        id: plainTitle
        objectName: root.name + "Plain"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: root.shownPlain
        text: root.shownPlain ? intrf.plainTitleOf(titleShown.shown) : ""
        textFormat: Text.PlainText
        horizontalAlignment: root.horizontalAlignment
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: "Helvetica"
        font.pixelSize: root.pixelSize
        color: root.color
    }
}
