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
            objectName: "printFetching"
            visible: printPreview.previewState === "fetching"
            width: parent.width
            wrapMode: Text.WordWrap
            text: qsTr("Fetching the printable models...")
            font.pixelSize: 13
            color: Theme.dimensionTextColor
        }

        Text {
            objectName: "printNothing"
            visible: printPreview.previewState === "ready" && printPreview.printableCount === 0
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
                    objectName: "printRoomSet" + modelData.position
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
                            text: qsTr("Set %1: %2").arg(modelData.position + 1).arg(modelData.rooms)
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

        Column {
            objectName: "printRooms"
            width: parent.width
            spacing: 2
            visible: printPreview.previewState === "ready"
            Repeater {
                objectName: "printRoomRows"
                model: roomsListModel
                Row {
                    objectName: "printRoomRow" + index
                    spacing: 6
                    CheckBox {
                        objectName: "printRoomCheck" + index
                        checked: !model.isExcluded
                        enabled: model.roomIsTogglable && !printPreview.exporting
                        padding: 0
                        onToggled: model.isExcluded = !checked
                    }
                    Text {
                        objectName: "printRoomName" + index
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("%1 (set %2, %3)").arg(model.roomName).arg(model.roomSetIndex).arg(model.roomSurface)
                        font.pixelSize: 12
                        color: Theme.dimensionTextColor
                    }
                }
            }
        }

        Text {
            objectName: "printExcluded"
            visible: printPreview.previewState === "ready" && excludedObjectsModel.excludedObjectsCount > 0
            width: parent.width
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: Theme.dimensionTextColor
            text: {
                var reasons = []
                for (var i = 0; i < excludedObjectsModel.excludedObjectsCount; ++i)
                    reasons.push(qsTr(excludedObjectsModel.getReason(i)))
                return qsTr("Left out of the print: %1 objects (%2)").arg(excludedObjectsModel.excludedObjectsCount)
                       .arg(reasons.filter(function (r, k) { return reasons.indexOf(r) === k }).join(", "))
            }
        }

        Text {
            objectName: "printNotices"
            visible: text !== ""
            width: parent.width
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: Theme.invalidColor
            text: [printPreview.wallsTooThin ? qsTr("Some walls are thinner than 9 cm and may break.") : "",
                   printPreview.modelWasCut ? qsTr("The house was cut into pieces that fit the printer.") : "",
                   printPreview.oneRoomRequired ? qsTr("At least one room must be printed.") : ""]
                  .filter(function (t) { return t !== "" }).join("\n")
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
                enabled: printPreview.previewState === "ready" && !printPreview.exporting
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

    // A download that timed out: said over the panel, dismissed by its button.
    Rectangle {
        objectName: "printPopup"
        visible: printPreview.popupVisible
        anchors { left: parent.left; right: parent.right; top: parent.bottom; topMargin: 8 }
        height: popupColumn.implicitHeight + 20
        radius: 8
        color: Theme.floatingPanelColor
        border.color: Theme.invalidColor
        Column {
            id: popupColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
            spacing: 6
            Text {
                text: printPreview.popupTitle
                font.pixelSize: 13
                font.bold: true
                color: Theme.dimensionTextColor
            }
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                text: printPreview.popupDescription
                font.pixelSize: 12
                color: Theme.dimensionTextColor
            }
            DmButton {
                objectName: "printPopupOk"
                text: printPreview.popupOkText
                accent: Theme.accentuationColor
                onClicked: printPreview.popupVisible = false
            }
        }
    }
}
