import QtQuick 2.15
import Theme 1.0
import QtQuick.Window 2.15
import CotationEditor 1.0

// Typing a dimension's value over its label: the core shows the editor where the label is,
// the typed length moves what the dimension measures.
Item {
    id: root

    CotationEditor { id: editor }

    function apply(text) {
        var metres = localizer.evaluateDimensions(text, settings.inMeters)
        if (!isNaN(metres) && metres > 0 && (editor.rangeMax <= 0 || metres <= editor.rangeMax))
            editor.cotationValue = metres
    }

    Rectangle {
        id: field
        objectName: "dimensionField"
        visible: editor.visible
        // The core places the label in device pixels of the plan.
        x: editor.visible ? editor.positionX / Screen.devicePixelRatio - width / 2 : 0
        y: editor.visible ? editor.positionY / Screen.devicePixelRatio - height / 2 : 0
        width: 96
        height: 28
        radius: 4
        color: Theme.dimensionFrameSelectedColor
        border.color: Theme.dimensionLineSelectedColor

        TextInput {
            id: input
            anchors { fill: parent; margins: 4 }
            horizontalAlignment: TextInput.AlignHCenter
            verticalAlignment: TextInput.AlignVCenter
            font.pixelSize: 13
            color: Theme.dimensionTextSelectedColor
            selectByMouse: true
            onAccepted: root.apply(text)
        }

        onVisibleChanged: {
            if (!visible)
                return
            input.text = localizer.localizeDimensions(editor.cotationValue, settings.inMeters)
            input.selectAll()
            input.forceActiveFocus()
        }
    }
}
