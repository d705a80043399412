import QtQuick

// N panel-like items: a rectangle with a text and a mouse area each, in
// pages of 200 of which the first is shown.
Item {
    width: 1280
    height: 800

    Repeater {
        model: itemCount
        delegate: Rectangle {
            x: (index % 20) * 64
            y: Math.floor((index % 200) / 20) * 61
            width: 60
            height: 57
            visible: index < 200
            color: "#E0E0E0"
            border.color: "#808080"
            radius: 4

            Text {
                anchors.centerIn: parent
                text: "Zone " + index
            }

            MouseArea {
                anchors.fill: parent
            }
        }
    }
}
