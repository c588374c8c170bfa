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
    // Where a copy dragged out of the panel is placed (the plan's input item).
    property Item dropTarget: null
    // The kind of the copy made last, which the copy tile drags: "ObjectCopy" or
    // "ObjectCopyOpening"; empty before the first copy.
    property string copyKind: ""

    ContextualMenuInterface {
        id: menu
        onCopyObjectReadyChanged: panel.copyKind = "ObjectCopy"
        onCopyOpeningReadyChanged: panel.copyKind = "ObjectCopyOpening"
    }

    visible: menu.hasSelection
    width: 260
    height: column.implicitHeight + 20
    radius: 8
    color: Theme.sidePanelColor
    border.color: Theme.gridDivision1

    // Which kind the panel edits, by the fields that apply to it.
    readonly property var fieldKeys: menu.fields.availableKeys
    readonly property bool isComment: fieldKeys.indexOf("commentText") >= 0
    readonly property bool isObject: fieldKeys.indexOf("objectAltitude") >= 0 || menu.isMirroringAvailable
    readonly property bool isRoom: menu.isCeilingVisibleAvailable
    readonly property bool isWall: fieldKeys.indexOf("wallThickness") >= 0 && !isRoom

    // Clicks on the panel stay off the plan below.
    MouseArea { anchors.fill: parent }

    // One edited value of the selection: its label and, by its unit, a typed length, a
    // typed text or a slider. Each write is one edit of the model, which keeps the undo step.
    component FieldRow: Row {
        id: row
        property string key
        property string label
        property string unit
        property real minimum
        property real maximum
        property var value
        signal written(var value)
        objectName: key + "Row"
        spacing: 8
        readonly property bool typed: unit === "length" || unit === "text"
        function shown() {
            return unit === "length" ? localizer.localizeDimensions(row.value, settings.inMeters) : String(row.value)
        }
        Text {
            width: 90
            anchors.verticalCenter: parent.verticalCenter
            text: qsTranslate("ContextPanel", row.label)
            font.pixelSize: 13
            color: Theme.dimensionTextColor
        }
        Rectangle {
            visible: row.typed
            width: 130
            height: 28
            radius: 6
            border.color: input.activeFocus ? Theme.accentuationColor : Theme.gridDivision1
            TextInput {
                id: input
                objectName: row.key + "Input"
                anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
                verticalAlignment: TextInput.AlignVCenter
                font.pixelSize: 13
                clip: true
                selectByMouse: true
                text: row.shown()
                onActiveFocusChanged: if (activeFocus && row.unit === "length") selectAll()
                onAccepted: {
                    if (row.unit === "length") {
                        var metres = localizer.evaluateDimensions(text, settings.inMeters)
                        if (!isNaN(metres) && metres > 0)
                            row.written(metres)
                    } else {
                        row.written(text)
                    }
                    // Back to the model's value, clamped as it stored it.
                    text = Qt.binding(row.shown)
                    panel.released()
                }
                Keys.onEscapePressed: {
                    text = Qt.binding(row.shown)
                    panel.released()
                }
            }
        }
        // One drag, one undo step.
        Slider {
            objectName: row.key + "Slider"
            visible: row.unit === "fraction"
            width: 130
            from: row.minimum
            to: row.maximum
            value: row.unit === "fraction" ? row.value : 0
            onMoved: row.written(value)
        }
        Row {
            visible: row.unit === "colour"
            spacing: 4
            Repeater {
                model: row.unit === "colour" ? Theme.commentColors : []
                Rectangle {
                    readonly property bool chosen: Qt.colorEqual(modelData, row.value)
                    objectName: row.key + "Swatch" + index
                    width: 22
                    height: 22
                    radius: 11
                    color: modelData
                    border.width: chosen ? 3 : 1
                    border.color: chosen ? Theme.accentuationColor : Theme.gridDivision1
                    MouseArea { anchors.fill: parent; onClicked: row.written(parent.color) }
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

        Repeater {
            model: menu.fields
            FieldRow {
                visible: model.available
                key: model.key
                label: model.label
                unit: model.unit
                minimum: model.minimum
                maximum: model.maximum
                value: model.value
                onWritten: model.value = value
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

        // The copy made last, dragged onto the plan to place it there as one step.
        Rectangle {
            id: copyTile
            objectName: "contextCopyTile"
            visible: panel.copyKind !== "" && panel.dropTarget !== null
            width: parent.width
            height: 30
            radius: 6
            color: copyArea.pressed ? Theme.hoverColor : Theme.tileColor
            border.color: Theme.gridDivision1
            Text {
                anchors.centerIn: parent
                text: qsTr("Drag the copy onto the plan")
                font.pixelSize: 12
                color: Theme.dimensionTextColor
            }
            MouseArea {
                id: copyArea
                anchors.fill: parent
                preventStealing: true
                property bool over: false
                property point last
                onPositionChanged: {
                    if (!pressed || !panel.dropTarget)
                        return
                    var p = mapToItem(panel.dropTarget, mouse.x, mouse.y)
                    var inside = p.x >= 0 && p.y >= 0 && p.x < panel.dropTarget.width && p.y < panel.dropTarget.height
                                 && !panel.contains(mapToItem(panel, mouse.x, mouse.y))
                    if (inside)
                        last = Qt.point(p.x, p.y)
                    if (inside && !over)
                        panel.dropTarget.enterDrag(panel.copyKind, null, p.x, p.y)
                    else if (inside)
                        panel.dropTarget.moveDrag(panel.copyKind, null, p.x, p.y)
                    else if (over)
                        panel.dropTarget.exitDrag(panel.copyKind, null, p.x, p.y)
                    over = inside
                }
                onReleased: {
                    if (over && panel.dropTarget) {
                        var p = mapToItem(panel.dropTarget, mouse.x, mouse.y)
                        panel.dropTarget.dropDrag(panel.copyKind, null, p.x, p.y)
                        panel.released()
                    }
                    over = false
                }
                // The press taken away (the handle hidden, the window left): the copy leaves.
                onCanceled: {
                    if (over && panel.dropTarget)
                        panel.dropTarget.exitDrag(panel.copyKind, null, last.x, last.y)
                    over = false
                }
            }
        }
    }
}
