import QtQuick 2.15
import Theme 1.0

// The storeys of the house, the highest on top: a click edits that storey, "+" builds a new
// one on top, the bin removes the edited one once the user has confirmed it.
Rectangle {
    id: panel
    objectName: "storeyPanel"
    // Asked before a storey goes, with all it holds.
    property bool confirming: false

    readonly property var altitudes: application.storeys
    readonly property int active: application.activeStorey

    function storeyName(index) {
        return index === 0 ? qsTr("Ground floor") : qsTr("Floor %1").arg(index)
    }

    // Room for the longest French names.
    width: 208
    height: column.implicitHeight + 16
    radius: 8
    color: Theme.floatingPanelColor
    border.color: Theme.gridDivision1

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
        spacing: 4

        Text {
            text: qsTr("Storeys")
            font.pixelSize: 12
            font.bold: true
            color: Theme.dimensionTextColor
        }

        Repeater {
            model: panel.altitudes.length
            DmButton {
                // Top down: the last storey first.
                readonly property int storey: panel.altitudes.length - 1 - index
                objectName: "storeyButton" + storey
                width: column.width
                text: panel.storeyName(storey) + "  \u00b7  "
                      + localizer.localizeDimensions(panel.altitudes[storey], settings.inMeters)
                accent: Theme.accentuationColor
                checked: storey === panel.active
                onClicked: {
                    panel.confirming = false
                    application.activeStorey = storey
                }
            }
        }

        Row {
            spacing: 4
            visible: !panel.confirming
            DmButton {
                objectName: "addStoreyButton"
                glyph: "+"
                text: qsTr("Add a storey")
                width: column.width - 40
                accent: Theme.accentuationColor
                onClicked: application.addStorey()
            }
            DmButton {
                objectName: "removeStoreyButton"
                glyph: "\u2716"
                width: 36
                ink: Theme.invalidColor
                accent: Theme.invalidColor
                enabled: panel.altitudes.length > 1
                Accessible.name: qsTr("Delete the storey")
                onClicked: panel.confirming = true
            }
        }

        Text {
            visible: panel.confirming
            width: column.width
            wrapMode: Text.WordWrap
            text: qsTr("Delete %1 and everything on it? This cannot be undone.").arg(panel.storeyName(panel.active))
            font.pixelSize: 12
            color: Theme.dimensionTextColor
        }
        Row {
            visible: panel.confirming
            spacing: 4
            DmButton {
                objectName: "confirmRemoveStoreyButton"
                text: qsTr("Delete")
                width: (column.width - 4) / 2
                checked: true
                accent: Theme.invalidColor
                onClicked: {
                    panel.confirming = false
                    application.removeStorey(panel.active)
                }
            }
            DmButton {
                objectName: "cancelRemoveStoreyButton"
                text: qsTr("Cancel")
                width: (column.width - 4) / 2
                accent: Theme.accentuationColor
                onClicked: panel.confirming = false
            }
        }
    }
}
