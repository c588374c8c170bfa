import QtQuick 2.15
import Theme 1.0
import DropboxChooser 1.0
import GalleryManager 1.0

// Projects kept as archives in a cloud account (connect, list, import, export) and the
// photo gallery (log in, publish the screenshots of the open project).
Rectangle {
    id: panel
    objectName: "cloudPanel"
    signal closed()

    width: 600
    height: content.implicitHeight + 40
    radius: 8
    color: Theme.panelColor
    border.color: Theme.gridDivision0

    property bool connected: false
    property bool galleryUser: false
    property string cloudStatus: ""
    property string galleryStatus: ""
    property var archives: []

    function listArchives() {
        var list = []
        var labels = chooser.files, names = chooser.fullNames, images = chooser.images
        for (var i = 0; i < labels.length; ++i)
            list.push({ label: labels[i], fullName: names[i], image: images[i] })
        labels = chooser.filesV2; names = chooser.fullNamesV2; images = chooser.imagesV2
        for (var j = 0; j < labels.length; ++j)
            list.push({ label: labels[j], fullName: names[j], image: images[j] })
        archives = list
    }

    DropboxChooser {
        id: chooser
        onConnectStatusChanged: panel.connected = chooser.isConnected
        onFilesChanged: panel.listArchives()
        onProjectImported: panel.cloudStatus = qsTr("Project imported: %1").arg(name)
        onImportError: panel.cloudStatus = qsTr("The project could not be imported: %1").arg(name)
        onProjectExported: panel.cloudStatus = qsTr("Project exported: %1").arg(name)
        onExportError: panel.cloudStatus = qsTr("The project could not be exported.")
    }

    GalleryManager {
        id: gallery
        onUserRegistered: {
            panel.galleryUser = gallery.isUserRegistered()
            panel.galleryStatus = result ? qsTr("Logged in to the gallery.") : qsTr("The gallery refused this login.")
        }
        onImagesSent: panel.galleryStatus = qsTr("Screenshots published.")
        onRequestTimeout: panel.galleryStatus = qsTr("The gallery did not answer.")
        onRequestError: panel.galleryStatus = qsTr("The gallery could not be reached.")
    }

    Component.onCompleted: {
        panel.galleryUser = gallery.isUserRegistered()
        if (chooser.isAuthorized) {
            panel.connected = true
            chooser.updateFiles()
        }
    }

    component Field: Rectangle {
        property alias text: input.text
        property alias echoMode: input.echoMode
        property string hint: ""
        width: 260
        height: 30
        radius: 4
        border.color: input.activeFocus ? Theme.accentuationColor : Theme.borderColor
        TextInput {
            id: input
            objectName: parent.objectName === "" ? "" : parent.objectName + "Input"
            anchors { fill: parent; margins: 6 }
            font.pixelSize: 13
            clip: true
            selectByMouse: true
        }
        Text {
            anchors { fill: parent; margins: 6 }
            visible: input.text === "" && !input.activeFocus
            text: parent.hint
            font.pixelSize: 13
            color: Theme.placeholderInkColor
        }
    }

    Column {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
        spacing: 10

        Item {
            width: parent.width
            height: 32
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Cloud archives")
                font.pixelSize: 17
                font.bold: true
                color: Theme.inkColor
            }
            DmButton {
                objectName: "closeCloudButton"
                anchors.right: parent.right
                text: qsTr("Close")
                onClicked: panel.closed()
            }
        }

        // Not connected: the authorisation page, then its code (or the address it ends on).
        Column {
            visible: !panel.connected
            spacing: 8
            Text {
                width: 560
                wrapMode: Text.WordWrap
                font.pixelSize: 13
                color: Theme.secondaryInkColor
                text: qsTr("Open the authorisation page, allow access, then paste the code or the address the page ends on.")
            }
            Row {
                spacing: 8
                DmButton {
                    objectName: "cloudAuthorisationButton"
                    text: qsTr("Open the authorisation page")
                    onClicked: Qt.openUrlExternally(chooser.authorizationLink())
                }
                Field {
                    id: codeField
                    objectName: "cloudCodeField"
                    hint: qsTr("Authorisation code")
                }
                DmButton {
                    objectName: "cloudConnectButton"
                    text: qsTr("Connect")
                    checked: true
                    accent: Theme.accentuationColor
                    enabled: codeField.text !== ""
                    onClicked: {
                        var accepted = chooser.requestToken(codeField.text)
                        codeField.text = ""
                        panel.cloudStatus = accepted ? "" : qsTr("The code was refused.")
                        if (accepted)
                            chooser.updateFiles()
                    }
                }
            }
        }

        // Connected: the archives of the account.
        Row {
            visible: panel.connected
            spacing: 8
            DmButton {
                objectName: "cloudRefreshButton"
                text: qsTr("Refresh")
                onClicked: chooser.updateFiles()
            }
            DmButton {
                objectName: "cloudExportButton"
                text: qsTr("Export the current project")
                enabled: projectManager.hasCurrentProject
                onClicked: chooser.exportFile()
            }
            DmButton {
                objectName: "cloudDisconnectButton"
                text: qsTr("Disconnect")
                onClicked: {
                    chooser.resetUser()
                    panel.archives = []
                }
            }
        }
        ListView {
            visible: panel.connected
            width: parent.width
            height: 200
            clip: true
            spacing: 4
            model: panel.archives
            delegate: Rectangle {
                width: ListView.view.width
                height: 56
                radius: 4
                color: Theme.rowColor
                Image {
                    id: thumbnail
                    anchors { left: parent.left; verticalCenter: parent.verticalCenter; leftMargin: 4 }
                    width: 48
                    height: 48
                    fillMode: Image.PreserveAspectFit
                    cache: false
                    source: modelData.image !== "" ? "file://" + chooser.getTempPath() + modelData.image : ""
                }
                Text {
                    anchors { left: thumbnail.right; leftMargin: 8; verticalCenter: parent.verticalCenter }
                    text: modelData.label
                    font.pixelSize: 12
                    color: Theme.inkColor
                }
                DmButton {
                    objectName: "cloudImportButton"
                    anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    text: qsTr("Import")
                    enabled: chooser.isReadable(modelData.fullName)
                    onClicked: chooser.importProject(modelData.fullName)
                }
            }
            Text {
                anchors.centerIn: parent
                visible: panel.archives.length === 0
                text: qsTr("No archive in the account yet.")
                font.pixelSize: 13
                color: Theme.mutedInkColor
            }
        }
        Text {
            text: panel.cloudStatus
            font.pixelSize: 12
            color: Theme.secondaryInkColor
        }

        Rectangle { width: parent.width; height: 1; color: Theme.separatorColor }

        Text {
            text: qsTr("Photo gallery")
            font.pixelSize: 17
            font.bold: true
            color: Theme.inkColor
        }
        Row {
            visible: !panel.galleryUser
            spacing: 8
            Field {
                id: loginField
                objectName: "galleryLoginField"
                width: 180
                hint: qsTr("Login")
            }
            Field {
                id: passwordField
                objectName: "galleryPasswordField"
                width: 180
                hint: qsTr("Password")
                echoMode: TextInput.Password
            }
            DmButton {
                objectName: "galleryLogInButton"
                text: qsTr("Log in")
                checked: true
                accent: Theme.accentuationColor
                enabled: loginField.text !== ""
                onClicked: {
                    gallery.logUser(loginField.text, passwordField.text)
                    passwordField.text = ""
                }
            }
        }
        Row {
            visible: panel.galleryUser
            spacing: 8
            DmButton {
                objectName: "galleryPublishButton"
                text: qsTr("Publish the screenshots")
                enabled: projectManager.hasCurrentProject && application.screenshots.length > 0
                onClicked: gallery.sendImages()
            }
            DmButton {
                objectName: "galleryLogOutButton"
                text: qsTr("Log out")
                onClicked: {
                    gallery.resetUser()
                    panel.galleryUser = false
                }
            }
        }
        Text {
            objectName: "galleryStatusText"
            text: panel.galleryStatus
            font.pixelSize: 12
            color: Theme.secondaryInkColor
        }
    }
}
