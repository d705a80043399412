import QtQuick
import QtQuick.Layouts

// Takes the free height of a column layout.
Item {
    Layout.fillHeight: true
    implicitWidth: 0
}
