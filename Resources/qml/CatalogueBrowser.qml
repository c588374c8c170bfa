import QtQuick 2.15
import Theme 1.0
import ObjectsDB 1.0
import DragData 1.0
import EditionModeState 1.0
import DMVFileDialog 1.0

// The catalogue beside the plan: categories, a search, and tiles of objects or materials
// that are dragged onto the plan.
Rectangle {
    id: browser
    objectName: "catalogueBrowser"
    // Where dragged tiles are dropped: the plan's input item.
    property Item dropTarget
    property string category: ""
    property string search: ""
    property bool materials: false
    // A tile clicked (not dragged): its record, to look at closer.
    signal objectPicked(QtObject record)
    // A material brought over the 2D plan, which takes none: walls, floors and ceilings take
    // their materials in the 3D view. It is not handed on.
    signal materialRefused()
    readonly property bool planRefusesMaterials: {
        var mode = application.editionMode
        return browser.materials && (mode === EditionModeState.EditionModeStateEditionMode2D
                                     || mode === EditionModeState.EditionModeStateTransition3DTo2D)
    }
    // The catalogue's root category of materials; every other root holds objects.
    readonly property string materialRoot: "Materiaux"
    // The user's own pictures, imported as materials.
    readonly property string picturesCategory: "ImportedMaterials"
    readonly property bool showsPictures: browser.materials && browser.category === browser.picturesCategory
    // Why the last picture brought in made no material; empty once one did.
    property string pictureNotice: ""
    readonly property var categories: {
        // Listed anew in the language the user picks.
        void settings.language
        if (!db.categoriesChanged)
            return []
        if (browser.materials)
            return db.getSubCategories(browser.materialRoot)
        return db.getSubCategories("").filter(function (c) { return c.id !== browser.materialRoot })
    }
    readonly property var tiles: {
        void settings.language
        if (!db.objectsChanged || !db.materialsChanged)
            return []
        if (browser.search !== "")
            return browser.materials ? db.getMaterialsBySearch(browser.search, browser.category)
                                     : db.getObjectsBySearch(browser.search, browser.category)
        if (browser.category === "")
            return []
        if (!browser.materials)
            return db.getObjects(browser.category)
        if (browser.category === browser.picturesCategory)
            return db.getImportedMaterials()
        if (browser.category === "FavoritesMaterials")
            return application.favoritesMaterials ? application.getFavoritesMaterials() : []
        return db.getMaterials(browser.category)
    }
    onMaterialsChanged: category = ""
    // The picked category's name, which a search stays within.
    readonly property string categoryTitle: {
        for (var i = 0; i < categories.length; ++i)
            if (categories[i].id === category)
                return categories[i].title
        return ""
    }

    color: Theme.panelColor
    border.color: Theme.gridDivision0

    function imageOf(path) {
        if (!path || path === "")
            return ""
        return "file://" + (path.charAt(0) === "/" ? path : application.getResource(path))
    }

    ObjectsDB { id: db }

    DMVFileDialog {
        id: pictureDialog
        title: qsTr("Import a picture")
        nameFilters: [qsTr("Pictures (*.jpg *.jpeg *.png *.webp)")]
        folder: application.picturesLocation()
        onAccepted: {
            browser.pictureNotice = ""
            textureImporter.importTexture(filePath, 0)
        }
    }
    Connections {
        target: textureImporter
        function onFileImported() {
            browser.pictureNotice = ""
            browser.category = browser.picturesCategory
            db.updateImportedMaterialsList()
        }
        function onFileDeleted() { db.updateImportedMaterialsList() }
        function onImportFailed(fileName, reason) {
            // The reasons of the importer: 1 too large, 2 not stored, else no readable picture.
            browser.pictureNotice = reason === 1 ? qsTr("“%1” is too large a picture to import.").arg(fileName)
                                  : reason === 2 ? qsTr("“%1” could not be kept with your pictures.").arg(fileName)
                                  : qsTr("“%1” is not a picture that can be read: nothing was imported.").arg(fileName)
        }
    }

    Column {
        id: head
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
        spacing: 8

        Row {
            spacing: 6
            DmButton {
                objectName: "objectsTab"
                text: qsTr("Objects")
                accent: Theme.accentuationColor
                checked: !browser.materials
                onClicked: browser.materials = false
            }
            DmButton {
                objectName: "materialsTab"
                text: qsTr("Materials")
                accent: Theme.accentuationColor
                checked: browser.materials
                onClicked: browser.materials = true
            }
        }

        Rectangle {
            width: parent.width
            height: 30
            radius: 6
            border.color: searchField.activeFocus ? Theme.accentuationColor : Theme.gridDivision1
            TextInput {
                id: searchField
                objectName: "catalogueSearch"
                anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
                verticalAlignment: TextInput.AlignVCenter
                font.pixelSize: 13
                clip: true
                onTextChanged: browser.search = text
            }
            Text {
                anchors { fill: parent; leftMargin: 8 }
                verticalAlignment: Text.AlignVCenter
                visible: searchField.text === "" && !searchField.activeFocus
                text: qsTr("Search")
                font.pixelSize: 13
                color: Theme.hintInkColor
            }
        }

        Flow {
            width: parent.width
            spacing: 4
            Repeater {
                model: browser.categories
                DmButton {
                    objectName: "category_" + modelData.id
                    text: modelData.title
                    accent: Theme.accentuationColor
                    checked: browser.category === modelData.id
                    onClicked: browser.category = browser.category === modelData.id ? "" : modelData.id
                }
            }
        }

        DmButton {
            objectName: "importPictureButton"
            visible: browser.showsPictures
            text: qsTr("Import a picture…")
            accent: Theme.accentuationColor
            onClicked: pictureDialog.open()
        }
        Text {
            objectName: "pictureImportNotice"
            visible: browser.showsPictures && text !== ""
            width: parent.width
            wrapMode: Text.WordWrap
            text: browser.pictureNotice
            font.pixelSize: 12
            color: Theme.invalidColor
        }
    }

    GridView {
        id: grid
        objectName: "catalogueTiles"
        anchors { left: parent.left; right: parent.right; top: head.bottom; bottom: parent.bottom; margins: 10 }
        clip: true
        cellWidth: Math.floor(width / 2)
        cellHeight: cellWidth + 34
        model: browser.tiles

        delegate: Item {
            id: tile
            objectName: "tile_" + modelData.id
            width: grid.cellWidth
            height: grid.cellHeight

            DragData {
                id: payload
                type: browser.materials ? "Material" : "Object"
                data: modelData
            }

            Rectangle {
                id: plate
                anchors { fill: parent; margins: 3 }
                radius: 6
                color: area.containsMouse ? Theme.hoverColor : Theme.tileColor
                border.color: Theme.gridDivision0
                Image {
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 6 }
                    height: width
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    source: browser.materials ? browser.imageOf(modelData.fileName) : browser.imageOf(modelData.thumbnail)
                }
                // Two lines hold most names; a longer one is cut and shown whole while hovered.
                Text {
                    id: label
                    objectName: "tileLabel_" + modelData.id
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 4 }
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 11
                    color: Theme.dimensionTextColor
                    text: modelData.title
                }
                DmToolTip {
                    visible: area.containsMouse && !area.pressed && label.truncated
                    text: label.text
                }
            }

            // A material's star keeps it among the favourites.
            Text {
                id: star
                objectName: "favouriteStar_" + modelData.id
                visible: browser.materials
                readonly property bool on: browser.materials && application.favoritesMaterials
                                           && application.isFavoriteMaterial(modelData.id, modelData.overlayColor)
                anchors { right: parent.right; top: parent.top; margins: 8 }
                z: 1
                text: on ? "\u2605" : "\u2606"
                font.pixelSize: 18
                color: on ? Theme.favouriteColor : Theme.hintInkColor
                Accessible.name: qsTr("Favourites")
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -4
                    onClicked: {
                        if (star.on)
                            application.removeFavoriteMaterial(modelData.id, modelData.overlayColor)
                        else
                            application.addFavoriteMaterial(modelData.id, modelData.overlayColor,
                                                            modelData.overlayColorIndexes)
                    }
                }
            }

            // A picture of the user's goes from the catalogue; what it painted keeps its copy.
            Rectangle {
                objectName: "removePicture_" + modelData.id
                visible: browser.showsPictures
                anchors { left: parent.left; top: parent.top; margins: 8 }
                z: 1
                width: 22
                height: 22
                radius: 11
                color: removeArea.containsMouse ? Theme.hoverColor : Theme.panelColor
                border.color: Theme.borderColor
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Remove")
                Text {
                    anchors.centerIn: parent
                    text: "\u2715"
                    font.pixelSize: 12
                    color: Theme.inkColor
                }
                MouseArea {
                    id: removeArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: textureImporter.deleteTexture(modelData.id)
                }
            }

            // Dragging a tile over the plan hands its record to the engine, as a drop does.
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                // Otherwise the grid takes the pointer as a flick once it moves, and the tile never reaches the plan.
                preventStealing: true
                property bool over: false
                property point last
                function planPoint(mouse) {
                    return browser.dropTarget ? mapToItem(browser.dropTarget, mouse.x, mouse.y) : null
                }
                onPositionChanged: {
                    if (!pressed || !browser.dropTarget)
                        return
                    var p = planPoint(mouse)
                    var inside = p.x >= 0 && p.y >= 0 && p.x < browser.dropTarget.width && p.y < browser.dropTarget.height
                                 && !browser.contains(mapToItem(browser, mouse.x, mouse.y))
                    if (browser.planRefusesMaterials) {
                        if (inside && !over)
                            browser.materialRefused()
                        over = inside
                        return
                    }
                    if (inside)
                        last = Qt.point(p.x, p.y)
                    if (inside && !over)
                        browser.dropTarget.enterDrag(payload.type, payload.data, p.x, p.y)
                    else if (inside)
                        browser.dropTarget.moveDrag(payload.type, payload.data, p.x, p.y)
                    else if (over)
                        browser.dropTarget.exitDrag(payload.type, payload.data, p.x, p.y)
                    over = inside
                }
                onClicked: {
                    if (!browser.materials)
                        browser.objectPicked(modelData)
                }
                onReleased: {
                    if (over && browser.planRefusesMaterials)
                        browser.materialRefused()
                    else if (over && browser.dropTarget) {
                        var p = planPoint(mouse)
                        browser.dropTarget.dropDrag(payload.type, payload.data, p.x, p.y)
                    }
                    over = false
                }
                // The press taken away (the tile scrolled off, the window left): the drag leaves.
                onCanceled: {
                    if (over && !browser.planRefusesMaterials && browser.dropTarget)
                        browser.dropTarget.exitDrag(payload.type, payload.data, last.x, last.y)
                    over = false
                }
            }
        }
    }

    Text {
        objectName: "catalogueHint"
        anchors.centerIn: grid
        visible: grid.count === 0
        width: grid.width
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        // Empty after a search or in a picked category: saying so, not asking for what was done.
        // A search within a picked category says so: the rest of the catalogue was not searched.
        text: browser.search !== ""
              ? (browser.category !== "" ? qsTr("Nothing in “%2” matches “%1”.").arg(browser.search).arg(browser.categoryTitle)
                                         : qsTr("Nothing in the catalogue matches “%1”.").arg(browser.search))
              : browser.showsPictures ? qsTr("Import a picture: it becomes a material of its own.")
              : (browser.category !== "" ? qsTr("Nothing here yet.") : qsTr("Pick a category or search the catalogue."))
        font.pixelSize: 12
        color: Theme.hintInkColor
    }
}
