import QtQuick
import "PixelLines.js" as PixelLines
import QtQuick.Controls
import wbutton 1.0
import wpicture 1.0
import "../qml/objects"

// A panel button. The widget sets the texts, images, switches and "checked"
// by property name; presses and releases go to the widget, except that a
// setup button opens the setup menu.
Item {
    id: root

    property string onText: ""
    property string offText: ""
    property int textSize: intrf.textLinkTextSize
    property bool hasText: false
    property real textMargin: 0
    property string onImage: ""
    property string offImage: ""
    property bool hasImage: false
    property real imageMargin: 0
    property real imageSize: 1.0
    property bool selEnable: true
    property bool checked: false
    property bool hasBorder: false
    property bool isSequence: false
    property bool isSetupButton: false
    property bool isTristateButton: false
    property bool isPartialStateActive: false
    property string partialImage: ""
    property string partialText: ""

    // Read once here: a binding that names the Screen type makes its
    // attached object again at every evaluation, and the border's follows
    // every rescale of the panel.
    readonly property real screenRatio: Screen.devicePixelRatio

    // What is shown now: the partial state, else the on or off state. Bound,
    // so that every key, the first configuration and every reply show at once,
    // whether or not the checked state changes.
    readonly property bool showsPartial: isTristateButton && isPartialStateActive
    readonly property string shownText: showsPartial ? (partialText !== "" ? partialText : offText)
                                                     : (checked ? onText : offText)
    readonly property string shownImage: showsPartial ? (partialImage !== "" ? partialImage : offImage)
                                                      : (checked ? onImage : offImage)

    // With text and image the text comes first and the image right of it.
    function updateMargins() {
        if (hasText && hasImage) {
            textMargin = (width - image.height - label.contentWidth) / 2
            imageMargin = textMargin + label.contentWidth
        } else {
            textMargin = 0
            imageMargin = (width - image.height) / 2
        }
    }

    // The setup menu is the desktop's: the first item above this one that
    // can open it does.
    function showSetupMenu() {
        for (var item = root.parent; item; item = item.parent) {
            if (typeof item.openSetupMenu === "function") {
                item.openSetupMenu()
                return
            }
        }
        console.warn("QmlButton: no setup menu above this button")
    }

    x: 0
    y: 0
    z: 1
    width: 75
    height: 20
    visible: false

    onHeightChanged: {
        textSize = height * 0.5625
        updateMargins()
    }
    onWidthChanged: updateMargins()
    onHasTextChanged: updateMargins()
    onHasImageChanged: updateMargins()
    onShownTextChanged: updateMargins()

    Rectangle {
        id: frame

        anchors.fill: parent
        color: "transparent"
        radius: height * 0.125
        enabled: !intrf.editModeEnable
        border.color: root.hasBorder ? intrf.linkInActive : "transparent"
        // A line of at least one device pixel, on whole device pixels.
        border.width: PixelLines.lineWidth(intrf.pixelScale, root.screenRatio)
        border.pixelAligned: false
        antialiasing: false

        Image {
            id: image

            // Without a picture it keeps still when the button is scaled.
            anchors.verticalCenter: parent.verticalCenter
            x: root.hasImage ? root.imageMargin : 0
            height: root.hasImage ? root.height * root.imageSize * (root.hasBorder ? 0.8 : 1.0) : 0
            width: height
            fillMode: Image.PreserveAspectFit
            asynchronous: pictureSource.asynchronous
            source: pictureSource.source
            sourceSize: pictureSource.sourceSize
            visible: root.hasImage
            onSourceChanged: root.updateMargins()
            onHeightChanged: root.updateMargins()

            // Only the picture shown is held decoded.
            WPicture {
                id: pictureSource

                path: root.shownImage
            }
        }

        // Centred by its place, where centring in the button's height would
        // lay the text out again at every new height: the same position.
        Text {
            id: label

            anchors.left: parent.left
            anchors.right: parent.right
            y: (parent.height - contentHeight) / 2
            leftPadding: root.hasImage ? root.textMargin : 0
            horizontalAlignment: root.hasImage ? Text.AlignLeft : Text.AlignHCenter
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, root.textSize)
            color: root.checked ? intrf.accentColor : intrf.textColor
            text: root.shownText
            textFormat: widget.textFormatOf(root.shownText)
            visible: root.hasText
        }

        MouseArea {
            anchors.fill: parent
            propagateComposedEvents: false
            preventStealing: true
            onPressed: {
                if (root.isSetupButton)
                    root.showSetupMenu()
                else
                    widget.outputPressed()
            }
            onReleased: widget.outputReleased()
        }
    }

    WButton {
        id: widget

        objectName: "widget"
    }
}
