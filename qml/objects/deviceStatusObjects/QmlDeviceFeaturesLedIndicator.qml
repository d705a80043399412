import QtQuick

// A status lamp: a filled circle in the row's colour.
Rectangle {
    property string indicatorColor: "gray"

    implicitWidth: 16
    implicitHeight: 16
    width: 16
    height: 16
    radius: 8
    color: indicatorColor
}
