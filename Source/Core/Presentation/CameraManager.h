#pragma once

#include <QEasingCurve>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Core/Presentation/ApplicationTypes.h"
#include "Core/Presentation/CameraManagerClock.h"
#include "Core/Presentation/ListenerList.h"
#include "Core/Presentation/Settings.h"
#include "Engine3D/Frustum.h"
#include "Engine3D/GUI/GUIEvent.h"
#include "Engine3D/GUI/GUIGestureRecognizer.h"
#include "Engine3D/Scene/Viewport.h"
#include "Math/Transform3.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace engine3D {
class Camera;
class SceneNode;
} // namespace engine3D

namespace proto {
namespace core {
class CameraManager;
} // namespace core
} // namespace proto

namespace core {

class CameraManager;
class EditorContext;

// Stored as plain integers in the scene file.
enum CameraState { // NOLINT(readability-identifier-naming): stored and shown to QML by this name
    CameraState2D = 0,
    CameraState3D = 1,
    CameraStateRetarget2D = 2,
    CameraState3DTo2D = 3,
    CameraState2DTo3D = 4
};

enum PerspectiveCameraState { // NOLINT(readability-identifier-naming): the QML type's name
    FreeCamera = 0,
    OrbitalCamera = 1,
    FPSCamera = 2,
    Print3DPreview = 3,
    TransitionToOrbital = 4,
    TransitionToFPS = 5,
    TransitionToFree = 6,
    TransitionOrbitRetarget = 7,
    TransitionFPSMoveToPoint = 8,
    TransitionToPrint3DPreview = 9,
    TransitionPrint3DPreviewToPrint3DPreview = 10,
    TransitionPrint3DPreviewTo2D = 11
};

class CameraManagerListener {
public:
    // The orthographic projection changed; the value is always 1.
    virtual void onOrthoZoomChanged(float) {}
    virtual void onCameraMoved(const math::Transform3<float>&) {}
    virtual void onTransitingChanged(CameraManager*, bool) {}
    virtual void onPerspectiveCameraStateChanged(CameraManager*, PerspectiveCameraState) {}

protected:
    ~CameraManagerListener() = default;
};

// What the camera asks of the scene that owns it: the part under a pixel (double tap, end of
// border scrolling), the switch of the print preview's presentation and where a first-person
// visit starts.
class CameraSceneServices {
public:
    // True when a scene part was hit; `hit` then holds the world point.
    virtual bool pickSubEntityAt(int /*x*/, int /*y*/, math::Vector3<float>& /*hit*/) { return false; }
    // Where a viewer stands in a room of the house and which yaw faces into it, for a visit
    // that the orbit around `near`, turned by `yaw`, starts; false when the house has no room.
    virtual bool visitStart(const math::Vector3<float>& /*near*/, float /*yaw*/, math::Vector3<float>& /*at*/,
                            float& /*facing*/)
    {
        return false;
    }
    // The height of the floor a visit walks on: that of the storey edited.
    virtual float visitFloorHeight() const { return 0.0f; }
    virtual void enterPrint3DPreviewScene() {}
    virtual void leavePrint3DPreviewScene() {}

protected:
    ~CameraSceneServices() = default;
};

// The one camera of the main view: its 2D and 3D projections, per-mode parameters with their
// limits, the input that moves it and the animated changes between modes.
class CameraManager : public engine3D::ViewportListener, public SettingsListener {
public:
    static constexpr float kMinOrthoZoom = 5.0f;
    static constexpr float kMaxOrthoZoom = 100.0f;
    static constexpr float kPitchLimit = 1.5207964f;
    // The orbit looks down 30 degrees at least.
    static constexpr float kOrbitPitchTop = -0.5235988f;
    // The orbit a project's camera starts with: from a corner, as flat as the orbit goes, so
    // that the horizon stands at the top of the view at the default field of view.
    static constexpr float kFramingYaw = -0.7853982f;
    static constexpr float kFramingPitch = kOrbitPitchTop;
    static constexpr float kMinDistance = 2.0f;
    static constexpr float kMaxOrbitDistance = 25.0f;
    static constexpr float kTargetLimit = 50.0f;
    static constexpr float kEyeHeight = 1.7f;
    static constexpr float kPlanEyeHeight = 100.0f;
    static constexpr std::uint32_t kDrawMask = 0x45F03u;

    explicit CameraManager(EditorContext& context);
    ~CameraManager() override;
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    // Null outside the lifetime of the one manager.
    static CameraManager* instance();

    // --- states, projections and persistence ---
    CameraState getCameraState() const { return m_cameraState.get(); }
    PerspectiveCameraState getPerspectiveCameraState() const { return m_perspectiveCameraState.get(); }
    int getLastStablePerspectiveState() const { return m_lastStablePerspectiveState; }
    engine3D::Camera* getCamera() const { return m_camera.get(); }
    engine3D::SceneNode* getCameraNode() const { return m_cameraNode.get(); }
    math::Vector3<float> getCameraPosition() const;
    const math::Vector3<float>& getOrbitTarget() const { return m_orbitTarget; }
    float getOrthoZoom() const { return m_orthoZoom.get(); }
    float getOrthoViewHeight() const;
    float getOrthoViewWidth() const;
    float getOrthoViewExtent() const;
    bool isTransiting() const;
    EEditionModeState getEditionModeState() const { return m_editionModeState.get(); }

    float getYaw() const { return m_yaw; }
    float getPrint3DPreviewYaw() const { return m_previewYaw; }
    float getOrbitPitch() const { return m_orbitPitch; }
    float getPrint3DPreviewPitch() const { return m_previewPitch; }
    float getOrbitDistance() const { return m_orbitDistance; }
    float getPrint3DPreviewDistance() const { return m_previewDistance; }
    // Idle time in ms after which the print preview starts turning by itself.
    void setPrint3DPreviewIdleDelay(std::int64_t ms) { m_previewIdleDelay = ms; }
    std::int64_t getPrint3DPreviewIdleDelay() const { return m_previewIdleDelay; }
    float getMaxPrint3DPreviewDistance() const { return m_maxPreviewDistance; }
    float getFPSPitch() const { return m_fpsPitch; }
    const engine3D::Frustum& getPerspectiveProjection() const { return m_perspectiveProjection; }
    const engine3D::Frustum& getOrthoProjection() const { return m_orthoProjection; }
    const math::Transform3<float>& getPlanTransform() const { return m_planTransform; }
    const math::Transform3<float>& getStateTransform(int state) const { return m_stateTransforms[state & 3]; }

    void setOrthoZoom(float zoom);
    void setYaw(float yaw);
    void setPrint3DPreviewYaw(float yaw);
    void setOrbitPitch(float pitch);
    void setPrint3DPreviewPitch(float pitch);
    void setFPSPitch(float pitch);
    void setOrbitDistance(float distance);
    void setPrint3DPreviewDistance(float distance);
    void setMaxPrint3DPreviewDistance(float distance);
    void setOrbitTarget(const math::Vector3<float>& target);
    void setCameraState(CameraState state) { m_cameraState.set(state); }
    void setPerspectiveCameraState(PerspectiveCameraState state);
    void setPerspectiveCameraState(int state);
    void setCameraTransform(const math::Transform3<float>& transform);

    void addListener(CameraManagerListener* listener);
    void removeListener(CameraManagerListener* listener);

    // The orbit that shows the whole box (scene frame) centred at the framing yaw and pitch:
    // the nearest distance that keeps every corner well inside the view, within the orbit's
    // limits; the next first-person visit starts at `indoor` (its height aside). Nothing for
    // an empty box.
    void frame(const math::AABB3<float>& box, const math::Vector3<float>& indoor);
    // The framed visit's start becomes the target, once.
    void takeFirstPersonStart();
    // A first-person walk starts where the scene says a visitor stands, level, facing into the
    // room; without an answer at the framed start, else at the target.
    void placeVisitor();

    void saveToProto(proto::core::CameraManager* message) const;
    void loadFromProto(const proto::core::CameraManager& message);

    // World length covered by one pixel of the main view at this depth (x, y, x).
    math::Vector3<float> projectLength(float depth) const;
    // Scale that keeps an item drawn at `point` about the same size on screen; base 1 holds
    // it exactly, a base below 1 lets it shrink a little with distance.
    float computeScreenScaleFactor(const math::Vector3<float>& point, float dampingBase) const;

    // Reduces an angle to (-2 pi, 2 pi), keeping its sign.
    static float wrapAngle(float angle);

    // --- control ---
    void onWheel(const engine3D::GUIWheelEvent& event) { onWheel(event.delta); }
    void onWheel(int delta);
    void onRotateGesture(const engine3D::GUIGestureRotateEvent& event) { onRotateGesture(event.angle); }
    void onRotateGesture(int angle);
    void beginDrag(const math::Vector2<int>& position);
    // A drag that no tool took.
    void updateDrag(const engine3D::GUIGestureState& gesture);
    void endDrag(const math::Vector2<int>& position);
    void beginPinch();
    // `scale` since the pinch began; `centre` in view pixels.
    void updatePinch(const math::Vector2<int>& centre, float scale);
    void updatePinch(const engine3D::GUIGestureState& pinch);
    void endPinch();
    // The double tap.
    void moveToPoint(const engine3D::GUIGestureState& tap);
    void moveToPoint(const math::Vector2<int>& pixel);
    void updateBorderScrolling(const math::Vector2<int>& pixel, bool inverted, bool force);
    void stopBorderScrolling(const math::Vector2<int>& pixel, bool dropped);
    void setBorderScrollSuppressed(bool suppressed) { m_borderScrollSuppressed = suppressed; }
    bool isBorderScrollSuppressed() const { return m_borderScrollSuppressed; }
    // Widths in device pixels: left, right, top, bottom.
    void setBorderZone(int side, float width);
    float getBorderZone(int side) const;
    const math::Vector3<float>& getBorderScrollTotal() const { return m_borderScrollTotal; }
    const math::Vector2<int>& getBorderScrollStep() const { return m_borderScrollStep; }
    // Toolkit key codes; true when the camera consumed the key.
    bool onKeyPress(int key, int modifiers);
    bool onKeyRelease(int key, int modifiers);
    // The same, marking the event accepted when consumed.
    void onKeyPress(engine3D::GUIKeyEvent& event) { event.accepted = onKeyPress(event.key, event.modifiers) || event.accepted; }
    void onKeyRelease(engine3D::GUIKeyEvent& event)
    {
        event.accepted = onKeyRelease(event.key, event.modifiers) || event.accepted;
    }
    void setKeyboardMove(const math::Vector3<float>& move);
    const math::Vector3<float>& getKeyboardMove() const { return m_keyboardMove; }
    void onLeftStickPressed();
    void onLeftStickMoved(float x, float y);
    void onLeftStickReleased();
    void onRightStickPressed();
    void onRightStickMoved(float x, float y);
    void onRightStickReleased();
    bool isInteracting() const { return m_interacting.get(); }
    void enterPrint3DPreview();

    // --- motion ---
    // Hides the application listener's update(mode, dt), which the manager does not use.
    void update(float dt);
    void buildStateTransform(int state);

    // Written directly by the print exporter with the preview's distances and target.
    float previewPanRadius = 20.0f;
    math::Vector3<float> previewCentre{0.0f, 0.0f, 0.0f};

    // --- viewport ---
    void onViewportPositionChanged(int x, int y) override;
    void onViewportSizeChanged(int width, int height) override;
    void onViewportCameraChanged(engine3D::Camera* camera) override;
    int getViewWidth() const { return m_viewWidth; }
    int getViewHeight() const { return m_viewHeight; }

    // --- collaborators ---
    // Null restores the steady clock; running stopwatches start again on the new one.
    void setClock(const engine3D::GUIClock* clock);
    void setSceneServices(CameraSceneServices* services) { m_scene = services; }
    // The field of view in degrees, as the settings give it.
    void setFieldOfViewDegrees(float degrees);
    void onFovChanged(Settings* settings, float degrees) override;

    void emptySlot() {}

private:
    EEditionModeState editionModeStateBinding();
    void onEditionModeStateChanged();
    void onCameraStateChanged();
    void onPerspectiveCameraStateChanged();

    // False for a gesture position the recognizer has not filled yet.
    static bool isSet(const math::Vector2<int>& pixel);
    std::int64_t now() const { return static_cast<std::int64_t>(m_clock->milliseconds()); }
    float transitionProgress() const;
    void rebuildOrthoProjection();
    bool groundPointUnder(const math::Vector2<int>& pixel, math::Vector3<float>& out) const;
    bool pickAt(const math::Vector2<int>& pixel, math::Vector3<float>& hit) const;
    math::Vector3<float> planEyePoint() const;
    math::Vector3<float> eyeLevelTarget() const;
    // The viewer's eye on a visit: the target at eye height over the floor of the storey edited.
    math::Vector3<float> visitorEye() const;
    math::Vector3<float> clampTarget(math::Vector3<float> target) const;
    void storeYaw(float& slot, float value);
    void storePitch(float& slot, float value);
    void moveTowards(const math::Transform3<float>& from, const math::Transform3<float>& to);
    void updatePlan(const math::Vector3<float>& move, float step);
    void updateOrbit(const math::Vector3<float>& move, float step, float lookStep);
    void updateFirstPerson(const math::Vector3<float>& move, float step, float lookStep);
    void updatePreview(const math::Vector3<float>& move, float step, float lookStep, float dt);
    void updatePerspectiveTransition(float t);
    void updateCameraTransition(float t);
    void endFirstPersonMove();
    void notifyTransitingChanged();
    void notifyPerspectiveState();
    void clearSelectionForState(bool closeBrowser);
    void leavePrint3DPreviewScene();
    void enterPrint3DPreviewScene();
    void setApplicationEditionMode(EEditionModeState mode);
    bool* heldFlag(int direction);
    void startCameraTransition(float duration);

    // The application's side; kept in one place.
    bool isCameraUnlocked() const;
    static double pixelDensity();
    void requestRedraw() const;
    void notifyUpdateRequested() const;
    void hideCotation() const;

    EditorContext& m_context;
    // The settings it listens to, from the context when it is made: they outlive the scene
    // that owns the camera.
    Settings* const m_settings;
    utilities::Property<EEditionModeState, CameraManager, &CameraManager::editionModeStateBinding,
                        &CameraManager::onEditionModeStateChanged>
        m_editionModeState;
    utilities::BasicProperty<CameraState, CameraManager, &CameraManager::onCameraStateChanged> m_cameraState;
    int m_lastStablePerspectiveState = OrbitalCamera;
    utilities::BasicProperty<PerspectiveCameraState, CameraManager, &CameraManager::onPerspectiveCameraStateChanged>
        m_perspectiveCameraState;
    float m_transitionDuration = 0.0f;
    engine3D::Frustum m_perspectiveProjection;
    engine3D::Frustum m_orthoProjection;
    math::Transform3<float> m_planTransform;
    math::Transform3<float> m_stateTransforms[4];
    float m_cameraTransitionDurations[3] = {1.0f, 1.0f, 1.0f};
    std::unique_ptr<engine3D::SceneNode> m_cameraNode;
    std::unique_ptr<engine3D::Camera> m_ownedCamera;
    utilities::BasicProperty<engine3D::Camera*, CameraManager, &CameraManager::emptySlot> m_camera;
    utilities::BasicProperty<float, CameraManager, &CameraManager::emptySlot> m_orthoZoom;
    float m_yaw = -0.7853982f;
    float m_previewYaw = -0.7853982f;
    float m_orbitPitch = -0.5235988f;
    float m_previewPitch = -0.5235988f;
    float m_orbitDistance = 20.0f;
    float m_previewDistance = 20.0f;
    float m_maxPreviewDistance = 40.0f;
    float m_fpsPitch = 0.0f;
    math::Vector3<float> m_orbitTarget{0.0f, 0.0f, 0.0f};
    // Where the first-person visit after a framing starts, until it has.
    std::optional<math::Vector3<float>> m_firstPersonStart;

    // Control.
    math::Vector2<float> m_orbitLookSpeed{0.5f, 0.5f};
    math::Vector2<float> m_fpsLookSpeed{0.6283185f, 0.6283185f};
    math::Vector2<float> m_stickLook;
    CameraStopwatch m_lookClock;
    math::Vector3<float> m_keyboardMove;
    CameraStopwatch m_moveClock;
    math::Vector3<float> m_planPanSpeed{1.25f, 1.25f, 1.25f};
    math::Vector3<float> m_moveSpeed{2.5f, 2.5f, 2.5f};
    bool m_leftHeld = false;
    bool m_rightHeld = false;
    bool m_forwardHeld = false;
    bool m_backwardHeld = false;
    bool m_ctrlInvolved = false;
    utilities::BasicProperty<bool, CameraManager, &CameraManager::emptySlot> m_interacting;
    float m_pinchStartDistance = 0.0f;
    float m_pinchStartZoom = 0.0f;
    math::Vector2<int> m_borderScrollStep;
    math::Vector3<float> m_borderScrollTotal;
    bool m_borderScrollSuppressed = false;
    bool m_borderScrollPending = false;
    float m_borderZones[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    // Transitions.
    math::Vector3<float> m_retargetStart;
    math::Vector3<float> m_retargetEnd;
    math::Transform3<float> m_transitionStartTransform;
    math::Transform3<float> m_transitionEndTransform;
    CameraStopwatch m_transitionClock;
    QEasingCurve m_easingCurve{QEasingCurve::InOutCubic};
    CameraStopwatch m_previewIdleClock;
    math::Transform3<float> m_reframeStartTransform;
    std::int64_t m_previewIdleDelay = 3000;

    ListenerList<CameraManagerListener> m_listeners;
    const engine3D::GUIClock* m_clock;
    CameraSceneServices* m_scene = nullptr;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
};

} // namespace core
