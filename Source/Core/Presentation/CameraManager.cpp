/*
 * Holds the state behind the main view's camera: a scene node with the pose, two frustums
 * (perspective for 3D, orthographic for the plan) and yaw, pitch, distance and target per mode.
 * The setters reject non-finite numbers and limit what they store; the settings, the scene file
 * and the viewport feed their values through them or straight into the projections. The live
 * camera gets a copy of a projection only while the camera state uses it, so a projection can
 * change unseen. Listeners are told after the state they may read back is in place. Selection,
 * edition mode and redraws go through the editor context.
 */
#include "Core/Presentation/CameraManager.h"

#include <algorithm>
#include <cmath>

#include "Core/Presentation/EditorContext.h"
#include "Core/core.pb.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/Logger.h"

namespace core {

namespace {

// Not owning: the constructor sets it to the newest manager and the destructor clears it.
CameraManager* g_instance = nullptr;

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kOrthoNear = 0.4f;
constexpr float kOrthoFar = 200.0f;

// The setters test this before they clamp, because std::clamp hands a NaN through unchanged.
bool finite(float v) { return std::isfinite(v); }

bool finite(const math::Vector3<float>& v) { return finite(v.x) && finite(v.y) && finite(v.z); }

} // namespace

CameraManager::CameraManager(EditorContext& context)
    : m_context(context), m_settings(context.getServices().settings), m_editionModeState(this),
      m_cameraState(this, CameraState2D), m_perspectiveCameraState(this, OrbitalCamera),
      m_cameraNode(new engine3D::SceneNode()), m_ownedCamera(new engine3D::Camera()), m_camera(this, nullptr),
      m_orthoZoom(this, kMinOrthoZoom), m_interacting(this, false), m_clock(&engine3D::GUIClock::steady())
{
    if (g_instance)
        LOG_ERROR("A second camera manager replaces the first");
    g_instance = this;

    engine3D::Camera* camera = m_ownedCamera.get();
    m_camera.set(camera);
    m_cameraNode->attachObject(camera);
    camera->renderMask = kDrawMask;

    // The perspective frustum starts as a copy of the camera's own, so its aspect is known before
    // the orthographic one is derived from it. The zoom is the width of the plan in world units,
    // hence height = zoom / aspect: zoom 5 at aspect 2 gives a height of 2.5.
    const float fov = m_settings ? Settings::sanitizedFov(m_settings->getFov()) : Settings::kDefaultFov;
    m_perspectiveProjection.copyFrom(camera->getFrustum());
    m_perspectiveProjection.setFieldOfView(fov * kDegreesToRadians);
    const float aspect = m_perspectiveProjection.aspectRatioValue();
    m_orthoProjection = engine3D::Frustum(m_perspectiveProjection.getFieldOfView(), m_orthoZoom.getStoredValue() / aspect,
                                          aspect, kOrthoNear, kOrthoFar);

    // The plan eye looks straight down, parallel to the y axis, so y cannot serve as the up
    // vector; x points up on the screen instead.
    math::Transform3<float>::lookAt(m_planTransform, {0.0f, kPlanEyeHeight, 0.0f}, {0.0f, 0.0f, 0.0f},
                                    {1.0f, 0.0f, 0.0f});
    // Indexed by the first four PerspectiveCameraState values, FreeCamera to Print3DPreview. The
    // first-person eye sits at the target's height and looks level; the other three look down from
    // a height of 10.
    for (int i = 0; i < 4; ++i) {
        const math::Vector3<float> eye(-10.0f, i == FPSCamera ? 0.0f : 10.0f, 10.0f);
        math::Transform3<float>::lookAt(m_stateTransforms[i], eye, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    }

    // The manager starts in 2D: the camera shows the plan from the first frame.
    camera->copyFrustum(m_orthoProjection);
    m_cameraNode->setTransform(m_planTransform);

    // Both stopwatches start now, so the first control step measures from construction. This needs
    // m_clock, which the initializer list has set.
    const std::int64_t t = now();
    m_lookClock.start(t);
    m_moveClock.start(t);

    // Registered last, so a change of the field of view finds both projections built.
    if (m_settings)
        m_settings->addListener(this);
}

CameraManager::~CameraManager()
{
    if (m_settings)
        m_settings->removeListener(this);
    // Members are destroyed in reverse order of declaration, so the camera goes before its node.
    // Detaching it here keeps the node from holding a pointer to a destroyed camera.
    if (m_ownedCamera && m_ownedCamera->getSceneNode())
        m_cameraNode->detachObject(m_ownedCamera.get());
    // When a later manager has taken over the instance, the end of this one must not clear it.
    if (g_instance == this)
        g_instance = nullptr;
    // The program hands its camera on and takes it back before it goes; a camera that goes
    // first must not be left behind in the context.
    forget(m_context.services().camera, this);
}

CameraManager* CameraManager::instance() { return g_instance; }

// ----------------------------------------------------------------------------------------------
// Listeners

void CameraManager::addListener(CameraManagerListener* listener)
{
    if (listener)
        m_listeners.add(listener);
}

void CameraManager::removeListener(CameraManagerListener* listener) { m_listeners.remove(listener); }

void CameraManager::notifyTransitingChanged()
{
    // Read once before the broadcast, so each listener hears the same value even if one of them
    // changes the state.
    const bool transiting = isTransiting();
    m_listeners.broadcast([&](CameraManagerListener* l) { l->onTransitingChanged(this, transiting); });
}

void CameraManager::notifyPerspectiveState()
{
    const PerspectiveCameraState state = m_perspectiveCameraState.getStoredValue();
    m_listeners.broadcast([&](CameraManagerListener* l) { l->onPerspectiveCameraStateChanged(this, state); });
}

// ----------------------------------------------------------------------------------------------
// Reads

math::Vector3<float> CameraManager::getCameraPosition() const { return m_cameraNode->getTransform().position; }

float CameraManager::getOrthoViewHeight() const { return m_orthoProjection.getOrthoHeight(); }

float CameraManager::getOrthoViewWidth() const
{
    // Equals the zoom while the height is zoom / aspect: zoom 30 at aspect 1.5 gives a height of
    // 20 and a width of 30.
    return m_orthoProjection.getAspectRatio() * m_orthoProjection.getOrthoHeight();
}

float CameraManager::getOrthoViewExtent() const { return std::max(getOrthoViewWidth(), getOrthoViewHeight()); }

bool CameraManager::isTransiting() const
{
    const CameraState c = m_cameraState.get();
    if (c == CameraStateRetarget2D || c == CameraState3DTo2D || c == CameraState2DTo3D)
        return true;
    // The range test relies on the numbering of the enum: values 4 to 10 count as transitions
    // here, and TransitionPrint3DPreviewTo2D, at 11, lies outside it.
    const PerspectiveCameraState p = m_perspectiveCameraState.get();
    return p >= TransitionToOrbital && p <= TransitionPrint3DPreviewToPrint3DPreview;
}

math::Vector3<float> CameraManager::planEyePoint() const { return {m_orbitTarget.x, kPlanEyeHeight, m_orbitTarget.z}; }

math::Vector3<float> CameraManager::eyeLevelTarget() const { return {m_orbitTarget.x, kEyeHeight, m_orbitTarget.z}; }

math::Vector3<float> CameraManager::visitorEye() const
{
    // Without a scene, or with a floor height that is not finite, the floor counts as 0. A floor
    // at 2.8 puts the eye at 4.5.
    const float floor = m_scene ? m_scene->visitFloorHeight() : 0.0f;
    return {m_orbitTarget.x, (std::isfinite(floor) ? floor : 0.0f) + kEyeHeight, m_orbitTarget.z};
}

math::Vector3<float> CameraManager::projectLength(float depth) const
{
    // A zero vector means that there is no camera or no view size yet; computeScreenScaleFactor
    // turns it into a neutral scale of 1.
    engine3D::Camera* camera = m_camera.get();
    if (!camera || m_viewWidth <= 0 || m_viewHeight <= 0)
        return {0.0f, 0.0f, 0.0f};
    return camera->getFrustum().getPixelWorldSize(float(m_viewWidth), float(m_viewHeight), depth);
}

float CameraManager::computeScreenScaleFactor(const math::Vector3<float>& point, float dampingBase) const
{
    engine3D::Camera* camera = m_camera.get();
    if (!camera)
        return 1.0f;
    // Reads the node, zoom and frustum so that a binding asking this follows every camera change.
    const math::Transform3<float>& eye = m_cameraNode->getWorldTransform();
    m_orthoZoom.get();
    const math::Vector3<float> forward =
        math::Quaternion<float>::rotatePoint(eye.orientation, {0.0f, 0.0f, -1.0f});
    // Depth is measured along the view direction, not as the straight distance. The lower bound
    // keeps a point beside or behind the eye from giving a zero or negative depth.
    const float depth = std::max((point - eye.position).dot(forward), kOrthoNear);
    const float pixel = projectLength(depth).x;
    // Written as a negated comparison so that a NaN is caught along with zero and negative sizes.
    if (!(pixel > 0.0f) || !finite(pixel))
        return 1.0f;
    // At four times the depth in perspective a pixel covers four times the length. Base 1 then
    // scales by 4 and holds the size on screen; base 0.5 scales by 2, so the item looks half as
    // large.
    return std::pow(pixel, dampingBase);
}

// ----------------------------------------------------------------------------------------------
// Setters

float CameraManager::wrapAngle(float angle) { return angle - std::trunc(angle / kTwoPi) * kTwoPi; }

void CameraManager::storeYaw(float& slot, float value)
{
    if (!finite(value))
        return;
    // The quotient is truncated towards zero, which keeps the sign: 7.0 becomes about 0.717 and
    // -7.0 about -0.717.
    const float wrapped = wrapAngle(value);
    if (wrapped != slot)
        slot = wrapped;
}

void CameraManager::storePitch(float& slot, float value)
{
    if (!finite(value))
        return;
    // The limit is 0.05 radians short of a right angle, so the view never points exactly straight
    // up or down.
    const float clamped = std::clamp(value, -kPitchLimit, kPitchLimit);
    if (clamped != slot)
        slot = clamped;
}

// Restores height = zoom / aspect after either of the two has changed. It touches only the stored
// projection; callers copy it to the camera when the plan is showing.
void CameraManager::rebuildOrthoProjection()
{
    const float aspect = m_orthoProjection.aspectRatioValue();
    if (aspect > 0.0f)
        m_orthoProjection.setOrthoHeight(m_orthoZoom.getStoredValue() / aspect);
}

void CameraManager::setOrthoZoom(float zoom)
{
    if (!finite(zoom))
        return;
    zoom = std::clamp(zoom, kMinOrthoZoom, kMaxOrthoZoom);
    // Compared after clamping, so zooming on against a limit notifies nobody: 120 becomes 100, and
    // a second 120 stops here.
    if (zoom == m_orthoZoom.getStoredValue())
        return;
    m_orthoZoom.set(zoom);
    rebuildOrthoProjection();
    // In the other states the live camera is not showing the settled plan, so only the stored
    // projection follows the zoom.
    if (m_cameraState.getStoredValue() == CameraState2D) {
        if (engine3D::Camera* camera = m_camera.get())
            camera->copyFrustum(m_orthoProjection);
    }
    m_listeners.broadcast([](CameraManagerListener* l) { l->onOrthoZoomChanged(1.0f); });
}

void CameraManager::setYaw(float yaw) { storeYaw(m_yaw, yaw); }

void CameraManager::setPrint3DPreviewYaw(float yaw) { storeYaw(m_previewYaw, yaw); }

void CameraManager::setOrbitPitch(float pitch)
{
    if (!finite(pitch))
        return;
    // The flatter limit holds only while the camera is locked: a pitch of -0.2 is then stored as
    // -0.5235988, but stays -0.2 once unlocked.
    const float top = isCameraUnlocked() ? kPitchLimit : kOrbitPitchTop;
    const float clamped = std::clamp(pitch, -kPitchLimit, top);
    if (clamped != m_orbitPitch)
        m_orbitPitch = clamped;
}

void CameraManager::setPrint3DPreviewPitch(float pitch) { storePitch(m_previewPitch, pitch); }

void CameraManager::setFPSPitch(float pitch) { storePitch(m_fpsPitch, pitch); }

void CameraManager::setOrbitDistance(float distance)
{
    if (!finite(distance))
        return;
    m_orbitDistance = std::clamp(distance, kMinDistance, kMaxOrbitDistance);
}

void CameraManager::setPrint3DPreviewDistance(float distance)
{
    if (!finite(distance))
        return;
    // The minimum is applied last and wins over a maximum below it: with a maximum of 1 the result
    // is 2. std::clamp would be undefined for such crossed bounds.
    m_previewDistance = std::max(std::min(distance, m_maxPreviewDistance), kMinDistance);
}

void CameraManager::setMaxPrint3DPreviewDistance(float distance)
{
    // Leaves the current preview distance alone; the new maximum applies when a distance is next
    // set.
    if (finite(distance))
        m_maxPreviewDistance = distance;
}

// Limits only the ground coordinates; the height passes through. A locked camera turns x = 60 into
// 50.
math::Vector3<float> CameraManager::clampTarget(math::Vector3<float> target) const
{
    if (!isCameraUnlocked()) {
        target.x = std::clamp(target.x, -kTargetLimit, kTargetLimit);
        target.z = std::clamp(target.z, -kTargetLimit, kTargetLimit);
    }
    return target;
}

void CameraManager::setOrbitTarget(const math::Vector3<float>& target)
{
    if (!finite(target) || target == m_orbitTarget)
        return;
    m_orbitTarget = clampTarget(target);
}

void CameraManager::setPerspectiveCameraState(PerspectiveCameraState state) { m_perspectiveCameraState.set(state); }

void CameraManager::setPerspectiveCameraState(int state)
{
    // Checked before the cast, so that no number outside the enum reaches the state property.
    if (state < FreeCamera || state > TransitionPrint3DPreviewTo2D) {
        LOG_WARNING("Unknown perspective camera state %d ignored", state);
        return;
    }
    setPerspectiveCameraState(static_cast<PerspectiveCameraState>(state));
}

void CameraManager::setCameraTransform(const math::Transform3<float>& transform)
{
    if (transform == m_cameraNode->getTransform())
        return;
    // The node moves before the broadcast, so a listener that reads the camera position gets the
    // new pose. An equal transform has returned above and costs neither a notification nor a
    // redraw.
    m_cameraNode->setTransform(transform);
    m_listeners.broadcast([&](CameraManagerListener* l) { l->onCameraMoved(transform); });
    requestRedraw();
}

void CameraManager::setFieldOfViewDegrees(float degrees)
{
    if (!finite(degrees) || degrees <= 0.0f || degrees >= 180.0f) {
        LOG_WARNING("Field of view %f ignored", double(degrees));
        return;
    }
    m_perspectiveProjection.setFieldOfView(degrees * kDegreesToRadians);
    // The stored projection takes the new angle in every state, but the live camera only in
    // settled 3D, since in 2D it carries the orthographic frustum.
    if (m_cameraState.getStoredValue() == CameraState3D) {
        if (engine3D::Camera* camera = m_camera.get())
            camera->setFieldOfView(degrees * kDegreesToRadians);
    }
}

void CameraManager::onFovChanged(Settings*, float degrees) { setFieldOfViewDegrees(Settings::sanitizedFov(degrees)); }

void CameraManager::setClock(const engine3D::GUIClock* clock)
{
    m_clock = clock ? clock : &engine3D::GUIClock::steady();
    const std::int64_t t = now();
    // A start time from the old clock means nothing on the new one and would give a wild elapsed
    // time. Stopwatches that were not running stay stopped.
    for (CameraStopwatch* w : {&m_lookClock, &m_moveClock, &m_transitionClock, &m_previewIdleClock}) {
        if (w->isStarted())
            w->start(t);
    }
}

// ----------------------------------------------------------------------------------------------
// Persistence

void CameraManager::saveToProto(proto::core::CameraManager* message) const
{
    if (!message)
        return;
    // The print preview is not saved as a state to return to; a scene saved from it reopens with
    // the orbit.
    const int state = m_lastStablePerspectiveState == Print3DPreview ? int(OrbitalCamera) : m_lastStablePerspectiveState;
    message->set_perspective_camera_state(state);
    message->set_ortho_zoom(m_orthoZoom.getStoredValue());
    message->set_perspective_yaw(m_yaw);
    message->set_orbit_pitch(m_orbitPitch);
    message->set_orbit_distance(m_orbitDistance);
    message->set_fps_pitch(m_fpsPitch);
    // The saved position is the orbit target, not the eye, which follows from target, yaw, pitch
    // and distance.
    proto::math::Vector3f* position = message->mutable_position();
    position->set_x(m_orbitTarget.x);
    position->set_y(m_orbitTarget.y);
    position->set_z(m_orbitTarget.z);
}

void CameraManager::loadFromProto(const proto::core::CameraManager& message)
{
    int state = message.perspective_camera_state();
    // Only the orbit and the first-person view can be restored; any other number in the file, such
    // as a transition, becomes the orbit.
    if (state != OrbitalCamera && state != FPSCamera)
        state = OrbitalCamera;
    setPerspectiveCameraState(state);
    m_lastStablePerspectiveState = state;

    // A damaged value keeps what the manager holds rather than poisoning every later frame.
    auto loaded = [](float v, const char* what) {
        // Only warns: the value is still returned, and the setter it goes to ignores anything not
        // finite, which is what keeps the old value.
        if (!finite(v))
            LOG_WARNING("Camera %s in the scene is not a number; kept", what);
        return v;
    };
    setOrthoZoom(loaded(message.ortho_zoom(), "zoom"));
    setYaw(loaded(message.perspective_yaw(), "yaw"));
    // The message carries no preview angles or distance, so they return to their starting values
    // instead of carrying over from the previous scene.
    m_previewYaw = -0.7853982f;
    m_previewPitch = -0.5235988f;
    // A start point left by an earlier framing belongs to what was shown before the load and must
    // not place the next visit.
    m_firstPersonStart.reset();
    setOrbitPitch(loaded(message.orbit_pitch(), "pitch"));
    setOrbitDistance(loaded(message.orbit_distance(), "distance"));
    m_previewDistance = std::max(std::min(20.0f, m_maxPreviewDistance), kMinDistance);
    setFPSPitch(loaded(message.fps_pitch(), "first-person pitch"));
    if (message.has_position()) {
        const math::Vector3<float> p(message.position().x(), message.position().y(), message.position().z());
        if (!finite(p))
            LOG_WARNING("Camera target in the scene is not a number; kept");
        setOrbitTarget(p);
    }
    // Set last, so that the change handler finds the loaded zoom, angles and target. A loaded
    // scene opens in the plan.
    m_cameraState.set(CameraState2D);
}

// ----------------------------------------------------------------------------------------------
// Viewport

void CameraManager::onViewportPositionChanged(int, int) {}

void CameraManager::onViewportSizeChanged(int width, int height)
{
    // Stored even when zero, so projectLength knows that there is no usable view.
    m_viewWidth = width;
    m_viewHeight = height;
    engine3D::Camera* camera = m_camera.get();
    // A view without height has no aspect; keep the last one.
    if (width > 0 && height > 0) {
        const float a = float(width) / float(height);
        m_perspectiveProjection.setAspectRatio(a);
        m_orthoProjection.setAspectRatio(a);
        if (camera)
            camera->setAspectRatio(a);
        // Keeps the width of the plan at the zoom and lets the height follow: at zoom 20, going
        // from aspect 2 to aspect 1 changes the height from 10 to 20.
        if (m_cameraState.getStoredValue() == CameraState2D) {
            rebuildOrthoProjection();
            if (camera)
                camera->copyFrustum(m_orthoProjection);
        }
    }
    // The pose is the same, but the size of a pixel in the world may not be, so listeners are told
    // as if the camera had moved. The copy gives each of them the same pose even if one moves the
    // camera.
    const math::Transform3<float> t = m_cameraNode->getTransform();
    m_listeners.broadcast([&](CameraManagerListener* l) { l->onCameraMoved(t); });
}

void CameraManager::onViewportCameraChanged(engine3D::Camera* camera)
{
    if (!camera)
        return;
    // The manager does not own this camera; its own one stays alive in m_ownedCamera.
    m_camera.set(camera);
    const float a = camera->getAspectRatio();
    // A camera without a usable aspect leaves both projections with the one they had.
    if (a > 0.0f && finite(a)) {
        m_perspectiveProjection.setAspectRatio(a);
        m_orthoProjection.setAspectRatio(a);
    }
    const math::Transform3<float> t = m_cameraNode->getTransform();
    m_listeners.broadcast([&](CameraManagerListener* l) { l->onCameraMoved(t); });
}

// ----------------------------------------------------------------------------------------------
// The platform and the application

double CameraManager::pixelDensity()
{
    const engine3D::GUIInputMetrics& metrics = engine3D::GUIInputMetrics::platform();
    return metrics.dpi() * metrics.devicePixelRatio();
}

// The developer panel's switch, kept by the editor context across camera managers.
bool CameraManager::isCameraUnlocked() const { return m_context.isCameraUnlocked(); }

void CameraManager::requestRedraw() const { m_context.requestRedraw(); }

void CameraManager::notifyUpdateRequested() const { m_context.notifyUpdateRequested(); }

void CameraManager::hideCotation() const { m_context.hideCotation(); }

// Binding of m_editionModeState: the mode lives in the context, and the property takes its value
// from there.
EEditionModeState CameraManager::editionModeStateBinding() { return m_context.getEditionModeState(); }

void CameraManager::setApplicationEditionMode(EEditionModeState mode)
{
    // The manager itself follows the context's mode, so a mode that came from there is not sent
    // back.
    if (m_context.getEditionModeState() != mode)
        m_context.setEditionModeState(mode);
}

void CameraManager::clearSelectionForState(bool closeBrowser)
{
    // Also when the selection tool stays the tool: this view takes no taps to deselect with.
    m_context.clearSelection();
    // An open material browser stays open even when the caller asks to close the browser.
    if (closeBrowser && m_context.getSelectedBrowser() != BrowserStateMaterials)
        m_context.setSelectedBrowser(BrowserStateNone);
    m_context.resetSelectedTool();
}

void CameraManager::leavePrint3DPreviewScene()
{
    if (m_scene)
        m_scene->leavePrint3DPreviewScene();
}

void CameraManager::enterPrint3DPreviewScene()
{
    if (m_scene)
        m_scene->enterPrint3DPreviewScene();
}

bool CameraManager::pickAt(const math::Vector2<int>& pixel, math::Vector3<float>& hit) const
{
    // Without scene services nothing is hit and `hit` is left untouched.
    return m_scene && m_scene->pickSubEntityAt(pixel.x, pixel.y, hit);
}

} // namespace core
