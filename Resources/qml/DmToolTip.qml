import QtQuick 2.15
import QtQuick.Controls 2.15
import Theme 1.0

// The interface's one tool tip, in the skin's colours; its text is found by name.
ToolTip {
    id: tip
    delay: 400
    contentItem: Text {
        objectName: "toolTipText"
        text: tip.text
        font.pixelSize: 12
        color: Theme.inkColor
    }
    background: Rectangle {
        color: Theme.panelColor
        border.color: Theme.borderColor
        radius: 4
    }
}
