import QtQuick 2.15
import Theme 1.0
import ImageSelector 1.0

// A picture of a floor plan laid under the active storey: its file and how wide it is on
// the ground; laying it is one undo step.
Rectangle {
    id: dialog
    objectName: "planPictureDialog"
    signal closed()

    width: 440
    height: column.implicitHeight + 32
    radius: 10
    color: Theme.panelColor
    border.color: Theme.gridDivision1

    property string message: ""

    function unreadable() {
        dialog.message = selector.failure !== "" ? qsTr("The picture can't be kept in the project: %1.").arg(selector.failure)
                       : selector.incomplete ? qsTr("This picture is incomplete: part of its file is missing.")
                                             : qsTr("This picture cannot be read.")
    }

    ImageSelector {
        id: selector
        onImageProcessed: {
            if (isNaN(ratio)) {
                dialog.unreadable()
                return
            }
            var width = localizer.evaluateDimensions(widthField.text, settings.inMeters)
            if (isNaN(width) || width <= 0) {
                dialog.message = qsTr("Type the plan's width.")
                return
            }
            // The plan is drawn at half its scale on a high-density screen: lay it at the
            // width typed.
            var scale = skinManager.isRetina() ? 2 : 1
            if (selector.createPlan(img, width * scale, width / ratio * scale))
                dialog.closed()
            else
                dialog.unreadable()
        }
    }

    MouseArea { anchors.fill: parent }

    // The keyboard is the dialog's from the moment it opens.
    Component.onCompleted: dialog.forceActiveFocus()

    // Escape leaves as Cancel does, wherever the keyboard is.
    Shortcut {
        sequence: "Escape"
        onActivated: dialog.closed()
    }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 8

        Text {
            text: qsTr("Plan from a picture")
            font.pixelSize: 18
            font.bold: true
            color: Theme.dimensionTextColor
        }

        Text {
            text: qsTr("Picture file")
            font.pixelSize: 13
            color: Theme.dimensionTextColor
        }
        Rectangle {
            width: parent.width
            height: 30
            radius: 6
            border.color: pathField.activeFocus ? Theme.accentuationColor : Theme.gridDivision1
            TextInput {
                id: pathField
                objectName: "planPicturePath"
                anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
                verticalAlignment: TextInput.AlignVCenter
                font.pixelSize: 13
                clip: true
                text: application.picturesLocation().toString().replace("file://", "") + "/"
            }
        }

        Text {
            text: qsTr("Width")
            font.pixelSize: 13
            color: Theme.dimensionTextColor
        }
        Rectangle {
            width: 140
            height: 30
            radius: 6
            border.color: widthField.activeFocus ? Theme.accentuationColor : Theme.gridDivision1
            TextInput {
                id: widthField
                objectName: "planPictureWidth"
                anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
                verticalAlignment: TextInput.AlignVCenter
                font.pixelSize: 13
                text: localizer.localizeDimensions(10, settings.inMeters)
            }
        }

        Text {
            objectName: "planPictureMessage"
            visible: dialog.message !== ""
            text: dialog.message
            font.pixelSize: 12
            color: Theme.invalidColor
        }

        Row {
            anchors.right: parent.right
            spacing: 8
            DmButton {
                objectName: "planPictureCancel"
                text: qsTr("Cancel")
                accent: Theme.accentuationColor
                onClicked: dialog.closed()
            }
            DmButton {
                objectName: "planPictureApply"
                text: qsTr("Apply")
                accent: Theme.accentuationColor
                checked: true
                onClicked: {
                    dialog.message = ""
                    selector.processImage(pathField.text)
                }
            }
        }
    }
}
