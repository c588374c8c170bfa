import QtQuick 2.15
import Theme 1.0
import ToolState 1.0
import EditionModeState 1.0
import PerspectiveCameraState 1.0

// The bar over the plan: projects, undo and redo, the editing tools, the views, the
// catalogue and the settings.
Rectangle {
    id: bar
    property bool ready: false
    // The tool the user picked last; the core answers which one is active.
    property int tool: ToolState.ToolStateSelectionTool
    property bool catalogueOpen: false
    // From the click on "3D" until the 3D view is on screen: the button shows it already.
    property bool switchingTo3D: false
    signal projectsRequested()
    signal settingsRequested()
    signal catalogueToggled()
    signal planPictureRequested()
    signal viewSwitchRequested()

    // Too narrow for one line: the tools go to a second line under the others.
    readonly property bool narrow: left.width + tools.width + right.width + 48 > width
    height: narrow ? 88 : 48
    color: Theme.panelColor

    readonly property int mode: ready ? application.editionMode : EditionModeState.EditionModeStateEditionMode2D
    readonly property bool in3D: mode === EditionModeState.EditionModeStateEditionMode3D
                                 || mode === EditionModeState.EditionModeStateTransition2DTo3D
    readonly property bool inPrint: mode === EditionModeState.EditionModeStatePrint3D
                                    || mode === EditionModeState.EditionModeStateTransition2DToPrint3D
                                    || mode === EditionModeState.EditionModeStateTransition3DToPrint3D

    // The core also changes the tool (a tap with a tracer, Escape, a shortcut, the end of a
    // trace): the bar shows the tool that is active, not only the one last clicked.
    Connections {
        target: application
        function onSelectedToolChanged(state) { bar.tool = state }
    }

    function pickTool(value) {
        if (!ready)
            return
        application.selectedTool = value
        // The core may refuse the pick or turn it into another tool (the active tracer picked
        // again goes back to selecting): show the tool it ended with.
        tool = application.selectedTool
    }

    Row {
        id: left
        anchors { left: parent.left; leftMargin: 10; top: parent.top; topMargin: 8 }
        spacing: 6
        DmButton {
            objectName: "projectsButton"
            text: qsTr("Projects")
            accent: Theme.accentuationColor
            enabled: bar.ready
            onClicked: bar.projectsRequested()
        }
        DmButton {
            objectName: "undoButton"
            glyph: "\u21b6"
            accent: Theme.accentuationColor
            enabled: bar.ready && application.isUndoable
            Accessible.name: qsTr("Undo")
            onClicked: application.undo()
        }
        DmButton {
            objectName: "redoButton"
            glyph: "\u21b7"
            accent: Theme.accentuationColor
            enabled: bar.ready && application.isRedoable
            Accessible.name: qsTr("Redo")
            onClicked: application.redo()
        }
    }

    Row {
        id: tools
        x: bar.narrow ? 10 : left.x + left.width + 18
        y: bar.narrow ? 48 : 8
        spacing: 4
        Repeater {
            id: toolsIn3D
            model: bar.in3D
                   ? [{ name: "selectTool", label: qsTr("Select"), value: ToolState.ToolStateSelectionTool },
                      { name: "paintTool", label: qsTr("Paint"), value: ToolState.ToolStatePaintBrushTool3D },
                      { name: "pipetteTool", label: qsTr("Pipette"), value: ToolState.ToolStatePipetteTool3D }]
                   : [{ name: "selectTool", label: qsTr("Select"), value: ToolState.ToolStateSelectionTool },
                      { name: "wallTool", label: qsTr("Wall"), value: ToolState.ToolStateWallTraceTool },
                      { name: "roomTool", label: qsTr("Room"), value: ToolState.ToolStateRoomTraceTool },
                      { name: "terrainTool", label: qsTr("Terrain"), value: ToolState.ToolStateTerrainTraceTool },
                      { name: "wireTool", label: qsTr("Wire"), value: ToolState.ToolStateWireTraceTool },
                      { name: "commentTool", label: qsTr("Comment"), value: ToolState.ToolStateCommentTraceTool }]
            DmButton {
                objectName: modelData.name
                text: modelData.label
                accent: Theme.accentuationColor
                enabled: bar.ready && !(bar.ready && application.isInVisitorMode)
                checked: bar.tool === modelData.value
                onClicked: bar.pickTool(modelData.value)
            }
        }
    }

    Row {
        id: right
        anchors { right: parent.right; rightMargin: 10; top: parent.top; topMargin: 8 }
        spacing: 6
        DmButton {
            objectName: "viewButton"
            text: bar.in3D || bar.switchingTo3D ? qsTr("2D") : qsTr("3D")
            accent: Theme.accentuationColor
            enabled: bar.ready
            checked: bar.switchingTo3D
            onClicked: bar.viewSwitchRequested()
        }
        DmButton {
            objectName: "visitButton"
            text: qsTr("Visit in 3D")
            accent: Theme.accentuationColor
            enabled: bar.ready && bar.in3D
            checked: bar.ready && application.isInVisitorMode
            onClicked: {
                var visiting = !application.isInVisitorMode
                application.isInVisitorMode = visiting
                // A visit walks through the house at eye height; leaving it orbits again.
                if (typeof cameraManager !== "undefined" && cameraManager)
                    cameraManager.perspectiveCameraState = visiting ? PerspectiveCameraState.TransitionToFPS
                                                                    : PerspectiveCameraState.TransitionToOrbital
            }
        }
        DmButton {
            objectName: "planPictureButton"
            glyph: "\u25a6"
            accent: Theme.accentuationColor
            enabled: bar.ready && !bar.in3D && projectManager.hasCurrentProject
            Accessible.name: qsTr("Plan from a picture")
            onClicked: bar.planPictureRequested()
        }
        DmButton {
            objectName: "screenshotButton"
            glyph: "\u25a3"
            accent: Theme.accentuationColor
            enabled: bar.ready && application.screenshots.length < application.maxScreenshots
            Accessible.name: qsTr("Screenshot")
            onClicked: application.takeScreenshot()
        }
        DmButton {
            objectName: "catalogueButton"
            text: qsTr("Catalogue")
            accent: Theme.accentuationColor
            enabled: bar.ready
            checked: bar.catalogueOpen
            onClicked: bar.catalogueToggled()
        }
        DmButton {
            objectName: "settingsButton"
            glyph: "\u2699"
            accent: Theme.accentuationColor
            Accessible.name: qsTr("Settings")
            onClicked: bar.settingsRequested()
        }
    }

    // The print preview, in the room left between the tools and the views: it moves none of
    // them, and stays away while that room is too small.
    DmButton {
        id: printButton
        objectName: "printButton"
        anchors { right: right.left; rightMargin: 8; top: parent.top; topMargin: 8 }
        visible: x > (bar.narrow ? left.x + left.width : tools.x + tools.width) + 8
        glyph: "\u2399"
        Accessible.name: qsTr("3D print")
        accent: Theme.accentuationColor
        enabled: bar.ready && projectManager.hasCurrentProject
        checked: bar.inPrint
        onClicked: bar.inPrint ? application.switchEditionMode() : application.activateEditionModePrint3D()
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: Theme.gridDivision1
    }
}
