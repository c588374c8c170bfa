import QtQuick 2.15
import RenderItem 1.0
import InputItem 1.0

// The window's root: the skin the plan is drawn with, the 3D view and its input once the
// engine is bound, and the way out when the user closes the window.
Item {
    id: root
    width: 1024
    height: 600

    QtObject {
        id: skin
        objectName: "dmGUI"
        property color accentuationColor: "#2f80ed"
        property color accentuationAlphaColor: "#662f80ed"
        property color invalidColor: "#e5484d"
        property color dimensionLineColor: "#4a5568"
        property color dimensionLineSelectedColor: "#2f80ed"
        property color dimensionFrameColor: "#ffffff"
        property color dimensionFrameSelectedColor: "#e8f1fd"
        property color dimensionTextColor: "#1a202c"
        property color dimensionTextSelectedColor: "#2f80ed"
        property color distanceLineColor: "#718096"
        property color distanceFrameColor: "#ffffff"
        property color distanceTextColor: "#2d3748"
        property color wallStrokeColor: "#1a202c"
        property bool wallFillWithHatching: false
        property color wallFillColor: "#4a5568"
        property color wallFillInvalidColor: "#e5484d"
        property color roomNameColor: "#2d3748"
        property color roomFillColor: "#f7f3ea"
        property color roomFillInvalidColor: "#fbd5d5"
        property color snapLineColor: "#38b2ac"
        property string groundMaterial: "Grass"
        property string view2DBackgroundImage: ""
        property bool view2DBackgroundRepeatImage: false
        property color view2DBackgroundColor: "#eef1f5"
        property color gridDivision_0: "#d5dbe3"
        property color gridDivision_1: "#c3cbd6"
        property color gridDivision_2: "#aab4c3"
        property color gridDivision_3: "#8c99ab"
    }

    // The object behind the interface goes first at teardown.
    readonly property bool ready: application !== null && application.initialized

    // Until the engine draws, the window shows the plan's background.
    Rectangle {
        anchors.fill: parent
        color: skin.view2DBackgroundColor
        visible: !root.ready
    }

    Loader {
        id: scene
        x: 0
        y: 0
        width: root.width
        height: root.height
        active: root.ready
        sourceComponent: Scene3D {}
    }

    Loader {
        id: picking
        anchors.fill: parent
        active: root.ready
        // The input item inside takes the keys only when its loader holds the focus too.
        focus: true
        sourceComponent: Scene3DPicking { focus: true }
    }

    Rectangle {
        id: topBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 44
        color: "#ffffff"

        Text {
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            text: "Domovia"
            font.pixelSize: 18
            font.bold: true
            color: skin.accentuationColor
        }

        Text {
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            text: root.ready ? (application.editionMode === 1 ? qsTr("3D view") : qsTr("2D plan"))
                             : qsTr("Starting…")
            font.pixelSize: 14
            color: skin.dimensionTextColor
        }

        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: skin.gridDivision_1
        }
    }

    Connections {
        target: application
        function onInitializedChanged(ready) {
            if (!ready)
                return
            application.loadDatabase()
            if (application.getStartupProjectPath() !== "")
                application.importAndOpenStartupProject()
            else if (typeof projectManager !== "undefined" && projectManager !== null) {
                var index = application.getProjectIndexToLoadAtStart()
                if (index >= 0)
                    projectManager.setCurrentProject(index)
            }
        }
        function onIsAboutToQuitChanged(quitting) {
            if (quitting)
                application.killApp()
        }
    }
}
