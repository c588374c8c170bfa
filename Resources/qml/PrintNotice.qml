import QtQuick 2.15
import Theme 1.0

// Back in the plan after the print preview gave up: why, until the user has read it.
Rectangle {
    id: notice
    objectName: "printNotice"
    width: 320
    height: column.implicitHeight + 20
    radius: 8
    color: Theme.floatingPanelColor
    border.color: Theme.invalidColor

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
        spacing: 8
        Text {
            objectName: "printNoticeText"
            width: parent.width
            wrapMode: Text.WordWrap
            font.pixelSize: 13
            color: Theme.dimensionTextColor
            text: !printPreview.noInternetConnection
                  ? qsTr("Nothing on this storey can be printed: rooms open to the sky and terrain are not printed.")
                  : printPreview.contentServerConfigured
                    ? qsTr("The printable models could not be fetched: check the connection and try again.")
                    : qsTr("The printable models could not be fetched: no content server is set up in this installation (services.ini).")
        }
        DmButton {
            objectName: "printNoticeOk"
            text: qsTr("OK")
            accent: Theme.accentuationColor
            onClicked: {
                printPreview.noInternetConnection = false
                printPreview.unprintableProject = false
            }
        }
    }
}
