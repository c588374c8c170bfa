import QtQuick 2.15
import QtQuick.Controls 2.15
import Theme 1.0

// The interface's one tool tip, in the skin's colours; its text is found by name.
ToolTip {
    id: tip
    delay: 400
    // Shown while pointed at, gone when left: it never claims Escape, which a dialog opened
    // from its button must have.
    closePolicy: Popup.NoAutoClose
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
