import QtQuick 2.15
import Theme 1.0

// Shown at the first start after the program ended unexpectedly: offers to mail the crash
// log to support.
Rectangle {
    id: banner
    objectName: "crashBanner"
    property string log: ""
    signal closed()

    width: Math.min(640, row.implicitWidth + 32)
    height: 48
    radius: 8
    color: Theme.warningBackgroundColor
    border.color: Theme.warningBorderColor

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 12
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Domovia ended unexpectedly last time. Send the crash report to support?")
            font.pixelSize: 13
            color: Theme.dimensionTextColor
        }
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
