import QtQuick 2.15
import QtQuick.Controls 2.15

// The user's preferences: units, camera control, graphics, what the plan shows, snapping,
// the interface's language.
// Every change reaches the settings at once and the file when the dialog closes.
Rectangle {
    id: dialog
    property QtObject skin
    signal closed()

    width: 420
    height: column.implicitHeight + 32
    radius: 10
    color: "#ffffff"
    border.color: skin.gridDivision_1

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
            color: dialog.skin.dimensionTextColor
        }
        Item {
            id: holder
            anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
            width: childrenRect.width
        }
    }

    MouseArea { anchors.fill: parent }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 4

        Text {
            text: qsTr("Settings")
            font.pixelSize: 18
            font.bold: true
            color: dialog.skin.dimensionTextColor
        }

        Line {
            label: qsTr("Units")
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                DmButton {
                    objectName: "metricButton"
                    text: qsTr("Metric (m)")
                    accent: dialog.skin.accentuationColor
                    checked: settings.inMeters
                    onClicked: settings.inMeters = true
                }
                DmButton {
                    objectName: "imperialButton"
                    text: qsTr("Imperial (ft, in)")
                    accent: dialog.skin.accentuationColor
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
                        text: qsTr(modelData)
                        accent: dialog.skin.accentuationColor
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
                        accent: dialog.skin.accentuationColor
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

        Item {
            width: column.width
            height: 44
            Row {
                anchors { left: parent.left; bottom: parent.bottom }
                height: 32
                spacing: 4
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    rightPadding: 6
                    text: qsTr("Language")
                    font.pixelSize: 13
                    color: dialog.skin.dimensionTextColor
                }
                // Each language is named in itself; "" follows the system's.
                Repeater {
                    model: [{ code: "", name: qsTr("System") }, { code: "en", name: "English" },
                            { code: "fr", name: "Français" }]
                    DmButton {
                        objectName: "language_" + (modelData.code === "" ? "system" : modelData.code)
                        text: modelData.name
                        accent: dialog.skin.accentuationColor
                        checked: settings.language === modelData.code
                        onClicked: settings.language = modelData.code
                    }
                }
            }
            DmButton {
                objectName: "licencesButton"
                anchors { right: closeButton.left; rightMargin: 4; bottom: parent.bottom }
                text: qsTr("Licences")
                accent: dialog.skin.accentuationColor
                onClicked: licences.visible = true
            }
            DmButton {
                id: closeButton
                objectName: "closeSettingsButton"
                anchors { right: parent.right; bottom: parent.bottom }
                text: qsTr("Close")
                accent: dialog.skin.accentuationColor
                checked: true
                onClicked: {
                    settings.save()
                    dialog.closed()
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
                color: dialog.skin.dimensionTextColor
            }
        }
        DmButton {
            id: licencesClose
            objectName: "closeLicencesButton"
            anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
            text: qsTr("Close")
            accent: dialog.skin.accentuationColor
            checked: true
            onClicked: licences.visible = false
        }
    }
}
