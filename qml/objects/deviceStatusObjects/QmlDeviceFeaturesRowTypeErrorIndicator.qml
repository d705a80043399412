import QtQuick
import QtQuick.Layouts

// A fault or warning row: the name, the explanation in small letters under
// it (red for a fault, the warning colour for a yellow warning row), and a
// lamp of the row's colour on the right.
Item {
    id: row

    property string displayName: ""
    property string errorDisplayValue: ""
    property string indicatorColor: "red"

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                objectName: "errorName"
                Layout.fillWidth: true
                text: qsTr(row.displayName)
                font.bold: true
                font.pixelSize: 12
                elide: Text.ElideRight
                color: "black"
            }
            Text {
                objectName: "errorText"
                Layout.fillWidth: true
                text: qsTr(row.errorDisplayValue)
                font.pixelSize: 10
                elide: Text.ElideRight
                color: row.indicatorColor === "yellow" ? "#f5c122" : "#cf000f"
            }
        }
        QmlDeviceFeaturesLedIndicator {
            objectName: "errorLamp"
            indicatorColor: row.indicatorColor
        }
    }
}
