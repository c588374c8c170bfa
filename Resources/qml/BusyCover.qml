import QtQuick 2.15
import Theme 1.0
import QtQuick.Controls 2.15

// Covers its parent while a long piece of work runs on the interface's thread: a turning
// wheel and what is being done. The work starts only once the cover has had time to be
// drawn, since nothing is drawn while it runs.
Rectangle {
    id: cover
    objectName: "busyCover"
    property string text: ""
    property bool busy: false
    property var work: null

    anchors.fill: parent
    z: 20
    visible: busy
    color: Theme.veilColor

    // Nothing under the cover takes clicks meanwhile.
    MouseArea { anchors.fill: parent; hoverEnabled: true; preventStealing: true }

    Rectangle {
        anchors.centerIn: parent
        width: line.implicitWidth + 40
        height: 64
        radius: 10
        color: Theme.panelColor
        border.color: Theme.gridDivision1
        Row {
            id: line
            anchors.centerIn: parent
            spacing: 12
            // Made only while busy: a stopped indicator fades out over frames drawn back to back.
            Loader {
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                active: cover.busy
                sourceComponent: BusyIndicator { running: true }
            }
            Text {
                objectName: "busyText"
                anchors.verticalCenter: parent.verticalCenter
                text: cover.text
                font.pixelSize: 15
                color: Theme.inkColor
            }
        }
    }

    // Runs work() under the cover with the text; nothing while other work runs.
    function run(text, work) {
        if (cover.busy)
            return
        cover.text = text
        cover.work = work
        cover.busy = true
        starter.start()
    }

    Timer {
        id: starter
        // A few frames: the cover is on screen before the thread is taken.
        interval: 60
        onTriggered: {
            var work = cover.work
            cover.work = null
            try {
                work()
            } finally {
                cover.busy = false
            }
        }
    }
}
