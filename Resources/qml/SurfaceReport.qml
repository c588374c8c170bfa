import QtQuick 2.15
import Theme 1.0
import QtQuick.Controls 2.15

// The open project's quantity survey: a button that opens, over the window, the surfaces of
// every storey by room (storey by storey) or by material, with the wallpaper rolls the walls
// take.
DmButton {
    id: opener
    objectName: "surfaceReportButton"
    text: qsTr("Surfaces")
    accent: Theme.accentuationColor
    enabled: projectManager.hasCurrentProject
    onClicked: {
        panel.byRoom = true
        panel.refresh()
        panel.open()
    }

    function area(value) {
        return localizer.localizeAreaSize(value, settings.inMeters)
    }
    // As the storey switcher names them.
    function storeyName(index) {
        return index === 0 ? qsTr("Ground floor") : qsTr("Floor %1").arg(index)
    }

    Popup {
        id: panel
        objectName: "surfaceReportPanel"
        property bool byRoom: true
        property var rows: []
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(560, parent ? parent.width - 40 : 560)
        height: Math.min(520, parent ? parent.height - 40 : 520)
        modal: true
        focus: true
        padding: 16

        // The wrapper's own models, measured anew on each call.
        property var report: null
        function refresh() {
            // The rows of one report never meet the other's delegate texts.
            report = null
            byRoomRows = byRoom
            report = byRoom ? projectManager.getCurrentProjectRoomsSurfaces()
                            : projectManager.getCurrentProjectMaterialsSurfaces()
        }
        property bool byRoomRows: true
        onClosed: report = null

        background: Rectangle {
            radius: 8
            color: Theme.panelColor
            border.color: Theme.gridDivision1
        }

        Column {
            id: head
            anchors { left: parent.left; right: parent.right; top: parent.top }
            spacing: 10
            Row {
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Surfaces")
                    font.pixelSize: 18
                    font.bold: true
                    color: Theme.inkColor
                }
                DmButton {
                    objectName: "surfacesByRoomButton"
                    text: qsTr("By room")
                    accent: opener.accent
                    checked: panel.byRoom
                    onClicked: { panel.byRoom = true; panel.refresh() }
                }
                DmButton {
                    objectName: "surfacesByMaterialButton"
                    text: qsTr("By material")
                    accent: opener.accent
                    checked: !panel.byRoom
                    onClicked: { panel.byRoom = false; panel.refresh() }
                }
                DmButton {
                    objectName: "closeSurfaceReportButton"
                    text: qsTr("Close")
                    accent: opener.accent
                    onClicked: panel.close()
                }
            }
            Text {
                visible: list.count === 0
                text: qsTr("Nothing to measure in this house.")
                font.pixelSize: 13
                color: Theme.mutedInkColor
            }
        }

        ListView {
            id: list
            objectName: "surfaceReportList"
            anchors { left: parent.left; right: parent.right; top: head.bottom; bottom: parent.bottom; topMargin: 10 }
            clip: true
            spacing: 8
            model: panel.report
            // In a house of storeys, each storey's rooms under its name.
            section.property: panel.byRoomRows && application.storeys.length > 1 ? "storey" : ""
            section.delegate: Text {
                objectName: "surfaceStorey" + section
                width: list.width
                topPadding: 4
                // The sides facing no room are a row of their own, named already.
                text: Number(section) >= 0 ? opener.storeyName(Number(section)) : ""
                height: text === "" ? 0 : implicitHeight
                font.pixelSize: 13
                font.bold: true
                color: Theme.mutedInkColor
            }
            delegate: Column {
                id: row
                objectName: "surfaceRow" + index
                readonly property var rowMaterials: panel.byRoomRows ? model.materials : []
                readonly property int rowIndex: index
                width: list.width
                spacing: 2
                Text {
                    objectName: "surfaceRowTitle" + index
                    width: parent.width
                    font.pixelSize: 14
                    font.bold: true
                    color: Theme.inkColor
                    elide: Text.ElideRight
                    text: panel.byRoomRows
                          ? model.name + "  —  " + qsTr("Floor") + " " + opener.area(model.surface)
                            + ", " + qsTr("Walls") + " " + opener.area(model.wallSurface)
                            + ", " + qsTr("Ceiling") + " " + opener.area(model.ceilingSurface)
                          : model.title + "  —  " + opener.area(model.surface)
                            + (model.rolls > 0 ? ", " + qsTr("Rolls") + " " + model.rolls
                                                 + " (" + qsTr("matched") + " " + model.rollsJoined + ")" : "")
                }
                Repeater {
                    model: row.rowMaterials
                    Row {
                        spacing: 6
                        Rectangle {
                            width: 12; height: 12; radius: 2
                            anchors.verticalCenter: parent.verticalCenter
                            color: modelData.overlayColor
                            border.color: Theme.swatchBorderColor
                        }
                        Text {
                            objectName: "surfaceMaterialText" + row.rowIndex + "_" + index
                            font.pixelSize: 12
                            color: Theme.secondaryInkColor
                            text: modelData.title + "  " + opener.area(modelData.surface)
                                  + (modelData.rolls > 0 ? "  ·  " + qsTr("Rolls") + " " + modelData.rolls : "")
                        }
                    }
                }
            }
        }
    }
}
