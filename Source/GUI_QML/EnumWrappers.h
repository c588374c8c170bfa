/*
 * Gives QML named integers for tools, browser pages, edition modes, device and input types,
 * advertisements, permissions, unit suffixes and camera states. Every class derives from QObject
 * and carries Q_OBJECT, so that moc can record its enumeration through Q_ENUM and make names and
 * values readable from the meta-object. The classes hold no data and do not refer to one another.
 * A number has a meaning only together with its enumeration: 1 is a selection tool in one and a
 * phone in another.
 */
#pragma once

#include <QObject>

// Holders that only publish an enumeration to QML.

class ToolStateEnumWrapper : public QObject {
    Q_OBJECT
public:
    enum EToolState {
        ToolStateSelectionTool = 1,
        ToolStateTerrainTraceTool = 2,
        ToolStateRoomTraceTool = 3,
        ToolStateWallTraceTool = 4,
        ToolStateWireTraceTool = 5,
        ToolStateCommentTraceTool = 6,
        // Shares the value 4 with ToolStateWallTraceTool, so the number alone does not tell the
        // two apart and one switch cannot have a case for both.
        ToolStatePaintBrushTool3D = 4,
        ToolStatePipetteTool3D = 7,
    };
    Q_ENUM(EToolState)
};

class BrowserStateEnumWrapper : public QObject {
    Q_OBJECT
public:
    enum EBrowserState {
        BrowserStateNone = 0,
        BrowserStateJoineries = 1,
        BrowserStateOpenings = 2,
        BrowserStateFurnitures = 3,
        BrowserStateMaterials = 4,
    };
    Q_ENUM(EBrowserState)
};

class EditionModeStateWrapper : public QObject {
    Q_OBJECT
public:
    enum EEditionModeState {
        lala = 666,
        EditionModeStateEditionMode2D = 0,
        // Values do not follow the order of declaration: the three modes take 0 to 2, the
        // transitions 3 to 6. Keep them explicit when adding or moving an entry.
        EditionModeStateTransition2DTo3D = 3,
        EditionModeStateEditionMode3D = 1,
        EditionModeStateTransition3DTo2D = 4,
        EditionModeStatePrint3D = 2,
        EditionModeStateTransition2DToPrint3D = 5,
        EditionModeStateTransition3DToPrint3D = 6,
    };
    Q_ENUM(EEditionModeState)
};

class DeviceTypeWrapper : public QObject {
    Q_OBJECT
public:
    enum EDeviceType {
        DeviceTypeUndefined = 0,
        DeviceTypePhone = 1,
        DeviceTypeTablet = 2,
        DeviceTypeDesktop = 3,
    };
    Q_ENUM(EDeviceType)
};

class InputTypeWrapper : public QObject {
    Q_OBJECT
public:
    enum EInputType {
        InputTypeUndefined = 0,
        InputTypeTouch = 1,
        InputTypeDesktop = 2,
    };
    Q_ENUM(EInputType)
};

class AdMobIdWrapper : public QObject {
    Q_OBJECT
public:
    enum EAdMobId {
        AdMobIdBannerProject = 1,
        AdMobIdBannerShop = 2,
        AdMobIdInterstitialLaunchingApp = 3,
        AdMobIdInterstitialChangingProject = 4,
        AdMobIdInterstitialSwitch2D3D = 5,
    };
    Q_ENUM(EAdMobId)
};

class PermissionsWrapper : public QObject {
    Q_OBJECT
public:
    enum EPermissions {
        ExternalStorageReadWrite = 0,
        Camera = 1,
        Microphone = 2,
    };
    Q_ENUM(EPermissions)
};

class LocalizerSuffixWrapper : public QObject {
    Q_OBJECT
public:
    enum ELocSuffix {
        ELocSuffixNone = 0,
        ELocSuffixMeter = 1,
        ELocSuffixImperial = 2,
    };
    Q_ENUM(ELocSuffix)
};

class PerspectiveCameraStateWrapper : public QObject {
    Q_OBJECT
public:
    enum EPerspectiveCameraState {
        FreeCamera = 0,
        OrbitalCamera = 1,
        FPSCamera = 2,
        Print3DPreview = 3,
        TransitionToOrbital = 4,
        TransitionToFPS = 5,
        TransitionToFree = 6,
        // The values jump from 6 to 9; 7 and 8 name no state.
        TransitionToPrint3DPreview = 9,
        TransitionPrint3DPreviewToPrint3DPreview = 10,
        TransitionPrint3DPreviewTo2D = 11,
    };
    Q_ENUM(EPerspectiveCameraState)
};
