import QtQuick 2.15
import Theme 1.0
import QtQuick.Controls 2.15

// The user's preferences: units, camera control, graphics, what the plan shows, snapping,
// the interface's language.
// Every change reaches the settings at once and the file when the dialog closes.
Rectangle {
    id: dialog
    objectName: "settingsDialog"
    signal closed()

    // Written however the dialog is left: nothing else writes the camera control.
    function close() {
        settings.save()
        closed()
    }

    width: 420
    height: column.implicitHeight + 32
    radius: 10
    color: Theme.panelColor
    border.color: Theme.gridDivision1

    // A labelled line of the dialog.
    component Line: Item {
        property alias label: caption.text
        default property alias content: holder.data
        width: column.width
        height: 34
        Text {
            id: caption
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            font.pixelSize: 13
            color: Theme.dimensionTextColor
        }
        Item {
            id: holder
            anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
            width: childrenRect.width
        }
    }

    MouseArea { anchors.fill: parent }

    // The keyboard is the dialog's from the moment it opens.
    Component.onCompleted: dialog.forceActiveFocus()

    // Escape leaves as a click beside the dialog does, wherever the keyboard is.
    Shortcut {
        sequence: "Escape"
        onActivated: dialog.close()
    }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 4

        Text {
            objectName: "settingsTitle"
            text: qsTr("Settings")
            font.pixelSize: 18
            font.bold: true
            color: Theme.dimensionTextColor
        }

        Line {
            label: qsTr("Units")
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                DmButton {
                    objectName: "metricButton"
                    text: qsTr("Metric (m)")
                    accent: Theme.accentuationColor
                    checked: settings.inMeters
                    onClicked: settings.inMeters = true
                }
                DmButton {
                    objectName: "imperialButton"
                    text: qsTr("Imperial (ft, in)")
                    accent: Theme.accentuationColor
                    checked: !settings.inMeters
                    onClicked: settings.inMeters = false
                }
            }
        }

        Line {
            label: qsTr("Camera control")
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Repeater {
                    model: ["Arrow", "Stick"]
                    DmButton {
                        objectName: "cameraControl_" + modelData
                        text: qsTr(modelData)
                        accent: Theme.accentuationColor
                        checked: settings.cameraControl === modelData
                        onClicked: settings.cameraControl = modelData
                    }
                }
            }
        }

        Line {
            label: qsTr("Graphical quality")
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Repeater {
                    model: [qsTr("Low"), qsTr("High")]
                    DmButton {
                        text: modelData
                        accent: Theme.accentuationColor
                        enabled: application.isGraphicalQualityAvailable(index)
                        checked: settings.graphicalQuality === index
                        onClicked: settings.graphicalQuality = index
                    }
                }
            }
        }

        Line {
            label: qsTr("Shadows")
            SpinBox {
                anchors.verticalCenter: parent.verticalCenter
                from: 0
                to: 8
                value: settings.maxShadows
                onValueModified: settings.maxShadows = value
            }
        }

        Line {
            label: qsTr("Field of view")
            Slider {
                anchors.verticalCenter: parent.verticalCenter
                width: 180
                from: 40
                to: 100
                stepSize: 1
                value: settings.fov
                onMoved: settings.fov = value
            }
        }

        Line {
            label: qsTr("Display room names")
            Switch {
                objectName: "roomNamesSwitch"
                anchors.verticalCenter: parent.verticalCenter
                checked: settings.roomNameDisplayed
                onToggled: settings.roomNameDisplayed = checked
            }
        }

        Line {
            label: qsTr("Display wall dimensions")
            Switch {
                anchors.verticalCenter: parent.verticalCenter
                checked: settings.wallCotationsDisplayed
                onToggled: settings.wallCotationsDisplayed = checked
            }
        }

        Line {
            label: qsTr("Snap")
            Switch {
                anchors.verticalCenter: parent.verticalCenter
                checked: settings.snap
                onToggled: settings.snap = checked
            }
        }

        Line {
            label: qsTr("Language")
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                // Each language is named in itself; "" follows the system's.
                Repeater {
                    model: [{ code: "", name: qsTr("System") }, { code: "en", name: "English" },
                            { code: "fr", name: "Français" }]
                    DmButton {
                        objectName: "language_" + (modelData.code === "" ? "system" : modelData.code)
                        text: modelData.name
                        accent: Theme.accentuationColor
                        checked: settings.language === modelData.code
                        onClicked: settings.language = modelData.code
                    }
                }
            }
        }

        Item {
            width: column.width
            height: 44
            Row {
                anchors { right: parent.right; bottom: parent.bottom }
                spacing: 4
                DmButton {
                    objectName: "licencesButton"
                    text: qsTr("Licences")
                    accent: Theme.accentuationColor
                    onClicked: licences.visible = true
                }
                DmButton {
                    objectName: "closeSettingsButton"
                    text: qsTr("Close")
                    accent: Theme.accentuationColor
                    checked: true
                    onClicked: dialog.close()
                }
            }
        }
    }

    // The programs and the furniture models Domovia is made with, and their licences.
    Rectangle {
        id: licences
        objectName: "licencesView"
        anchors.fill: parent
        visible: false
        radius: dialog.radius
        color: dialog.color
        MouseArea { anchors.fill: parent }
        Flickable {
            id: licencesText
            anchors { left: parent.left; right: parent.right; top: parent.top; bottom: licencesClose.top; margins: 16 }
            clip: true
            contentHeight: licencesBody.implicitHeight
            ScrollBar.vertical: ScrollBar {}
            Text {
                id: licencesBody
                width: licencesText.width - 12
                text: licences.visible ? localizer.getLicenses() : ""
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: Theme.dimensionTextColor
            }
        }
        DmButton {
            id: licencesClose
            objectName: "closeLicencesButton"
            anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
            text: qsTr("Close")
            accent: Theme.accentuationColor
            checked: true
            onClicked: licences.visible = false
        }
    }
}
