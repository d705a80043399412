import QtQuick
import "PixelLines.js" as PixelLines
import wdialer 1.0

// A telephone keypad: a two-line display with a backspace key, the twelve
// keys, a row of call keys and a panel that shows an incoming call. Every
// state comes from the widget; every key raises one of its requests.
Item {
    id: root

    property real minimumWidth: 30
    property real minimumHeight: minimumWidth * 2 + spacerSize
    property bool selEnable: true
    // The gaps, lines and insets are pixels of a screen at ratio 1 (lines in
    // whole device pixels): the window keeps its physical size, so that the
    // keypad shows at every ratio as it does at 1.
    readonly property real px: PixelLines.screenPixel(Screen.devicePixelRatio)
    property real spacerSize: 3 * px
    property real radiusFactor: 0.125
    property real buttonWidth: (width - 2 * spacerSize) / 3
    property real buttonHeight: buttonWidth
    property real padWidth: 3 * buttonWidth + 2 * spacerSize
    property real buttonRadiusFactor: Math.max(0, Math.min(0.5, radiusFactor))
    property real buttonRadius: buttonRadiusFactor * buttonHeight
    property bool dimensionUpdateActive: false
    property color primaryColor: colorOf(widget.primaryColor)

    readonly property string commonImages: "../../images/dialer/"
    readonly property string colorImages: commonImages + widget.primaryColor + "/"
    readonly property int dialerState: widget.dialerState
    readonly property bool callAndEndMode: widget.callType === "PSTN" && widget.alwaysShowCallAndEnd
    readonly property bool editing: dialerState === WDialer.State_HangUp || dialerState === WDialer.State_OTHER
                                    || dialerState === WDialer.State_Startup
    readonly property bool active: dialerState === WDialer.State_Active
    readonly property bool incoming: dialerState === WDialer.State_Incoming
                                     || dialerState === WDialer.State_ActiveIncoming
    readonly property bool isVoip: widget.callType === "VoIP"
    readonly property bool backspaceShown: widget.displayText !== "" && editing

    function colorOf(name) {
        switch (name) {
        case "blue": return "#1D98D5"
        case "green": return "#8BC34A"
        case "pink": return "#E91E63"
        case "red": return "#D32F2F"
        case "white": return "#FAFAFA"
        case "yellow": return "#FFC107"
        default: return "#000000"
        }
    }

    function keyImage(name, pressed) {
        return colorImages + name + (pressed ? "_pressed.png" : "_normal.png")
    }

    // Writing the text again lays the display lines out for the new size.
    function relayoutDisplay() {
        var text = widget.displayText
        if (text === "")
            return
        widget.displayText = ""
        widget.displayText = text
    }

    component DialerKey: QmlDialerButton {
        property string image: ""

        width: root.buttonWidth
        height: root.buttonHeight
        isImageOnlyButton: true
        hasText: false
        borderWidth: 0
        radiusFactor: root.buttonRadiusFactor
        imageNormal: root.keyImage(image, false)
        imageWhenPressed: root.keyImage(image, true)
    }

    x: 0
    y: 0
    z: 1
    width: 180
    height: 363
    visible: false

    onHeightChanged: {
        if (height < minimumHeight) {
            widget.adjustHeight(minimumHeight)
        } else if (!dimensionUpdateActive && widget.isAspectRatioCorrectionActive) {
            buttonWidth = (height - 5 * spacerSize) / 6
            dimensionUpdateActive = true
            widget.adjustWidth(3 * buttonWidth + 2 * spacerSize)
            dimensionUpdateActive = false
            relayoutDisplay()
        }
    }
    onWidthChanged: {
        if (width < minimumWidth) {
            widget.adjustWidth(minimumWidth)
        } else if (!dimensionUpdateActive && widget.isAspectRatioCorrectionActive) {
            buttonWidth = (width - 2 * spacerSize) / 3
            dimensionUpdateActive = true
            widget.adjustHeight(6 * buttonWidth + 5 * spacerSize)
            dimensionUpdateActive = false
            relayoutDisplay()
        }
    }

    Column {
        id: pad

        objectName: "keypad"
        anchors.centerIn: parent
        width: root.padWidth
        spacing: root.spacerSize
        opacity: root.incoming ? 0.3 : 1.0

        // Display and backspace.
        Item {
            width: root.padWidth
            height: root.buttonHeight

            Rectangle {
                id: display

                objectName: "display"
                width: root.backspaceShown ? root.padWidth - root.buttonWidth / 2 : root.padWidth
                height: parent.height
                color: "transparent"
                radius: root.buttonRadius
                border.width: PixelLines.lineWidth(root.px, Screen.devicePixelRatio)
                border.pixelAligned: false
                border.color: root.primaryColor

                readonly property bool showsId: widget.idString !== ""
                readonly property real callTimeWidth: root.active ? root.buttonWidth * 0.8 : 0

                Text {
                    id: firstLine

                    objectName: "firstLine"
                    x: root.buttonRadius / 2
                    width: parent.width - root.buttonRadius
                    height: parent.height / 2
                    verticalAlignment: Text.AlignBottom
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: display.showsId ? widget.idString : widget.displayText
                    elide: display.showsId ? Text.ElideRight : Text.ElideLeft
                    color: intrf.textColor
                    font.family: "Helvetica"
                    font.pixelSize: Math.max(1, root.buttonHeight * 0.3)
                }

                Text {
                    id: secondLine

                    objectName: "secondLine"
                    x: root.buttonRadius / 2
                    y: parent.height / 2
                    width: parent.width - root.buttonRadius - display.callTimeWidth
                    height: parent.height / 2
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: display.showsId ? widget.displayText : (root.active ? "" : widget.statusText)
                    elide: display.showsId ? Text.ElideLeft : Text.ElideRight
                    color: intrf.textColor
                    font.family: "Helvetica"
                    font.pixelSize: Math.max(1, root.buttonHeight * 0.25)
                }

                Text {
                    objectName: "callTime"
                    anchors.right: parent.right
                    anchors.rightMargin: root.buttonRadius / 2
                    y: parent.height / 2
                    width: root.buttonWidth * 0.8
                    height: parent.height / 2
                    visible: root.active
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignRight
                    textFormat: Text.PlainText
                    text: widget.statusText
                    color: intrf.textColor
                    font.family: "Helvetica"
                    font.pixelSize: Math.max(1, root.buttonHeight * 0.2)
                }
            }

            QmlDialerButton {
                objectName: "key_backspace"
                anchors.left: display.right
                width: root.buttonWidth / 2
                height: root.buttonHeight
                visible: root.backspaceShown
                isImageOnlyButton: true
                hasText: false
                borderWidth: 0
                imageSize: 0.9
                radiusFactor: root.buttonRadiusFactor
                imageNormal: root.keyImage("backspace", false)
                imageWhenPressed: root.keyImage("backspace", true)
                onClicked: widget.backspace()
                onHeld: widget.backspaceHeld()
            }
        }

        // The twelve keys. Only the keys 1 to 9 tell a long press apart.
        Grid {
            columns: 3
            spacing: root.spacerSize

            DialerKey {
                objectName: "key_1"
                image: "1"
                onClicked: widget.digit("1")
                onHeld: widget.digitHeld("1")
            }
            DialerKey {
                objectName: "key_2"
                image: "2"
                onClicked: widget.digit("2")
                onHeld: widget.digitHeld("2")
            }
            DialerKey {
                objectName: "key_3"
                image: "3"
                onClicked: widget.digit("3")
                onHeld: widget.digitHeld("3")
            }
            DialerKey {
                objectName: "key_4"
                image: "4"
                onClicked: widget.digit("4")
                onHeld: widget.digitHeld("4")
            }
            DialerKey {
                objectName: "key_5"
                image: "5"
                onClicked: widget.digit("5")
                onHeld: widget.digitHeld("5")
            }
            DialerKey {
                objectName: "key_6"
                image: "6"
                onClicked: widget.digit("6")
                onHeld: widget.digitHeld("6")
            }
            DialerKey {
                objectName: "key_7"
                image: "7"
                onClicked: widget.digit("7")
                onHeld: widget.digitHeld("7")
                onHeldFiveSeconds: widget.digitHeldFiveSeconds("7")
            }
            DialerKey {
                objectName: "key_8"
                image: "8"
                onClicked: widget.digit("8")
                onHeld: widget.digitHeld("8")
            }
            DialerKey {
                objectName: "key_9"
                image: "9"
                onClicked: widget.digit("9")
                onHeld: widget.digitHeld("9")
            }
            DialerKey {
                objectName: "key_asterisk"
                image: "asterisk"
                onClicked: widget.digit("*")
                onHeld: widget.digit("*")
            }
            DialerKey {
                objectName: "key_0"
                image: "0"
                onClicked: widget.digit("0")
                onHeld: widget.digit("0")
            }
            DialerKey {
                objectName: "key_pound"
                image: "pound"
                onClicked: widget.digit("#")
                onHeld: widget.digit("#")
            }
        }

        // Call keys.
        Row {
            height: root.buttonHeight
            spacing: root.spacerSize

            Item {
                objectName: "holdPlaceholder"
                width: root.buttonWidth
                height: root.buttonHeight
                visible: !root.callAndEndMode && !holdKey.visible
            }

            QmlDialerButton {
                id: holdKey

                objectName: "key_hold"
                width: root.buttonWidth
                height: root.buttonHeight
                visible: root.isVoip && root.active
                isImageOnlyButton: true
                hasText: false
                borderWidth: 0
                radiusFactor: root.buttonRadiusFactor
                imageNormal: root.keyImage(widget.isHoldActive ? "resume" : "hold", false)
                imageWhenPressed: root.keyImage(widget.isHoldActive ? "resume" : "hold", true)
                onClicked: widget.hold()
                onHeld: widget.hold()
            }

            QmlDialerButton {
                objectName: "key_alternateCall"
                width: root.buttonWidth
                height: root.buttonHeight
                visible: root.callAndEndMode
                isImageOnlyButton: true
                hasText: false
                borderWidth: 0
                radiusFactor: root.buttonRadiusFactor
                imageNormal: root.commonImages + "call.png"
                imageWhenPressed: root.commonImages + "call.png"
                onClicked: widget.callOrEnd(true)
                onHeld: widget.callOrEnd(true)
            }

            QmlDialerButton {
                readonly property bool showsCall: root.editing && !root.callAndEndMode

                objectName: "key_callOrEnd"
                width: root.buttonWidth
                height: root.buttonHeight
                isImageOnlyButton: true
                hasText: false
                borderWidth: 0
                radiusFactor: root.buttonRadiusFactor
                imageNormal: root.commonImages + (showsCall ? "call.png" : "end_call.png")
                imageWhenPressed: imageNormal
                onClicked: root.callOrEndPressed()
                onHeld: root.callOrEndPressed()
            }

            QmlDialerButton {
                readonly property string image: widget.callType === "PSTN" ? "flash" : "add"

                objectName: "key_addOrFlash"
                width: root.buttonWidth
                height: root.buttonHeight
                visible: root.active
                isImageOnlyButton: true
                hasText: false
                borderWidth: 0
                radiusFactor: root.buttonRadiusFactor
                imageNormal: root.keyImage(image, false)
                imageWhenPressed: root.keyImage(image, true)
                onClicked: widget.addCallOrFlash()
                onHeld: widget.addCallOrFlash()
            }
        }
    }

    function callOrEndPressed() {
        if (callAndEndMode)
            widget.end()
        else
            widget.callOrEnd(false)
    }

    // The incoming call: caller, number, decline (VoIP) and accept.
    Item {
        objectName: "incomingPanel"
        anchors.fill: parent
        z: 15
        visible: root.incoming

        MouseArea {
            anchors.fill: parent
        }

        Rectangle {
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 5 * root.px
            anchors.rightMargin: 5 * root.px
            height: root.buttonWidth * 2.5
            color: widget.secondaryColor
            border.width: PixelLines.lineWidth(8 * root.px, Screen.devicePixelRatio)
            border.pixelAligned: false
            border.color: root.primaryColor

            Column {
                id: incomingColumn

                anchors.top: parent.top
                anchors.topMargin: 15 * root.px
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 8 * root.px
                anchors.rightMargin: 8 * root.px
                spacing: 0

                Repeater {
                    model: [widget.idString, widget.displayText]

                    Text {
                        required property string modelData

                        objectName: "incomingLine"
                        width: incomingColumn.width
                        height: root.buttonWidth * 0.5
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        textFormat: Text.PlainText
                        text: modelData
                        elide: Text.ElideRight
                        color: root.primaryColor
                        font.family: "Helvetica"
                        font.pixelSize: Math.max(1, modelData.length <= 15 ? root.buttonWidth / 3
                                                                            : root.buttonWidth / 5)
                    }
                }

                Item {
                    width: 1
                    height: root.spacerSize * 3
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: root.buttonWidth / 2

                    QmlDialerButton {
                        objectName: "key_decline"
                        width: root.buttonWidth * 0.75
                        height: root.buttonWidth * 0.75
                        visible: root.isVoip
                        isImageOnlyButton: true
                        hasText: false
                        borderWidth: 0
                        imageNormal: root.commonImages + "decline.png"
                        imageWhenPressed: root.commonImages + "decline.png"
                        onClicked: widget.end()
                        onHeld: widget.end()
                    }

                    QmlDialerButton {
                        objectName: "key_accept"
                        width: root.buttonWidth * 0.75
                        height: root.buttonWidth * 0.75
                        isImageOnlyButton: true
                        hasText: false
                        borderWidth: 0
                        imageNormal: root.commonImages + "accept.png"
                        imageWhenPressed: root.commonImages + "accept.png"
                        onClicked: root.acceptPressed()
                        onHeld: root.acceptPressed()
                    }
                }
            }
        }
    }

    function acceptPressed() {
        if (dialerState === WDialer.State_ActiveIncoming)
            widget.addCallOrFlash()
        else
            widget.accept()
    }

    WDialer {
        id: widget

        objectName: "widget"
    }
}
