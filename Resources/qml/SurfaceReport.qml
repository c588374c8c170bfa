import QtQuick 2.15
import QtQuick.Controls 2.15

// The open project's quantity survey: a button that opens, over the window, the surfaces of
// the active storey by room or by material, with the wallpaper rolls the walls take.
DmButton {
    id: opener
    property QtObject skin
    objectName: "surfaceReportButton"
    text: qsTr("Surfaces")
    accent: skin ? skin.accentuationColor : "#2f80ed"
    enabled: projectManager.hasCurrentProject
    onClicked: {
        panel.byRoom = true
        panel.refresh()
        panel.open()
    }

    function area(value) {
        return localizer.localizeAreaSize(value, settings.inMeters)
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

        // The reports answer new objects on every call: they are read into plain rows here
        // and let go at once, so nothing keeps a report object alive.
        function material(m) {
            return { name: m.name, color: m.overlayColor, surface: m.surface, rolls: m.rolls,
                     rollsJoined: m.rollsJoined, category: m.category }
        }
        function refresh() {
            var answer = byRoom ? projectManager.getCurrentProjectRoomsSurfaces()
                                : projectManager.getCurrentProjectMaterialsSurfaces()
            var out = []
            for (var i = 0; i < answer.length; ++i) {
                var entry = answer[i]
                if (byRoom) {
                    var materials = []
                    var listed = entry.materials
                    for (var k = 0; k < listed.length; ++k) {
                        materials.push(material(listed[k]))
                        listed[k].destroy()
                    }
                    out.push({ name: entry.name, surface: entry.surface, wallSurface: entry.wallSurface,
                               ceilingSurface: entry.ceilingSurface, materials: materials })
                } else {
                    out.push(material(entry))
                }
                entry.destroy()
            }
            byRoomRows = byRoom
            rows = out
        }
        property bool byRoomRows: true
        onClosed: rows = []

        background: Rectangle {
            radius: 8
            color: "#ffffff"
            border.color: opener.skin ? opener.skin.gridDivision_1 : "#d5dbe3"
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
                    color: "#1a202c"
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
                visible: panel.rows.length === 0
                text: qsTr("Nothing to measure on this storey.")
                font.pixelSize: 13
                color: "#718096"
            }
        }

        ListView {
            id: list
            objectName: "surfaceReportList"
            anchors { left: parent.left; right: parent.right; top: head.bottom; bottom: parent.bottom; topMargin: 10 }
            clip: true
            spacing: 8
            model: panel.rows
            delegate: Column {
                width: list.width
                spacing: 2
                Text {
                    width: parent.width
                    font.pixelSize: 14
                    font.bold: true
                    color: "#1a202c"
                    elide: Text.ElideRight
                    text: panel.byRoomRows
                          ? modelData.name + "  —  " + qsTr("Floor") + " " + opener.area(modelData.surface)
                            + ", " + qsTr("Walls") + " " + opener.area(modelData.wallSurface)
                            + ", " + qsTr("Ceiling") + " " + opener.area(modelData.ceilingSurface)
                          : modelData.name + "  —  " + opener.area(modelData.surface)
                            + (modelData.rolls > 0 ? ", " + qsTr("Rolls") + " " + modelData.rolls
                                                     + " (" + qsTr("matched") + " " + modelData.rollsJoined + ")" : "")
                }
                Repeater {
                    model: panel.byRoomRows ? modelData.materials : []
                    Row {
                        spacing: 6
                        Rectangle {
                            width: 12; height: 12; radius: 2
                            anchors.verticalCenter: parent.verticalCenter
                            color: modelData.color
                            border.color: "#a0aec0"
                        }
                        Text {
                            font.pixelSize: 12
                            color: "#4a5568"
                            text: modelData.name + "  " + opener.area(modelData.surface)
                                  + (modelData.rolls > 0 ? "  ·  " + qsTr("Rolls") + " " + modelData.rolls : "")
                        }
                    }
                }
            }
        }
    }
}
