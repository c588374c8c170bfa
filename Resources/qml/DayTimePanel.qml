import QtQuick 2.15
import Theme 1.0
import QtQuick.Controls 2.15

// In 3D: the time of day and of the year the sun stands at, its run, and the picture quality.
Rectangle {
    id: panel
    objectName: "dayTimePanel"

    width: 300
    height: column.implicitHeight + 20
    radius: 8
    color: Theme.floatingPanelColor
    border.color: Theme.gridDivision1

    function hourText(factor) {
        var minutes = Math.round(factor * 24 * 60) % (24 * 60)
        var h = Math.floor(minutes / 60)
        var m = minutes % 60
        return (h < 10 ? "0" : "") + h + ":" + (m < 10 ? "0" : "") + m
    }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
        spacing: 4

        Row {
            spacing: 8
            DmButton {
                objectName: "timeRunButton"
                glyph: application.isTimeSimulationRunning ? "\u23f8" : "\u25b6"
                accent: Theme.accentuationColor
                Accessible.name: qsTr("Time of day")
                onClicked: application.isTimeSimulationRunning = !application.isTimeSimulationRunning
            }
            Repeater {
                model: [1, 2, 3, 4]
                DmButton {
                    text: "\u00d7" + modelData
                    accent: Theme.accentuationColor
                    checked: application.timeSimulationSpeed === modelData
                    onClicked: application.timeSimulationSpeed = modelData
                }
            }
        }

        Row {
            spacing: 8
            Text {
                width: 96
                anchors.verticalCenter: parent.verticalCenter
                text: panel.hourText(application.dayTimeFactor)
                font.pixelSize: 13
                color: Theme.dimensionTextColor
            }
            Slider {
                objectName: "dayTimeSlider"
                width: column.width - 104
                from: 0
                to: 1
                value: application.dayTimeFactor
                onMoved: application.dayTimeFactor = value
            }
        }

        Row {
            spacing: 8
            Text {
                width: 96
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Day of year") + " " + Math.round(application.yearTimeFactor * 365.25)
                font.pixelSize: 11
                color: Theme.dimensionTextColor
            }
            Slider {
                width: column.width - 104
                from: 0
                to: 1
                value: application.yearTimeFactor
                onMoved: application.yearTimeFactor = value
            }
        }

        Row {
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Graphical quality")
                font.pixelSize: 13
                color: Theme.dimensionTextColor
            }
            Repeater {
                model: [qsTr("Low"), qsTr("High")]
                DmButton {
                    objectName: index === 0 ? "qualityLowButton" : "qualityHighButton"
                    text: modelData
                    accent: Theme.accentuationColor
                    enabled: application.isGraphicalQualityAvailable(index)
                    checked: settings.graphicalQuality === index
                    onClicked: settings.graphicalQuality = index
                }
            }
        }
    }
}
