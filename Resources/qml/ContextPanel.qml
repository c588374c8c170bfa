import QtQuick 2.15
import Theme 1.0
import QtQuick.Controls 2.15
import ContextualMenuInterface 1.0

// What can be done to the selection, by its kind: a wall's thickness and height, a room's
// name and ceiling, an object's altitude and size, a comment's text; then what every kind
// shares (mirror, visibility, copy, delete). Each typed value is one undo step.
Rectangle {
    id: panel
    objectName: "contextPlate"
    // The user is done with the panel: the plan takes the keys back.
    signal released()

    ContextualMenuInterface { id: menu }

    visible: menu.hasSelection
    width: 260
    height: column.implicitHeight + 20
    radius: 8
    color: Theme.sidePanelColor
    border.color: Theme.gridDivision1

    readonly property bool isComment: menu.isChangingCommentTextAvailable
    readonly property bool isObject: menu.isChangingObjectAltitudeAvailable || menu.isMirroringAvailable
    readonly property bool isRoom: menu.isRenameAvailable || menu.isCeilingVisibleAvailable
    readonly property bool isWall: menu.isChangingWallThicknessAvailable && !isRoom

    // A value typed in the panel, set inside one modification so that it undoes at once.
    function commit(begin, set, end) {
        begin()
        set()
        end()
        panel.released()
    }

    // Clicks on the panel stay off the plan below.
    MouseArea { anchors.fill: parent }

    // One typed length: its label, the selection's value in the user's units, and what
    // setting a new one does.
    component LengthRow: Row {
        id: row
        property string label
        property real value
        signal typed(real metres)
        spacing: 8
        Text {
            width: 90
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            font.pixelSize: 13
            color: Theme.dimensionTextColor
        }
        Rectangle {
            width: 130
            height: 28
            radius: 6
            border.color: input.activeFocus ? Theme.accentuationColor : Theme.gridDivision1
            TextInput {
                id: input
                objectName: row.objectName + "Input"
                anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
                verticalAlignment: TextInput.AlignVCenter
                font.pixelSize: 13
                clip: true
                selectByMouse: true
                text: localizer.localizeDimensions(row.value, settings.inMeters)
                onActiveFocusChanged: if (activeFocus) selectAll()
                onAccepted: {
                    var metres = localizer.evaluateDimensions(text, settings.inMeters)
                    if (!isNaN(metres) && metres > 0)
                        row.typed(metres)
                    // Back to the model's value, clamped as it stored it.
                    text = Qt.binding(function () { return localizer.localizeDimensions(row.value, settings.inMeters) })
                }
                Keys.onEscapePressed: {
                    text = Qt.binding(function () { return localizer.localizeDimensions(row.value, settings.inMeters) })
                    panel.released()
                }
            }
        }
    }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
        spacing: 6

        Text {
            objectName: "contextTitle"
            text: panel.isComment ? qsTr("Comment")
                : panel.isObject ? qsTr("Object")
                : panel.isRoom ? qsTr("Room")
                : panel.isWall ? qsTr("Wall")
                : qsTr("Selection")
            font.pixelSize: 15
            font.bold: true
            color: Theme.dimensionTextColor
        }

        LengthRow {
            objectName: "wallThicknessRow"
            visible: menu.isChangingWallThicknessAvailable
            label: qsTr("Thickness")
            value: menu.wallThickness
            onTyped: panel.commit(menu.beginWallThicknessModification,
                                  function () { menu.wallThickness = metres },
                                  menu.endWallThicknessModification)
        }
        LengthRow {
            objectName: "wallHeightRow"
            visible: menu.isChangingWallHeightAvailable
            label: qsTr("Height")
            value: menu.wallHeight
            onTyped: panel.commit(menu.beginWallHeightModification,
                                  function () { menu.wallHeight = metres },
                                  menu.endWallHeightModification)
        }
        LengthRow {
            objectName: "objectAltitudeRow"
            visible: menu.isChangingObjectAltitudeAvailable
            label: qsTr("Altitude")
            value: menu.objectAltitude
            onTyped: panel.commit(menu.beginObjectAltitudeModification,
                                  function () { menu.objectAltitude = metres },
                                  menu.endObjectAltitudeModification)
        }

        Row {
            visible: menu.isRenameAvailable || menu.isChangingCommentTextAvailable
            spacing: 8
            Text {
                width: 90
                anchors.verticalCenter: parent.verticalCenter
                text: panel.isComment ? qsTr("Text") : qsTr("Name")
                font.pixelSize: 13
                color: Theme.dimensionTextColor
            }
            Rectangle {
                width: 130
                height: 28
                radius: 6
                border.color: nameInput.activeFocus ? Theme.accentuationColor : Theme.gridDivision1
                TextInput {
                    id: nameInput
                    objectName: "contextNameInput"
                    anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
                    verticalAlignment: TextInput.AlignVCenter
                    font.pixelSize: 13
                    clip: true
                    selectByMouse: true
                    text: panel.isComment ? menu.commentText : menu.name
                    onAccepted: {
                        var typed = text
                        if (panel.isComment)
                            panel.commit(menu.beginCommentTextModification, function () { menu.commentText = typed },
                                         menu.endCommentTextModification)
                        else
                            panel.commit(menu.beginNameModification, function () { menu.name = typed },
                                         menu.endNameModification)
                        text = Qt.binding(function () { return panel.isComment ? menu.commentText : menu.name })
                    }
                }
            }
        }

        Row {
            visible: menu.isChangingOpacityAvailable
            spacing: 8
            Text {
                width: 90
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Opacity")
                font.pixelSize: 13
                color: Theme.dimensionTextColor
            }
            // One drag, one undo step.
            Slider {
                width: 130
                from: 0
                to: 1
                value: menu.opacity
                onPressedChanged: pressed ? menu.beginOpacityModification() : menu.endOpacityModification()
                onMoved: menu.opacity = value
            }
        }

        Flow {
            width: parent.width
            spacing: 6
            DmButton {
                objectName: "contextSplit"
                visible: menu.isAddControlPointAvailable
                enabled: menu.isAddControlPointEnabled
                text: qsTr("Split")
                accent: Theme.accentuationColor
                onClicked: menu.addControlPoint()
            }
            DmButton {
                objectName: "contextCeiling"
                visible: menu.isCeilingVisibleAvailable
                text: qsTr("Ceiling")
                accent: Theme.accentuationColor
                checked: menu.isCeilingVisible
                onClicked: menu.switchCeilingVisible()
            }
            DmButton {
                objectName: "contextVisible"
                visible: menu.isVisibleAvailable
                text: qsTr("Visible")
                accent: Theme.accentuationColor
                checked: menu.isVisible
                onClicked: menu.switchVisible()
            }
            DmButton {
                objectName: "contextMirror"
                visible: menu.isMirroringAvailable
                text: qsTr("Mirror")
                accent: Theme.accentuationColor
                checked: menu.isMirrored
                onClicked: menu.switchMirror()
            }
            DmButton {
                objectName: "contextDimensions"
                visible: menu.isScalingAvailable
                text: qsTr("Dimensions")
                accent: Theme.accentuationColor
                checked: menu.isScaling
                onClicked: menu.isScaling = !menu.isScaling
            }
            DmButton {
                objectName: "contextResetDimensions"
                visible: menu.isResetDimensionsAvailable
                text: qsTr("Reset dimensions")
                accent: Theme.accentuationColor
                onClicked: menu.resetDimensions()
            }
            DmButton {
                objectName: "contextResetMaterials"
                visible: menu.isResetMaterialsAvailable
                text: qsTr("Reset materials")
                accent: Theme.accentuationColor
                onClicked: menu.resetMaterials()
            }
            DmButton {
                objectName: "contextCopy"
                visible: menu.isCopyObjectAvailable
                text: qsTr("Copy")
                accent: Theme.accentuationColor
                onClicked: menu.copyObject()
            }
            DmButton {
                objectName: "contextDelete"
                text: qsTr("Delete")
                accent: Theme.accentuationColor
                ink: Theme.invalidColor
                onClicked: {
                    menu.deleteSelection()
                    panel.released()
                }
            }
        }
    }
}
