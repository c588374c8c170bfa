import QtQuick 2.15
import QtQuick.Window 2.15
import Theme 1.0

// Shown at the first start after the program ended unexpectedly: offers to mail the crash
// log to support.
Rectangle {
    id: banner
    objectName: "crashBanner"
    property string log: ""
    signal closed()

    // As wide as its words and buttons, within the window: longer words (another language)
    // wrap onto a second line instead of running out of the banner.
    readonly property real room: (Window.window ? Window.window.width : 640) - 32
    width: Math.min(room, message.implicitWidth + buttons.width + row.spacing + 32)
    height: Math.max(48, row.height + 16)
    radius: 8
    color: Theme.warningBackgroundColor
    border.color: Theme.warningBorderColor

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 12
        Text {
            id: message
            objectName: "crashBannerText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, banner.width - 32 - buttons.width - row.spacing)
            wrapMode: Text.WordWrap
            text: qsTr("Domovia ended unexpectedly last time. Send the crash report to support?")
            font.pixelSize: 13
            color: Theme.dimensionTextColor
        }
        Row {
            id: buttons
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            DmButton {
                objectName: "crashBannerMail"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Mail it")
                accent: Theme.accentuationColor
                checked: true
                onClicked: {
                    sharing.sendMailToSupport(false)
                    banner.closed()
                }
            }
            DmButton {
                objectName: "crashBannerDismiss"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Not now")
                accent: Theme.accentuationColor
                onClicked: {
                    crashReport.dismissCrashReport()
                    banner.closed()
                }
            }
        }
    }
}
