import QtQuick 2.15
import Theme 1.0
import QtQuick.Controls 2.15
import DeveloperModule 1.0

// The developer's switches and dumps (Ctrl+Shift+D): rendering effects, the camera limits and
// a few test commands. Nothing here is saved.
Rectangle {
    id: panel
    objectName: "developerPanel"
    signal closed()

    width: 280
    height: column.implicitHeight + 20
    radius: 8
    color: Theme.sidePanelColor
    border.color: Theme.gridDivision1

    DeveloperModule { id: developer }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
        spacing: 2

        Item {
            width: parent.width
            height: 28
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Developer")
                font.pixelSize: 14
                font.bold: true
                color: Theme.dimensionTextColor
            }
            DmButton {
                objectName: "closeDeveloperButton"
                anchors.right: parent.right
                text: qsTr("Close")
                accent: Theme.accentuationColor
                onClicked: panel.closed()
            }
        }

        CheckBox {
            objectName: "developerShadow"
            text: qsTr("Shadows")
            checked: developer.shadow
            onToggled: developer.shadow = checked
        }
        CheckBox {
            text: qsTr("Normal maps")
            checked: developer.normalMaps
            onToggled: developer.normalMaps = checked
        }
        CheckBox {
            text: qsTr("Phong lighting")
            checked: developer.phongLighting
            onToggled: developer.phongLighting = checked
        }
        CheckBox {
            text: qsTr("Ambient occlusion")
            checked: developer.SSAO
            onToggled: developer.SSAO = checked
        }
        CheckBox {
            text: qsTr("Light scattering")
            checked: developer.lightScattering
            onToggled: developer.lightScattering = checked
        }
        CheckBox {
            text: qsTr("Lens flare")
            checked: developer.lensFlare
            onToggled: developer.lensFlare = checked
        }
        CheckBox {
            objectName: "developerDebugTexture"
            text: qsTr("Debug texture")
            checked: developer.debugTexture
            onToggled: developer.debugTexture = checked
        }
        CheckBox {
            text: qsTr("Unlocked camera")
            checked: developer.cameraUnlocked
            onToggled: developer.cameraUnlocked = checked
        }

        Flow {
            width: parent.width
            spacing: 6
            DmButton { objectName: "developerThickenWalls"; text: qsTr("Thicken thin walls"); accent: Theme.accentuationColor; onClicked: developer.thickenWalls() }
            DmButton { objectName: "developerDropObjects"; text: qsTr("Drop every catalogue object"); accent: Theme.accentuationColor; onClicked: developer.dropAllObjects() }
            DmButton { objectName: "developerLogModel"; text: qsTr("Log the model"); accent: Theme.accentuationColor; onClicked: developer.dumpArchitecture() }
            DmButton { objectName: "developerLogMeshes"; text: qsTr("Log the meshes"); accent: Theme.accentuationColor; onClicked: developer.dumpMeshManager() }
            DmButton { objectName: "developerLogTimings"; text: qsTr("Log the timings"); accent: Theme.accentuationColor; onClicked: developer.dumpBenchmarkRecordsSortByTime() }
        }
    }
}
