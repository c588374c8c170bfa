import QtQuick 2.15
import Theme 1.0
import QtQuick.Controls 2.15

// In the 3D-print preview: the room sets of the storey with the scales they print at, the
// scale, the set shown, and the export of the printable model with its progress.
Rectangle {
    id: panel
    objectName: "printPreviewPanel"

    width: 320
    height: column.implicitHeight + 20
    radius: 8
    color: Theme.sidePanelColor
    border.color: Theme.gridDivision1

    function failureText(key) {
        if (key === "PRINT3D_ERROR_EXPORT_RUNNING")
            return qsTr("An export is running already.")
        if (key === "PRINT3D_ERROR_NO_EXPORT_FOLDER")
            return qsTr("The export folder cannot be made.")
        if (key === "PRINT3D_ERROR_ZIPPING")
            return qsTr("The model could not be archived.")
        if (key === "PRINT3D_ERROR_ENCODING")
            return qsTr("The archive could not be encoded.")
        return qsTr("The model could not be written.")
    }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
        spacing: 8

        Text {
            text: qsTr("3D print")
            font.pixelSize: 15
            font.bold: true
            color: Theme.dimensionTextColor
        }

        Text {
            objectName: "printNothing"
            visible: printPreview.available && printPreview.printableCount === 0
            width: parent.width
            wrapMode: Text.WordWrap
            text: qsTr("Nothing on this storey can be printed at this scale.")
            font.pixelSize: 13
            color: Theme.dimensionTextColor
        }

        Row {
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Scale")
                font.pixelSize: 13
                color: Theme.dimensionTextColor
            }
            DmButton {
                objectName: "printScale100"
                text: "1/100"
                accent: Theme.accentuationColor
                enabled: printPreview.available && !printPreview.exporting
                checked: printPreview.scaleIndex === 0
                onClicked: printPreview.scaleIndex = 0
            }
            DmButton {
                objectName: "printScale50"
                text: "1/50"
                accent: Theme.accentuationColor
                enabled: printPreview.available && !printPreview.exporting
                checked: printPreview.scaleIndex === 1
                onClicked: printPreview.scaleIndex = 1
            }
        }

        Column {
            objectName: "printRoomSets"
            width: parent.width
            spacing: 4
            Repeater {
                objectName: "printRoomSetRows"
                model: printPreview.roomSets
                Rectangle {
                    objectName: "printRoomSet" + modelData.index
                    width: parent.width
                    height: 44
                    radius: 6
                    color: !printPreview.wholeHouse && printPreview.currentRoomSet === modelData.index
                           ? Qt.lighter(Theme.accentuationColor, 1.8) : Theme.rowColor
                    opacity: modelData.printable ? 1.0 : 0.5
                    Column {
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 8 }
                        Text {
                            width: parent.width
                            elide: Text.ElideRight
                            text: qsTr("Set %1: %2").arg(modelData.index + 1).arg(modelData.rooms)
                            font.pixelSize: 13
                            color: Theme.dimensionTextColor
                        }
                        Text {
                            text: (modelData.printableAt100 ? "1/100 \u2713" : "1/100 \u2717") + "   "
                                  + (modelData.printableAt50 ? "1/50 \u2713" : "1/50 \u2717")
                                  + "   " + modelData.width.toFixed(1) + " \u00d7 " + modelData.depth.toFixed(1) + " m"
                            font.pixelSize: 11
                            color: Theme.dimensionTextColor
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: modelData.printable && !printPreview.exporting
                        onClicked: printPreview.selectRoomSet(modelData.index)
                    }
                }
            }
        }

        Row {
            spacing: 6
            DmButton {
                objectName: "printWholeHouse"
                text: qsTr("Whole house")
                accent: Theme.accentuationColor
                enabled: printPreview.printableCount > 1 && !printPreview.exporting
                checked: printPreview.wholeHouse
                onClicked: printPreview.selectRoomSet(-1)
            }
            DmButton {
                objectName: "printExportButton"
                text: qsTr("Export model")
                accent: Theme.accentuationColor
                enabled: printPreview.available && !printPreview.exporting
                onClicked: printPreview.exportModel()
            }
            DmButton {
                objectName: "printCancelButton"
                text: qsTr("Cancel")
                accent: Theme.accentuationColor
                visible: printPreview.exporting
                onClicked: printPreview.cancel()
            }
        }

        ProgressBar {
            objectName: "printProgress"
            width: parent.width
            from: 0
            to: 100
            value: printPreview.progress
            visible: printPreview.exporting || printPreview.archivePath !== ""
        }

        Text {
            objectName: "printStatus"
            width: parent.width
            wrapMode: Text.WrapAnywhere
            font.pixelSize: 11
            color: printPreview.failure !== "" ? Theme.invalidColor : Theme.dimensionTextColor
            text: printPreview.failure !== "" ? panel.failureText(printPreview.failure)
                  : printPreview.archivePath !== "" ? qsTr("Written: %1").arg(printPreview.archivePath)
                  : printPreview.exporting ? qsTr("Exporting...") : ""
        }
    }
}
