import QtQuick 2.15
import Theme 1.0

// The screenshots taken of the open project: how many, and their share to the desktop.
Rectangle {
    id: panel
    objectName: "screenshotsPanel"

    width: row.implicitWidth + 24
    height: 44
    radius: 8
    color: Theme.panelColor
    border.color: Theme.gridDivision1

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Screenshots: %1").arg(application.screenshots.length)
            font.pixelSize: 13
            color: Theme.dimensionTextColor
        }
        DmButton {
            objectName: "shareScreenshotsButton"
            anchors.verticalCenter: parent.verticalCenter
            glyph: "\u21aa"
            text: qsTr("Share them")
            accent: Theme.accentuationColor
            onClicked: sharing.sendScreenshotsAndPlanByMail()
        }
    }
}
