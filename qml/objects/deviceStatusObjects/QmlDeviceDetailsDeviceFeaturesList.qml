import QtQuick

// The rows of one device, one line each with a thin rule under it. Fault
// and warning lines are taller, to hold their explanation.
Column {
    id: list
    objectName: "featuresList"

    // The device's row model (the "childModel" of its entry).
    property var featureModel: null

    Repeater {
        objectName: "featureRows"
        model: list.featureModel

        delegate: Item {
            id: line

            required property string displayType
            required property string displayName
            required property string displayValue
            required property string indicatorColor
            required property string errorCode
            required property string errorDisplayValue

            width: list.width
            height: displayType === "typeError" || displayType === "typeWarning" ? 40 : 30

            Loader {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: rule.top
                sourceComponent: line.displayType === "typeError" ? errorRow
                               : line.displayType === "typeHeader" ? headerRow : textRow
            }
            Rectangle {
                id: rule
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: "#1c000000"
            }

            Component {
                id: errorRow
                QmlDeviceFeaturesRowTypeErrorIndicator {
                    displayName: line.displayName
                    errorDisplayValue: line.errorDisplayValue
                    indicatorColor: line.indicatorColor
                }
            }
            Component {
                id: headerRow
                QmlDeviceFeaturesRowTypeHeader {
                    displayName: line.displayName
                }
            }
            Component {
                id: textRow
                QmlDeviceFeaturesRowTypeTextIndicator {
                    displayType: line.displayType
                    displayName: line.displayName
                    displayValue: line.displayValue
                    indicatorColor: line.indicatorColor
                    errorDisplayValue: line.errorDisplayValue
                }
            }
        }
    }
}
