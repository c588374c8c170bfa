import QtQuick 2.15
import Theme 1.0

// The interface's one button: a label (and an optional glyph) on a rounded plate that
// takes the skin's accent when checked or pressed.
Rectangle {
    id: button
    property alias text: label.text
    property string glyph: ""
    property bool checked: false
    property bool checkable: false
    property color accent: Theme.accentuationColor
    property color ink: Theme.inkColor
    // Shown while the pointer rests on the button; a button with only a glyph says what it does.
    property string toolTip: label.text === "" ? button.Accessible.name : ""
    signal clicked()

    implicitWidth: Math.max(36, row.implicitWidth + 20)
    implicitHeight: 32
    radius: 6
    opacity: enabled ? 1.0 : 0.4
    color: checked ? accent : (area.pressed ? Qt.darker(Theme.hoverColor, 1.08) : (area.containsMouse ? Theme.hoverColor : "transparent"))
    border.width: checked ? 0 : 1
    border.color: Theme.borderColor
    Accessible.role: Accessible.Button
    Accessible.name: label.text

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Text {
            visible: button.glyph !== ""
            text: button.glyph
            font.pixelSize: 16
            color: button.checked ? Theme.checkedInkColor : button.ink
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            font.pixelSize: 13
            color: button.checked ? Theme.checkedInkColor : button.ink
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onContainsMouseChanged: if (containsMouse && button.toolTip !== "") tip.active = true
        onClicked: {
            if (button.checkable)
                button.checked = !button.checked
            button.clicked()
        }
    }

    // Made on the first hover: most buttons are never pointed at.
    Loader {
        id: tip
        active: false
        sourceComponent: DmToolTip {
            parent: button
            visible: area.containsMouse && button.toolTip !== ""
            text: button.toolTip
        }
    }
}
