import QtQuick 2.15
import RenderItem 1.0
import InputItem 1.0
import ObjectPreviewItem 1.0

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
        property string groundMaterial: "ground_herbe_1.mat"
        property string view2DBackgroundImage: ""
        property bool view2DBackgroundRepeatImage: false
        property color view2DBackgroundColor: "#eef1f5"
        property color gridDivision_0: "#d5dbe3"
        property color gridDivision_1: "#c3cbd6"
        property color gridDivision_2: "#aab4c3"
        property color gridDivision_3: "#8c99ab"
    }

    // The skin as the screens receive it.
    readonly property QtObject theme: skin

    // The object behind the interface goes first at teardown.
    readonly property bool ready: application !== null && application.initialized
    // Set as the program ends: the screens go before the objects they show.
    property bool quitting: false
    readonly property bool screensUp: ready && !quitting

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

    ToolBar {
        id: toolBar
        objectName: "toolBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        skin: root.theme
        ready: root.screensUp
        catalogueOpen: root.catalogueOpen
        onProjectsRequested: root.libraryOpen = true
        onSettingsRequested: root.settingsOpen = true
        onCatalogueToggled: root.catalogueOpen = !root.catalogueOpen
        onPlanPictureRequested: root.planPictureOpen = true
    }

    property bool catalogueOpen: false
    property bool libraryOpen: false
    property bool settingsOpen: false
    property bool planPictureOpen: false

    Loader {
        id: dimensions
        anchors.fill: parent
        active: root.screensUp
        sourceComponent: DimensionEditor { skin: root.theme }
    }

    // What can be done to the selection, under the bar on the left.
    Loader {
        id: context
        objectName: "contextPanel"
        anchors { left: parent.left; top: toolBar.bottom; margins: 12 }
        active: root.screensUp
        sourceComponent: ContextPanel {
            skin: root.theme
            onReleased: picking.forceActiveFocus()
        }
    }

    Loader {
        id: dayTime
        anchors { left: parent.left; bottom: parent.bottom; margins: 12 }
        active: root.screensUp && toolBar.in3D
        sourceComponent: DayTimePanel { skin: root.theme }
    }

    // The 3D-print preview's sets, scale and export, under the bar on the right.
    Loader {
        id: printPreviewLoader
        objectName: "printPreviewLoader"
        anchors { right: parent.right; top: toolBar.bottom; margins: 12 }
        active: root.screensUp && toolBar.inPrint
        sourceComponent: PrintPreviewPanel { skin: root.theme }
    }

    // The online catalogue's download and its result, at the bottom on the right.
    Loader {
        id: onlineCatalogue
        anchors { right: parent.right; bottom: parent.bottom; margins: 12 }
        active: root.screensUp
        sourceComponent: OnlineDatabaseProgress { skin: root.theme }
    }

    // The developer's panel, for those who know its keys.
    property bool developerOpen: false
    Shortcut {
        sequence: "Ctrl+Shift+D"
        enabled: root.screensUp
        onActivated: root.developerOpen = !root.developerOpen
    }
    Loader {
        id: developer
        objectName: "developerLoader"
        anchors { right: parent.right; top: toolBar.bottom; margins: 12 }
        z: 2
        active: root.screensUp && root.developerOpen
        sourceComponent: DeveloperPanel {
            skin: root.theme
            onClosed: root.developerOpen = false
        }
    }

    Loader {
        id: storeys
        objectName: "storeySwitcher"
        anchors { right: catalogue.active ? catalogue.left : parent.right; bottom: parent.bottom; margins: 12 }
        active: root.screensUp && projectManager.hasCurrentProject
        sourceComponent: StoreySwitcher { skin: root.theme }
    }

    Loader {
        id: catalogue
        anchors { right: parent.right; top: toolBar.bottom; bottom: parent.bottom }
        width: Math.min(300, root.width / 3)
        active: root.screensUp && root.catalogueOpen
        sourceComponent: CatalogueBrowser {
            skin: root.theme
            dropTarget: picking.item
            onObjectPicked: {
                preview.thumbnailClicked("Object", record)
                previewFrame.title = record.title
                previewFrame.shown = true
            }
        }
    }

    // The picked object turning in 3D beside the catalogue: the engine draws it under this
    // frame, which leaves its inside open.
    Item {
        id: previewFrame
        property string title: ""
        property bool shown: false
        visible: catalogue.active && shown
        anchors { right: catalogue.left; top: toolBar.bottom; margins: 12 }
        width: 240
        height: 270

        ObjectPreviewItem {
            id: preview
            objectName: "objectPreview"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 240
        }
        Rectangle {
            anchors.fill: preview
            color: "transparent"
            border.color: root.theme.gridDivision_1
            radius: 2
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 30
            color: "#ffffff"
            border.color: root.theme.gridDivision_1
            Text {
                anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                width: parent.width - 40
                elide: Text.ElideRight
                text: previewFrame.title
                font.pixelSize: 12
                color: root.theme.dimensionTextColor
            }
            Text {
                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                text: "\u2715"
                font.pixelSize: 13
                MouseArea { anchors.fill: parent; anchors.margins: -6; onClicked: previewFrame.shown = false }
            }
        }
    }

    Loader {
        id: library
        objectName: "libraryLoader"
        anchors.fill: parent
        active: root.screensUp && root.libraryOpen
        sourceComponent: ProjectLibrary {
            skin: root.theme
            onClosed: root.libraryOpen = false
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: root.settingsOpen
        color: "#66000000"
        MouseArea { anchors.fill: parent; onClicked: root.settingsOpen = false }
        Loader {
            anchors.centerIn: parent
            active: root.settingsOpen && !root.quitting
            sourceComponent: SettingsDialog {
                skin: root.theme
                onClosed: root.settingsOpen = false
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: root.planPictureOpen
        color: "#66000000"
        MouseArea { anchors.fill: parent; onClicked: root.planPictureOpen = false }
        Loader {
            anchors.centerIn: parent
            active: root.planPictureOpen && !root.quitting
            sourceComponent: PlanPictureDialog {
                skin: root.theme
                onClosed: root.planPictureOpen = false
            }
        }
    }

    // The project opened at the start, which may be a big one.
    BusyCover { id: startBusy }

    Connections {
        target: application
        function onInitializedChanged(ready) {
            if (!ready)
                return
            application.loadDatabase()
            if (application.getStartupProjectPath() !== "")
                startBusy.run(qsTr("Importing…"), function() { application.importAndOpenStartupProject() })
            else if (typeof projectManager !== "undefined" && projectManager !== null) {
                var index = application.getProjectIndexToLoadAtStart()
                // No project to reopen (none yet, or the last one crashed the program): the
                // library lets the user choose.
                if (index < 0)
                    root.libraryOpen = true
                else
                    startBusy.run(qsTr("Opening…"), function() {
                        if (!projectManager.setCurrentProject(index))
                            root.libraryOpen = true
                    })
            }
        }
        function onIsAboutToQuitChanged(quitting) {
            if (!quitting)
                return
            root.quitting = true
            application.killApp()
        }
    }
}
