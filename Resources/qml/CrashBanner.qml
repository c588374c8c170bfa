import QtQuick 2.15

// Shown at the first start after the program ended unexpectedly: offers to mail the crash
// log to support.
Rectangle {
    id: banner
    objectName: "crashBanner"
    property QtObject skin
    property string log: ""
    signal closed()

    width: Math.min(640, row.implicitWidth + 32)
    height: 48
    radius: 8
    color: "#fff7e6"
    border.color: "#f0c36d"

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 12
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Domovia ended unexpectedly last time. Send the crash report to support?")
            font.pixelSize: 13
            color: banner.skin.dimensionTextColor
        }
        DmButton {
            objectName: "crashBannerMail"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Mail it")
            accent: banner.skin.accentuationColor
            checked: true
            onClicked: {
                application.sendMailToSupport(false)
                banner.closed()
            }
        }
        DmButton {
            objectName: "crashBannerDismiss"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Not now")
            accent: banner.skin.accentuationColor
            onClicked: {
                application.dismissCrashReport()
                banner.closed()
            }
        }
    }
}
