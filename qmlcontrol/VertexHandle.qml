import QtQuick

// A grab handle on one vertex of a polygon outline. The outline makes the
// handles only when they are shown, which nothing in the running panel does,
// so they take no presses.
Rectangle {
    property point vertex: Qt.point(0, 0)

    x: vertex.x - width / 2
    y: vertex.y - height / 2
    width: 10
    height: 10
    color: "grey"
    visible: false
}
