import QtQuick
import wtextedit 1.0

// A numeric field beside a fader: the widget writes "text" (the control's
// value formatted for display). A number typed and confirmed with Enter, or
// by leaving the field, goes to the widget once.
Rectangle {
    id: root

    property string text: ""
    property int textSize: intrf.textLinkTextSize
    property bool selEnable: false

    function submit() {
        if (input.edited) {
            input.edited = false
            widget.outputCurrentText(input.text)
        }
        input.text = root.text
    }

    x: 0
    y: 0
    z: 1
    width: 20
    height: 20
    color: "transparent"
    visible: false
    enabled: !intrf.editModeEnable

    onHeightChanged: textSize = height * 0.5
    // The widget's value wins, except while the user is typing.
    onTextChanged: if (!input.activeFocus) input.text = root.text

    TextInput {
        id: input

        property bool edited: false

        anchors.fill: parent
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        color: intrf.textColor
        selectionColor: intrf.accentColor
        font.family: "Helvetica"
        font.pixelSize: Math.max(1, root.textSize)
        clip: true
        selectByMouse: true
        maximumLength: 16

        onTextEdited: edited = true
        onAccepted: root.submit()
        onEditingFinished: root.submit()
        Keys.onEscapePressed: {
            edited = false
            text = root.text
            focus = false
        }
    }

    WTextEdit {
        id: widget
        objectName: "widget"
    }
}
