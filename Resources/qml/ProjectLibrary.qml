import QtQuick 2.15
import Theme 1.0
import DMVFileDialog 1.0

// The project library over the whole window: every project with its thumbnail, name and
// area; new, open, duplicate, rename, delete, and ".dmva" archives in and out.
Rectangle {
    id: library
    objectName: "projectLibrary"
    signal closed()

    color: Theme.libraryColor

    // What the last import or export came to; failed: shown as an error.
    property string message: ""
    property bool failed: false
    // Bumped when a thumbnail was drawn anew: the same path then names a new picture.
    property int pictures: 0

    function open(index, name) {
        busy.run(qsTr("Opening…"), function() {
            if (projectManager.openProjectOrReturn(index))
                library.closed()
            else
                library.tell(qsTr("“%1” could not be opened: its file is damaged.").arg(name), true)
        })
    }

    function tell(text, failure) {
        library.message = text
        library.failed = failure
    }

    // An archive the library did not take, and why ("missing", "tooLarge", else damaged).
    function tellRefused(name, reason) {
        if (reason === "tooLarge")
            library.tell(qsTr("“%1” was refused: it would unpack to far more than any project holds.").arg(name), true)
        else if (reason === "missing")
            library.tell(qsTr("“%1” was refused: there is no such file.").arg(name), true)
        else
            library.tell(qsTr("“%1” was refused: it is damaged or holds no project.").arg(name), true)
    }

    function importArchive(path) {
        busy.run(qsTr("Importing…"), function() {
            var index = projectManager.importProject(path)
            if (index < 0) {
                library.tellRefused(path.toString().replace(/^.*[\/\\]/, ""), projectManager.importRefusal())
                return
            }
            grid.positionViewAtIndex(index, GridView.Contain)
            library.tell(qsTr("The project was imported."), false)
        })
    }

    function exportArchive(index, path) {
        busy.run(qsTr("Exporting…"), function() {
            var written = projectManager.exportProject(index, path)
            if (written === "")
                library.tell(qsTr("The project could not be exported."), true)
            else
                library.tell(qsTr("Exported to %1").arg(written), false)
        })
    }

    // Every project as an archive, shown in the file manager.
    function exportAll() {
        busy.run(qsTr("Exporting…"), function() { sharing.exportDMVAAllProjects() })
    }

    // Sync with the folder picked; the library is brought up to date at once.
    function syncWith(path) {
        busy.run(qsTr("Syncing…"), function() {
            library.message = ""
            if (!sync.setSyncFolder(path))
                library.tell(qsTr("This folder cannot be synced with."), true)
            else if (library.message === "")
                library.tell(qsTr("Synced with %1").arg(sync.syncFolder), false)
        })
    }

    // What the sync tells (what it refused, where a version not kept went) is the library's
    // to show from then on.
    function showSyncMessage() {
        if (sync.syncMessage === "")
            return
        library.tell(sync.syncMessage, sync.syncMessageFailed)
        sync.dismissSyncMessage()
    }
    Connections {
        target: sync
        function onSyncMessageChanged() { library.showSyncMessage() }
    }
    // Projects a sync replaced show their pictures anew.
    Connections {
        target: projectManager
        function onForceUpdateChanged() {
            if (!projectManager.forceUpdate)
                library.pictures++
        }
    }

    // Leaving the editor: the open project's card shows what was drawn in it; the project
    // goes to the sync folder after the library has taken what changed there.
    Component.onCompleted: {
        projectManager.refreshCurrentProjectCard()
        library.pictures++
        if (sync.syncFolder === "")
            return
        projectManager.updateProjectsFromCloud()
        projectManager.uploadCurrentProjectToCloud(-1)
        library.showSyncMessage()
    }

    // One dialog for every way; what it was opened for decides what its answer does.
    DMVFileDialog {
        id: archiveDialog
        property string purpose: ""
        property int project: -1
        nameFilters: [qsTr("Domovia projects (*.dmva)")]
        onAccepted: {
            var purpose = archiveDialog.purpose
            archiveDialog.purpose = ""
            if (purpose === "import")
                library.importArchive(filePath)
            else if (purpose === "export")
                library.exportArchive(archiveDialog.project, filePath)
            else if (purpose === "sync")
                library.syncWith(filePath)
        }
        onRejected: archiveDialog.purpose = ""
        function ask(purpose, project) {
            archiveDialog.purpose = purpose
            archiveDialog.project = project
            archiveDialog.selectExisting = purpose !== "export"
            archiveDialog.selectFolder = purpose === "sync"
            archiveDialog.title = purpose === "import" ? qsTr("Import a project")
                                : (purpose === "sync" ? qsTr("Folder to sync with") : qsTr("Export the project"))
            archiveDialog.folder = projectManager.archiveFolder()
            archiveDialog.selectedFile = purpose === "export" ? projectManager.defaultArchivePath(project) : ""
            archiveDialog.open()
        }
    }

    Rectangle {
        id: head
        anchors { left: parent.left; right: parent.right; top: parent.top }
        // A second line of buttons when a narrow window or a longer language wants one.
        height: Math.max(56, tools.height + 24)
        color: Theme.panelColor
        Text {
            id: heading
            anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.top; verticalCenterOffset: 28 }
            text: qsTr("Projects")
            font.pixelSize: 20
            font.bold: true
            color: Theme.dimensionTextColor
        }
        DmButton {
            id: importButton
            objectName: "importArchiveButton"
            anchors { left: heading.right; leftMargin: 20; verticalCenter: heading.verticalCenter }
            glyph: "\u21e7"
            text: qsTr("Import")
            accent: Theme.accentuationColor
            onClicked: archiveDialog.ask("import", -1)
        }
        Flow {
            id: tools
            // The width of the buttons on one line: right-aligned while they fit.
            readonly property real oneLine: {
                var width = 0
                for (var i = 0; i < children.length; ++i)
                    width += children[i].width + (i > 0 ? spacing : 0)
                return width
            }
            anchors { right: parent.right; rightMargin: 16; top: parent.top; topMargin: 12 }
            width: Math.min(oneLine, parent.width - importButton.x - importButton.width - 36)
            spacing: 8
            DmButton {
                objectName: "exportAllButton"
                text: qsTr("Export all")
                accent: Theme.accentuationColor
                enabled: grid.count > 0
                onClicked: library.exportAll()
            }
            DmButton {
                objectName: "syncFolderButton"
                text: sync.syncFolder === "" ? qsTr("Sync folder…") : qsTr("Synced")
                checked: sync.syncFolder !== ""
                accent: Theme.accentuationColor
                onClicked: archiveDialog.ask("sync", -1)
            }
            DmButton {
                objectName: "cloudButton"
                text: qsTr("Cloud and gallery")
                accent: Theme.accentuationColor
                onClicked: cloudPanel.active = true
            }
            SurfaceReport {}
            DmButton {
                objectName: "newProjectButton"
                text: qsTr("New project")
                accent: Theme.accentuationColor
                checked: true
                onClicked: {
                    newProjectName.text = ""
                    naming.visible = true
                    newProjectName.forceActiveFocus()
                }
            }
            DmButton {
                objectName: "closeLibraryButton"
                text: qsTr("Close")
                accent: Theme.accentuationColor
                enabled: projectManager.hasCurrentProject
                onClicked: library.closed()
            }
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: Theme.gridDivision1
        }
    }

    Rectangle {
        id: banner
        objectName: "libraryMessage"
        visible: library.message !== ""
        anchors { left: parent.left; right: parent.right; top: head.bottom }
        // A notice that names folders and files takes the lines it needs to be read whole.
        height: visible ? Math.max(34, messageText.implicitHeight + 16) : 0
        color: library.failed ? Theme.failureBackgroundColor : Theme.successBackgroundColor
        Text {
            id: messageText
            objectName: "libraryMessageText"
            anchors { left: parent.left; leftMargin: 20; right: dismiss.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            text: library.message
            font.pixelSize: 13
            color: library.failed ? Theme.invalidColor : Theme.successInkColor
        }
        Text {
            id: dismiss
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            text: "\u2715"
            font.pixelSize: 13
            MouseArea { anchors.fill: parent; anchors.margins: -6; onClicked: library.message = "" }
        }
    }

    // A new project is named before it opens; left blank it takes the default name.
    Rectangle {
        id: naming
        objectName: "newProjectBar"
        visible: false
        anchors { left: parent.left; right: parent.right; top: banner.bottom }
        height: visible ? 44 : 0
        color: Theme.panelColor
        function create() {
            var name = newProjectName.text
            naming.visible = false
            var index = projectManager.createNamedProject(name)
            if (index >= 0)
                library.open(index, name !== "" ? name : qsTr("New project"))
        }
        Text {
            id: namingLabel
            anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
            text: qsTr("Name of the new project:")
            font.pixelSize: 13
            color: Theme.dimensionTextColor
        }
        Rectangle {
            anchors { left: namingLabel.right; leftMargin: 10; verticalCenter: parent.verticalCenter }
            width: 260
            height: 30
            radius: 4
            border.color: Theme.accentuationColor
            TextInput {
                id: newProjectName
                objectName: "newProjectNameField"
                anchors { fill: parent; margins: 6 }
                font.pixelSize: 14
                clip: true
                onAccepted: naming.create()
                Keys.onEscapePressed: naming.visible = false
            }
            Text {
                anchors { fill: newProjectName }
                visible: newProjectName.text === ""
                text: qsTr("New project")
                font.pixelSize: 14
                color: Theme.mutedInkColor
            }
        }
        Row {
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            spacing: 8
            DmButton {
                objectName: "createProjectButton"
                text: qsTr("Create")
                accent: Theme.accentuationColor
                checked: true
                onClicked: naming.create()
            }
            DmButton {
                objectName: "cancelNewProjectButton"
                text: qsTr("Cancel")
                accent: Theme.accentuationColor
                onClicked: naming.visible = false
            }
        }
    }

    // A project changed both here and in the sync folder: the user keeps one side.
    Rectangle {
        id: conflict
        objectName: "syncConflict"
        readonly property string uuid: projectManager.cloudConflictProjects.length > 0
                                       ? projectManager.cloudConflictProjects[0] : ""
        visible: uuid !== ""
        anchors { left: parent.left; right: parent.right; top: naming.bottom }
        height: visible ? 40 : 0
        color: Theme.warningBackgroundColor
        Text {
            anchors { left: parent.left; leftMargin: 20; right: conflictButtons.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            elide: Text.ElideRight
            font.pixelSize: 13
            color: Theme.dimensionTextColor
            text: conflict.visible
                  ? qsTr("“%1” was also changed on %2 (%3).").arg(projectManager.getProjectNameByUUID(conflict.uuid))
                        .arg(projectManager.cloudConflictDeviceNames[0]).arg(projectManager.cloudConflictCloudDates[0])
                  : ""
        }
        Row {
            id: conflictButtons
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            spacing: 8
            DmButton {
                objectName: "keepMineButton"
                text: qsTr("Keep mine")
                accent: Theme.accentuationColor
                onClicked: {
                    var uuid = conflict.uuid
                    projectManager.shiftCloudArrays()
                    projectManager.uploadProject(uuid)
                }
            }
            DmButton {
                objectName: "takeOtherButton"
                text: qsTr("Take the other")
                accent: Theme.accentuationColor
                onClicked: {
                    var uuid = conflict.uuid
                    projectManager.shiftCloudArrays()
                    projectManager.getCloudVersion(uuid)
                }
            }
        }
    }

    Text {
        anchors.centerIn: grid
        visible: grid.count === 0
        text: qsTr("No project yet: make a new one.")
        font.pixelSize: 15
        color: Theme.mutedInkColor
    }

    GridView {
        id: grid
        objectName: "projectTiles"
        anchors { left: parent.left; right: parent.right; top: conflict.bottom; bottom: parent.bottom; margins: 16 }
        clip: true
        cellWidth: 252
        cellHeight: 230
        model: projectsModel

        delegate: Item {
            id: tile
            // By position: delegates need not stand in the item tree in the model's order.
            objectName: "projectTile" + index
            width: grid.cellWidth
            height: grid.cellHeight
            property bool renaming: false
            property bool confirming: false
            readonly property bool current: projectManager.currentProject === index

            Rectangle {
                anchors { fill: parent; margins: 6 }
                radius: 8
                color: Theme.panelColor
                border.width: tile.current ? 2 : 1
                border.color: tile.current ? Theme.accentuationColor : Theme.gridDivision0

                Rectangle {
                    id: picture
                    objectName: "projectPicture" + index
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
                    height: 120
                    color: Theme.view2DBackgroundColor
                    Image {
                        anchors.fill: parent
                        fillMode: Image.PreserveAspectFit
                        cache: false
                        asynchronous: true
                        source: model.thumbnailSource !== "" ? model.thumbnailSource + "?" + library.pictures : ""
                    }
                    MouseArea {
                        anchors.fill: parent
                        onDoubleClicked: library.open(index, model.name)
                    }
                    // The project's archive handed on: in the file manager, or in a new mail.
                    Row {
                        anchors { right: parent.right; top: parent.top; margins: 4 }
                        spacing: 4
                        DmButton {
                            objectName: "shareTile" + index
                            glyph: "\u21aa"
                            color: Theme.panelColor
                            Accessible.name: qsTr("Share")
                            accent: Theme.accentuationColor
                            onClicked: busy.run(qsTr("Exporting…"), function() {
                                if (!sharing.shareProjectArchive(index))
                                    library.tell(qsTr("The project could not be exported."), true)
                            })
                        }
                        DmButton {
                            objectName: "mailTile" + index
                            glyph: "\u2709"
                            color: Theme.panelColor
                            Accessible.name: qsTr("Mail")
                            accent: Theme.accentuationColor
                            onClicked: busy.run(qsTr("Exporting…"), function() {
                                if (!sharing.mailProjectArchive(index))
                                    library.tell(qsTr("The project could not be exported."), true)
                            })
                        }
                    }
                }

                Text {
                    id: title
                    objectName: "projectTitle" + index
                    visible: !tile.renaming
                    anchors { left: parent.left; right: parent.right; top: picture.bottom; margins: 8 }
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    font.bold: true
                    color: Theme.dimensionTextColor
                    text: model.name
                }
                Rectangle {
                    visible: tile.renaming
                    anchors.fill: title
                    anchors.margins: -3
                    border.color: Theme.accentuationColor
                    radius: 4
                    TextInput {
                        id: nameField
                        objectName: "projectNameField" + index
                        anchors { fill: parent; margins: 3 }
                        font.pixelSize: 14
                        clip: true
                        onAccepted: {
                            if (text !== "")
                                model.name = text
                            tile.renaming = false
                        }
                        Keys.onEscapePressed: tile.renaming = false
                    }
                }
                Text {
                    id: area
                    objectName: "projectArea" + index
                    anchors { left: parent.left; right: parent.right; top: title.bottom; leftMargin: 8; topMargin: 2 }
                    font.pixelSize: 12
                    color: Theme.mutedInkColor
                    text: model.areaSize > 0 ? localizer.localizeAreaSize(model.areaSize, settings.inMeters) : ""
                }

                Row {
                    anchors { left: parent.left; bottom: parent.bottom; margins: 8 }
                    spacing: 4
                    visible: !tile.confirming
                    DmButton {
                        objectName: "openProjectButton" + index
                        text: qsTr("Open")
                        accent: Theme.accentuationColor
                        onClicked: library.open(index, model.name)
                    }
                    DmButton {
                        objectName: "copyProjectButton" + index
                        glyph: "\u2398"
                        Accessible.name: qsTr("Duplicate")
                        accent: Theme.accentuationColor
                        onClicked: projectManager.copyProject(index)
                    }
                    DmButton {
                        objectName: "exportProjectButton" + index
                        glyph: "\u21e9"
                        Accessible.name: qsTr("Export")
                        accent: Theme.accentuationColor
                        onClicked: archiveDialog.ask("export", index)
                    }
                    DmButton {
                        objectName: "renameProjectButton" + index
                        glyph: "\u270e"
                        Accessible.name: qsTr("Rename")
                        accent: Theme.accentuationColor
                        onClicked: {
                            nameField.text = model.name
                            tile.renaming = true
                            nameField.forceActiveFocus()
                        }
                    }
                    DmButton {
                        objectName: "deleteProjectButton" + index
                        glyph: "\u2715"
                        Accessible.name: qsTr("Delete")
                        accent: Theme.invalidColor
                        onClicked: tile.confirming = true
                    }
                }
                Row {
                    anchors { left: parent.left; bottom: parent.bottom; margins: 8 }
                    spacing: 4
                    visible: tile.confirming
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Delete this project?")
                        font.pixelSize: 12
                        color: Theme.invalidColor
                    }
                    DmButton {
                        objectName: "confirmDeleteProjectButton" + index
                        text: qsTr("Yes")
                        accent: Theme.invalidColor
                        onClicked: {
                            tile.confirming = false
                            // Its synced copy goes to the sync folder's trash, or other
                            // computers would bring it back.
                            projectManager.deleteProjectFromCloud(index)
                            projectManager.deleteProject(index)
                        }
                    }
                    DmButton {
                        objectName: "cancelDeleteProjectButton" + index
                        text: qsTr("No")
                        accent: Theme.accentuationColor
                        onClicked: tile.confirming = false
                    }
                }
            }
        }
    }

    BusyCover { id: busy }

    Loader {
        id: cloudPanel
        active: false
        anchors { horizontalCenter: parent.horizontalCenter; top: head.bottom; topMargin: 16 }
        z: 2
        sourceComponent: CloudPanel {
            onClosed: cloudPanel.active = false
        }
    }
}
