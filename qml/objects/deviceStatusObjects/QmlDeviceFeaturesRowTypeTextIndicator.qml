import QtQuick
import QtQuick.Layouts

// A plain row in one of three forms, chosen by the row kind: name and value
// ("typeText"), name and lamp ("typeIndicator"), or name and value with a
// warning in small yellow letters under the name ("typeWarning").
Item {
    id: row

    property string displayType: "typeText"
    property string displayName: ""
    property string displayValue: ""
    property string indicatorColor: "gray"
    property string errorDisplayValue: ""

    state: displayType
    states: [
        State { name: "typeText" },
        State {
            name: "typeIndicator"
            PropertyChanges { target: valueText; visible: false }
            PropertyChanges { target: lamp; visible: true }
        },
        State {
            name: "typeWarning"
            PropertyChanges { target: warningText; visible: true }
        }
    ]

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                objectName: "rowName"
                Layout.fillWidth: true
                text: row.displayName
                font.pixelSize: 12
                elide: Text.ElideRight
                color: "black"
            }
            Text {
                id: warningText
                objectName: "rowWarning"
                Layout.fillWidth: true
                visible: false
                text: row.errorDisplayValue
                font.pixelSize: 10
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: "#f5c122"
            }
        }
        Text {
            id: valueText
            objectName: "rowValue"
            Layout.maximumWidth: row.width / 2
            horizontalAlignment: Text.AlignRight
            text: row.displayValue
            font.pixelSize: 12
            elide: Text.ElideLeft
            color: "black"
        }
        QmlDeviceFeaturesLedIndicator {
            id: lamp
            objectName: "rowLamp"
            visible: false
            indicatorColor: row.indicatorColor
        }
    }
}
