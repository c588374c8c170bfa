import QtQuick 2.15

// The project library over the whole window: every project with its thumbnail, name and
// area; new, open, duplicate, rename and delete.
Rectangle {
    id: library
    property QtObject skin
    signal closed()

    color: "#f2f4f7"

    function open(index) {
        if (projectManager.setCurrentProject(index))
            library.closed()
    }

    Rectangle {
        id: head
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: "#ffffff"
        Text {
            anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
            text: qsTr("Projects")
            font.pixelSize: 20
            font.bold: true
            color: library.skin.dimensionTextColor
        }
        Row {
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            spacing: 8
            DmButton {
                objectName: "cloudButton"
                text: qsTr("Cloud and gallery")
                accent: library.skin.accentuationColor
                onClicked: cloudPanel.active = true
            }
            SurfaceReport { skin: library.skin }
            DmButton {
                objectName: "newProjectButton"
                text: qsTr("New project")
                accent: library.skin.accentuationColor
                checked: true
                onClicked: {
                    var index = projectManager.createNewProject()
                    if (index >= 0)
                        library.open(index)
                }
            }
            DmButton {
                objectName: "closeLibraryButton"
                text: qsTr("Close")
                accent: library.skin.accentuationColor
                enabled: projectManager.hasCurrentProject
                onClicked: library.closed()
            }
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: library.skin.gridDivision_1
        }
    }

    Text {
        anchors.centerIn: grid
        visible: grid.count === 0
        text: qsTr("No project yet: make a new one.")
        font.pixelSize: 15
        color: "#718096"
    }

    GridView {
        id: grid
        objectName: "projectTiles"
        anchors { left: parent.left; right: parent.right; top: head.bottom; bottom: parent.bottom; margins: 16 }
        clip: true
        cellWidth: 220
        cellHeight: 230
        model: projectsModel

        delegate: Item {
            id: tile
            width: grid.cellWidth
            height: grid.cellHeight
            property bool renaming: false
            property bool confirming: false
            readonly property bool current: projectManager.currentProject === index

            Rectangle {
                anchors { fill: parent; margins: 6 }
                radius: 8
                color: "#ffffff"
                border.width: tile.current ? 2 : 1
                border.color: tile.current ? library.skin.accentuationColor : library.skin.gridDivision_0

                Rectangle {
                    id: picture
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
                    height: 120
                    color: library.skin.view2DBackgroundColor
                    Image {
                        anchors.fill: parent
                        fillMode: Image.PreserveAspectFit
                        cache: false
                        source: model.thumbnailPath !== "" ? "file://" + model.thumbnailPath : ""
                    }
                    MouseArea {
                        anchors.fill: parent
                        onDoubleClicked: library.open(index)
                    }
                }

                Text {
                    id: title
                    visible: !tile.renaming
                    anchors { left: parent.left; right: parent.right; top: picture.bottom; margins: 8 }
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    font.bold: true
                    color: library.skin.dimensionTextColor
                    text: model.name
                }
                Rectangle {
                    visible: tile.renaming
                    anchors.fill: title
                    anchors.margins: -3
                    border.color: library.skin.accentuationColor
                    radius: 4
                    TextInput {
                        id: nameField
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
                    anchors { left: parent.left; right: parent.right; top: title.bottom; leftMargin: 8; topMargin: 2 }
                    font.pixelSize: 12
                    color: "#718096"
                    text: model.areaSize > 0 ? localizer.localizeAreaSize(model.areaSize, settings.inMeters) : ""
                }

                Row {
                    anchors { left: parent.left; bottom: parent.bottom; margins: 8 }
                    spacing: 4
                    visible: !tile.confirming
                    DmButton {
                        text: qsTr("Open")
                        accent: library.skin.accentuationColor
                        onClicked: library.open(index)
                    }
                    DmButton {
                        glyph: "\u2398"
                        Accessible.name: qsTr("Duplicate")
                        accent: library.skin.accentuationColor
                        onClicked: projectManager.copyProject(index)
                    }
                    DmButton {
                        glyph: "\u270e"
                        Accessible.name: qsTr("Rename")
                        accent: library.skin.accentuationColor
                        onClicked: {
                            nameField.text = model.name
                            tile.renaming = true
                            nameField.forceActiveFocus()
                        }
                    }
                    DmButton {
                        glyph: "\u2715"
                        Accessible.name: qsTr("Delete")
                        accent: library.skin.invalidColor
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
                        color: library.skin.invalidColor
                    }
                    DmButton {
                        text: qsTr("Yes")
                        accent: library.skin.invalidColor
                        onClicked: {
                            tile.confirming = false
                            projectManager.deleteProject(index)
                        }
                    }
                    DmButton {
                        text: qsTr("No")
                        accent: library.skin.accentuationColor
                        onClicked: tile.confirming = false
                    }
                }
            }
        }
    }

    Loader {
        id: cloudPanel
        active: false
        anchors { horizontalCenter: parent.horizontalCenter; top: head.bottom; topMargin: 16 }
        z: 2
        sourceComponent: CloudPanel {
            skin: library.skin
            onClosed: cloudPanel.active = false
        }
    }
}
