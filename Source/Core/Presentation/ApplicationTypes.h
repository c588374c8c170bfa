#pragma once

// Enumerations the editor core exposes to its listeners, tools and the interface.

namespace core {

// The edition mode: three stable modes and the animated transitions between them. The camera
// manager leaves a transition for its stable mode when the camera transition ends.
enum EEditionModeState : int {
    EditionModeStateEditionMode2D = 0,
    EditionModeStateEditionMode3D = 1,
    EditionModeStatePrint3D = 2,
    EditionModeStateTransition2DTo3D = 3,
    EditionModeStateTransition3DTo2D = 4,
    EditionModeStateTransition2DToPrint3D = 5,
    EditionModeStateTransition3DToPrint3D = 6,
    EditionModeStateTransitionPrint3DTo2D = 7
};

inline bool isStableEditionMode(EEditionModeState mode)
{
    return mode == EditionModeStateEditionMode2D || mode == EditionModeStateEditionMode3D ||
           mode == EditionModeStatePrint3D;
}

// The application state as the window system reports it.
enum EApplicationDeviceState : int {
    ApplicationDeviceStateUnknown = -1, // none reported yet
    ApplicationDeviceStateSuspended = 0,
    ApplicationDeviceStateHidden = 1,
    ApplicationDeviceStateInactive = 2,
    ApplicationDeviceStateActive = 3
};

// Tool and browser states of the tool manager, as the application selects them.
enum EToolState : int {
    ToolStateNone = 0,
    ToolStateSelection = 1,
    ToolStateTerrainTrace = 2,
    ToolStateRoomTrace = 3,
    ToolStateWallTrace = 4,
    ToolStateWireTrace = 5,
    ToolStateCommentTrace = 6,
    ToolStatePipette = 7
};

enum EBrowserState : int {
    BrowserStateNone = 0,
    BrowserStateJoineries = 1,
    BrowserStateOpenings = 2,
    BrowserStateFurnitures = 3,
    BrowserStateMaterials = 4
};

// Perspective camera states the edition modes switch between.
enum EPerspectiveCameraState : int {
    PerspectiveCameraStateOrbital = 1,
    PerspectiveCameraStatePrint3DPreview = 3
};

} // namespace core
