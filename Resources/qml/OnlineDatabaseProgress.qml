import QtQuick 2.15
import Theme 1.0

// The online catalogue's state for the user: the progress of a download, a failed update,
// and new items waiting to be installed. Shows nothing while the catalogue is not online.
Rectangle {
    id: panel
    objectName: "onlineDatabasePanel"
    readonly property QtObject online: typeof onlineDatabase !== "undefined" ? onlineDatabase : null
    readonly property bool downloading: online !== null && online.mustDownloadAssets
                                        && online.downloadProgression < 1.0 && online.connectionOK
    readonly property bool failed: online !== null && !online.connectionOK
    readonly property bool ready: online !== null && online.newDBAvailable

    function install() {
        online.finishDownloadingAssets()
        online.newDBAvailable = false
    }

    visible: online !== null && online.isAvailable() && (downloading || failed || ready)
    width: 280
    height: column.implicitHeight + 20
    radius: 8
    color: Theme.floatingPanelColor
    border.color: Theme.gridDivision1

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
        spacing: 6

        Text {
            objectName: "onlineStateText"
            width: parent.width
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: panel.failed ? Theme.invalidColor : Theme.dimensionTextColor
            text: panel.failed ? qsTr("The online catalogue could not be updated.")
                : panel.ready ? qsTr("New catalogue items are ready.")
                : qsTr("Updating the catalogue") + " " + Math.floor(panel.online.downloadProgression * 100) + " %"
        }

        Rectangle {
            visible: panel.downloading
            width: parent.width
            height: 6
            radius: 3
            color: Theme.gridDivision0
            Rectangle {
                objectName: "onlineProgressBar"
                width: parent.width * (panel.online ? panel.online.downloadProgression : 0)
                height: parent.height
                radius: 3
                color: Theme.accentuationColor
            }
        }

        Row {
            spacing: 8
            DmButton {
                visible: panel.ready
                text: qsTr("Install")
                accent: Theme.accentuationColor
                onClicked: panel.install()
            }
            DmButton {
                visible: panel.failed
                text: qsTr("Retry")
                accent: Theme.accentuationColor
                onClicked: panel.online.downloadHashFile()
            }
        }
    }
}
