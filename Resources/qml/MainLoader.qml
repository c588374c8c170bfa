import QtQuick 2.15
import Theme 1.0
import RenderItem 1.0
import InputItem 1.0
import ObjectPreviewItem 1.0
import EditionModeState 1.0

// The window's root: the skin the plan is drawn with, the 3D view and its input once the
// engine is bound, and the way out when the user closes the window.
Item {
    id: root
    objectName: "mainRoot"
    width: 1024
    height: 600

    // The skin the plan is drawn with, and every colour the screens take through Theme.
    Skin {
        id: skin
        objectName: "dmGUI"
    }

    // The object behind the interface goes first at teardown.
    readonly property bool ready: application !== null && application.initialized
    // Set as the program ends: the screens go before the objects they show.
    property bool quitting: false
    readonly property bool screensUp: ready && !quitting

    // Until the engine draws, the window shows the plan's background.
    Rectangle {
        anchors.fill: parent
        color: Theme.view2DBackgroundColor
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
        sourceComponent: Scene3DPicking { objectName: "planInput"; focus: true }
    }

    ToolBar {
        id: toolBar
        objectName: "toolBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        ready: root.screensUp
        catalogueOpen: root.catalogueOpen
        onProjectsRequested: root.libraryOpen = true
        onSettingsRequested: root.settingsOpen = true
        onCatalogueToggled: root.catalogueOpen = !root.catalogueOpen
        onPlanPictureRequested: root.planPictureOpen = true
        switchingTo3D: viewSwitch.waiting || viewSwitch.building
        onViewSwitchRequested: viewSwitch.request()
    }

    // The first frame in 3D builds the house's 3D view, which takes a while on a big house: the
    // button and, unless the last switch of this project was quick, a busy cover are drawn
    // first, and the cover stays until that frame is on screen.
    QtObject {
        id: viewSwitch
        // Asked, waiting for the frame that shows the button's new state.
        property bool waiting: false
        // Asked of the core, waiting for the first frame in 3D.
        property bool building: false
        property int frame: 0
        property double askedAt: 0
        // The last switch of this project, in ms; -1 before the first.
        property double lastMs: -1
        readonly property int quickMs: 100
        // Asked again before the last switch is over (the camera still flying between the
        // views takes no switch): made once it is over rather than lost.
        property bool pending: false
        function request() {
            const mode = application.editionMode
            if (waiting || building || mode === EditionModeState.EditionModeStateTransition2DTo3D
                    || mode === EditionModeState.EditionModeStateTransition3DTo2D) {
                pending = true
                return
            }
            if (mode !== EditionModeState.EditionModeStateEditionMode2D) {
                application.switchEditionMode()
                return
            }
            frame = application.frameSwappedCount
            viewCover.busy = lastMs < 0 || lastMs > quickMs
            waiting = true
            viewSwitchFallback.start()
        }
        function ask() {
            viewSwitchFallback.stop()
            waiting = false
            building = true
            frame = application.frameSwappedCount
            askedAt = Date.now()
            application.switchEditionMode()
            // Refused (a trace under way, say): nothing to wait for.
            if (application.editionMode === EditionModeState.EditionModeStateEditionMode2D)
                done()
        }
        function done() {
            if (building && application.editionMode !== EditionModeState.EditionModeStateEditionMode2D)
                lastMs = Date.now() - askedAt
            building = false
            viewCover.busy = false
            resume()
        }
        function resume() {
            const mode = application.editionMode
            if (!pending || waiting || building || (mode !== EditionModeState.EditionModeStateEditionMode2D
                                                    && mode !== EditionModeState.EditionModeStateEditionMode3D))
                return
            pending = false
            Qt.callLater(request)
        }
    }
    // Should no frame come (a window the system does not show), the switch still goes.
    Timer {
        id: viewSwitchFallback
        interval: 500
        onTriggered: viewSwitch.ask()
    }
    Connections {
        target: application
        function onFrameSwappedCountChanged() {
            if (application.frameSwappedCount <= viewSwitch.frame)
                return
            if (viewSwitch.waiting)
                viewSwitch.ask()
            else if (viewSwitch.building)
                viewSwitch.done()
        }
    }
    Connections {
        target: application
        function onEditionModeChanged() { viewSwitch.resume() }
    }
    Connections {
        target: root.screensUp ? projectManager : null
        function onCurrentProjectChanged() { viewSwitch.lastMs = -1 }
    }

    property bool catalogueOpen: false
    property bool libraryOpen: false
    property bool settingsOpen: false
    property bool planPictureOpen: false
    // A panel that closes gives the keyboard back to the plan.
    function takeKeysBack() { picking.forceActiveFocus() }
    onCatalogueOpenChanged: if (!catalogueOpen) takeKeysBack()
    onLibraryOpenChanged: if (!libraryOpen) takeKeysBack()
    onSettingsOpenChanged: if (!settingsOpen) takeKeysBack()
    onPlanPictureOpenChanged: if (!planPictureOpen) takeKeysBack()

    Loader {
        id: dimensions
        anchors.fill: parent
        active: root.screensUp
        sourceComponent: DimensionEditor {}
    }

    // What can be done to the selection, under the bar on the left.
    Loader {
        id: context
        objectName: "contextPanel"
        anchors { left: parent.left; top: toolBar.bottom; margins: 12 }
        active: root.screensUp
        sourceComponent: ContextPanel {
            dropTarget: picking.item
            onReleased: root.takeKeysBack()
        }
    }

    Loader {
        id: dayTime
        anchors { left: parent.left; bottom: parent.bottom; margins: 12 }
        active: root.screensUp && toolBar.in3D
        source: "DayTimePanel.qml"
    }

    // The 3D-print preview's sets, scale and export, under the bar on the right.
    Loader {
        id: printPreviewLoader
        objectName: "printPreviewLoader"
        anchors { right: parent.right; top: toolBar.bottom; margins: 12 }
        active: root.screensUp && toolBar.inPrint
        source: "PrintPreviewPanel.qml"
    }

    // Why the print preview sent the editor back to the plan.
    Loader {
        id: printNotice
        objectName: "printNoticeLoader"
        anchors { right: parent.right; top: toolBar.bottom; margins: 12 }
        active: root.screensUp && !toolBar.inPrint
                && (printPreview.noInternetConnection || printPreview.unprintableProject)
        source: "PrintNotice.qml"
    }

    // The 3D-print order, under the bar on the left; its payment page takes the room beside it.
    Loader {
        id: printOrderLoader
        objectName: "printOrderLoader"
        anchors { left: parent.left; top: toolBar.bottom; margins: 12 }
        active: root.screensUp && toolBar.inPrint
        source: "PrintOrderPanel.qml"
        onLoaded: item.paymentArea = orderPaymentArea
    }
    Item {
        id: orderPaymentArea
        objectName: "orderPaymentArea"
        anchors {
            left: printOrderLoader.right
            top: toolBar.bottom
            right: parent.right
            bottom: parent.bottom
            margins: 12
        }
    }

    // The online catalogue's download and its result, at the bottom on the right.
    Loader {
        id: onlineCatalogue
        anchors { right: parent.right; bottom: parent.bottom; margins: 12 }
        active: root.screensUp
        sourceComponent: OnlineDatabaseProgress {}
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
        source: "DeveloperPanel.qml"
        Connections {
            target: developer.item
            function onClosed() { root.developerOpen = false }
        }
    }

    Loader {
        id: storeys
        objectName: "storeySwitcher"
        anchors { right: catalogue.active ? catalogue.left : parent.right; bottom: parent.bottom; margins: 12 }
        active: root.screensUp && projectManager.hasCurrentProject
        sourceComponent: StoreySwitcher {}
    }

    Loader {
        id: catalogue
        anchors { right: parent.right; top: toolBar.bottom; bottom: parent.bottom }
        width: Math.min(300, root.width / 3)
        active: root.screensUp && root.catalogueOpen
        source: "CatalogueBrowser.qml"
        onLoaded: item.dropTarget = Qt.binding(function() { return picking.item })
        Connections {
            target: catalogue.item
            function onMaterialRefused() {
                planNotice.show(qsTr("Materials go onto walls, floors and ceilings in the 3D view."))
            }
            function onObjectPicked(record) {
                preview.thumbnailClicked("Object", record)
                previewFrame.title = record.title
                previewFrame.shown = true
            }
        }
    }

    // What the plan says of something dropped on it that it did not take, for a few seconds.
    Rectangle {
        id: planNotice
        objectName: "planNotice"
        property alias text: noticeText.text
        function show(message) {
            text = message
            visible = true
            noticeTimer.restart()
        }
        visible: false
        anchors { top: toolBar.bottom; topMargin: 12; horizontalCenter: parent.horizontalCenter }
        anchors.horizontalCenterOffset: catalogue.active ? -catalogue.width / 2 : 0
        width: noticeText.implicitWidth + 24
        height: noticeText.implicitHeight + 16
        radius: 8
        color: Theme.floatingPanelColor
        border.color: Theme.accentuationColor
        Text {
            id: noticeText
            anchors.centerIn: parent
            font.pixelSize: 13
            color: Theme.dimensionTextColor
        }
        Timer {
            id: noticeTimer
            interval: 5000
            onTriggered: planNotice.visible = false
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
            border.color: Theme.gridDivision1
            radius: 2
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 30
            color: Theme.panelColor
            border.color: Theme.gridDivision1
            Text {
                anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                width: parent.width - 40
                elide: Text.ElideRight
                text: previewFrame.title
                font.pixelSize: 12
                color: Theme.dimensionTextColor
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
        source: "ProjectLibrary.qml"
        onLoaded: root.tellRefusal()
        Connections {
            target: library.item
            function onClosed() { root.libraryOpen = false }
        }
    }
    // A file handed over from outside that was not imported: the library says why.
    property var refusal: null
    function tellRefusal() {
        if (root.refusal === null || library.item === null)
            return
        library.item.tellRefused(root.refusal.name, root.refusal.reason)
        root.refusal = null
    }

    Rectangle {
        anchors.fill: parent
        visible: root.settingsOpen
        color: Theme.dimColor
        MouseArea {
            anchors.fill: parent
            onClicked: settingsLoader.item ? settingsLoader.item.close() : (root.settingsOpen = false)
        }
        Loader {
            id: settingsLoader
            anchors.centerIn: parent
            active: root.settingsOpen && !root.quitting
            source: "SettingsDialog.qml"
            Connections {
                target: settingsLoader.item
                function onClosed() { root.settingsOpen = false }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: root.planPictureOpen
        color: Theme.dimColor
        MouseArea { anchors.fill: parent; onClicked: root.planPictureOpen = false }
        Loader {
            id: planPictureLoader
            anchors.centerIn: parent
            active: root.planPictureOpen && !root.quitting
            source: "PlanPictureDialog.qml"
            Connections {
                target: planPictureLoader.item
                function onClosed() { root.planPictureOpen = false }
            }
        }
    }

    // The screenshots taken, to mail with the plan.
    Loader {
        id: screenshotsPanel
        objectName: "screenshotsPanelLoader"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 16 }
        active: root.screensUp && projectManager.hasCurrentProject && application.screenshots.length > 0
                && !root.libraryOpen
        source: "ScreenshotsPanel.qml"
    }

    // After an unclean end: the crash log may go to support.
    property string crashLog: ""
    Loader {
        id: crashBanner
        objectName: "crashBannerLoader"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 16 }
        z: 3
        active: root.screensUp && root.crashLog !== ""
        source: "CrashBanner.qml"
        onLoaded: item.log = Qt.binding(function() { return root.crashLog })
        Connections {
            target: crashBanner.item
            function onClosed() { root.crashLog = "" }
        }
    }

    // Under the tool bar, whose "3D" button shows the switch under way.
    Item {
        anchors { left: parent.left; right: parent.right; top: toolBar.bottom; bottom: parent.bottom }
        z: 20
        BusyCover {
            id: viewCover
            text: qsTr("Building the 3D view…")
        }
    }

    // The project opened at the start, which may be a big one.
    // The start-up object goes at teardown, before the window.
    BusyCover {
        busy: startup !== null && startup.busy
        text: startup !== null && startup.importing ? qsTr("Importing…") : qsTr("Opening…")
    }

    Connections {
        target: startup
        function onCrashLogFound(log) { root.crashLog = log }
        function onLibraryRequested() { root.libraryOpen = true }
        function onImportRefused(name, reason) {
            root.refusal = { name: name, reason: reason }
            root.libraryOpen = true
            root.tellRefusal()
        }
        // A file handed over shows as it opens.
        function onProjectImported() { root.libraryOpen = false }
    }
    Connections {
        target: application
        // A visit walks with the keys: they go to the view as it starts.
        function onIsInVisitorModeChanged() {
            if (application.isInVisitorMode)
                root.takeKeysBack()
        }
        function onIsAboutToQuitChanged(quitting) {
            if (!quitting)
                return
            root.quitting = true
            application.killApp()
        }
    }
}
