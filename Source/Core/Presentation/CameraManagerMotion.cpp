// The camera over time: state slots that start transitions, the per-frame update, the stable
// state transforms, drags that no tool took, the double tap and the end of border scrolling.
#include "Core/Presentation/CameraManager.h"

#include <algorithm>
#include <cmath>

#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/Logger.h"

namespace core {

namespace {

using V3 = math::Vector3<float>;
using Q = math::Quaternion<float>;
using T3 = math::Transform3<float>;

constexpr EEditionModeState kMode2D = EditionModeStateEditionMode2D;
constexpr EEditionModeState kMode3D = EditionModeStateEditionMode3D;
constexpr EEditionModeState kModePrint3D = EditionModeStatePrint3D;
constexpr EEditionModeState kModeTransition2DTo3D = EditionModeStateTransition2DTo3D;
constexpr EEditionModeState kModeTransition3DTo2D = EditionModeStateTransition3DTo2D;
constexpr EEditionModeState kModeTransition2DToPrint3D = EditionModeStateTransition2DToPrint3D;
constexpr EEditionModeState kModePrint3DTo2D = EditionModeStateTransitionPrint3DTo2D;

constexpr int kButtonLeft = engine3D::Left;
constexpr int kButtonMiddle = engine3D::Middle;
constexpr int kModifierCtrl = engine3D::Ctrl;

const V3 kUp(0.0f, 1.0f, 0.0f);

// The scalar part comes first, and the half angle is what a unit quaternion needs: a half turn
// about y gives (0, 0, 1, 0). The axis must have length one, or the result is no pure rotation.
Q axisAngle(const V3& axis, float angle)
{
    const float s = std::sin(angle / 2.0f);
    return {std::cos(angle / 2.0f), axis.x * s, axis.y * s, axis.z * s};
}

// Turn by yaw about the vertical, then by pitch about the camera's own x axis.
Q yawPitch(float yaw, float pitch) { return axisAngle(kUp, yaw) * axisAngle({1.0f, 0.0f, 0.0f}, pitch); }

// At yaw 0 this is +z, which points from the target back to the eye; callers therefore subtract it
// to move forwards. Pitch is left out, so the vector stays level.
V3 forwardOf(float yaw) { return Q::rotatePoint(axisAngle(kUp, yaw), {0.0f, 0.0f, 1.0f}); }

V3 rightOf(float yaw) { return Q::rotatePoint(axisAngle(kUp, yaw), {1.0f, 0.0f, 0.0f}); }

// A movement vector longer than one is brought back to length one (x and z only are used).
V3 limitedMove(V3 m)
{
    // Two keys give (1, 0, 1), of length 1.414, and each part becomes 0.707, so a diagonal is no
    // faster than a straight move. Shorter vectors stay, so a half-pushed stick moves slowly.
    const float len = m.length();
    if (len > 1.0f) {
        m.x /= len;
        m.z /= len;
    }
    return m;
}

} // namespace

bool CameraManager::isSet(const math::Vector2<int>& p)
{
    return p.x != engine3D::GUIGestureState::kUnset && p.y != engine3D::GUIGestureState::kUnset;
}

// ----------------------------------------------------------------------------------------------
// State slots

void CameraManager::onEditionModeStateChanged()
{
    // Maps the application's mode to a camera state. Both ways out of the plan share
    // CameraState2DTo3D; the mode itself later tells whether the move ends in 3D or in the print
    // preview.
    switch (m_editionModeState.getStoredValue()) {
    case kMode2D:
        m_cameraState.set(CameraState2D);
        break;
    case kMode3D:
    case kModePrint3D:
        m_cameraState.set(CameraState3D);
        break;
    case kModeTransition2DTo3D:
    case kModeTransition2DToPrint3D:
        m_cameraState.set(CameraState2DTo3D);
        break;
    case kModeTransition3DTo2D:
        m_cameraState.set(CameraState3DTo2D);
        break;
    case kModePrint3DTo2D:
        m_cameraState.set(CameraState3DTo2D);
        m_perspectiveCameraState.set(TransitionPrint3DPreviewTo2D);
        break;
    default:
        break;
    }
}

void CameraManager::onCameraStateChanged()
{
    engine3D::Camera* camera = m_camera.get();
    const CameraState state = m_cameraState.getStoredValue();
    const bool fromPreview = m_lastStablePerspectiveState == Print3DPreview;
    switch (state) {
    case CameraState2D:
        if (camera)
            camera->copyFrustum(m_orthoProjection);
        setCameraTransform(m_planTransform);
        notifyTransitingChanged();
        break;
    case CameraState3D:
        if (camera)
            camera->copyFrustum(m_perspectiveProjection);
        // The mask keeps the index within 0 to 3. During a perspective transition the state read
        // here is still the one the transition left from.
        setCameraTransform(m_stateTransforms[m_lastStablePerspectiveState & 3]);
        // First person clears the selection only in 3D. Either state can be the second to arrive,
        // so onPerspectiveCameraStateChanged makes the matching check.
        if (m_perspectiveCameraState.getStoredValue() == FPSCamera)
            clearSelectionForState(true);
        notifyPerspectiveState();
        notifyTransitingChanged();
        break;
    case CameraStateRetarget2D:
        startCameraTransition(fromPreview ? 0.0f : m_cameraTransitionDurations[0]);
        notifyTransitingChanged();
        break;
    case CameraState3DTo2D:
        startCameraTransition(fromPreview ? 0.0f : m_cameraTransitionDurations[0]);
        // The plan's end point goes above the orbit target, so the view comes to rest over what
        // the orbit was looking at.
        if (m_transitionDuration != 0.0f)
            m_planTransform.position = {m_orbitTarget.x, getOrthoViewHeight(), m_orbitTarget.z};
        notifyTransitingChanged();
        break;
    case CameraState2DTo3D:
        startCameraTransition(fromPreview ? 0.0f : m_cameraTransitionDurations[1]);
        if (m_transitionDuration != 0.0f) {
            // The move starts from where the node stands, raised to the plan's view height, and
            // that becomes the plan transform the interpolation starts from. The other end is
            // rebuilt because the target may have moved in the plan.
            T3 t = m_cameraNode->getTransform();
            t.position.y = getOrthoViewHeight();
            setCameraTransform(t);
            m_planTransform = t;
            buildStateTransform(m_lastStablePerspectiveState);
        }
        notifyTransitingChanged();
        if (m_editionModeState.getStoredValue() == kModeTransition2DToPrint3D
            && m_perspectiveCameraState.getStoredValue() != TransitionToPrint3DPreview)
            m_perspectiveCameraState.set(TransitionToPrint3DPreview);
        break;
    }
}

// The camera and perspective transitions share one clock and one duration, so starting either
// replaces the timing of the other.
void CameraManager::startCameraTransition(float duration)
{
    requestRedraw();
    m_transitionDuration = duration;
    m_transitionClock.start(now());
}

void CameraManager::onPerspectiveCameraStateChanged()
{
    const PerspectiveCameraState state = m_perspectiveCameraState.getStoredValue();
    if (isTransiting())
        notifyUpdateRequested();
    // Read before the switch, because the stable states overwrite it; some transitions below
    // choose their duration by where they came from.
    const int last = m_lastStablePerspectiveState;
    switch (state) {
    case FreeCamera:
    case OrbitalCamera:
        m_lastStablePerspectiveState = state;
        break;
    case FPSCamera:
        // After TransitionToFPS the start is already used up by placeVisitor and this does
        // nothing; it counts when first person is entered directly.
        takeFirstPersonStart();
        m_lastStablePerspectiveState = state;
        if (m_cameraState.getStoredValue() == CameraState3D)
            clearSelectionForState(true);
        break;
    case Print3DPreview:
        m_lastStablePerspectiveState = state;
        clearSelectionForState(false);
        break;
    case TransitionToOrbital:
        m_transitionClock.start(now());
        buildStateTransform(OrbitalCamera);
        leavePrint3DPreviewScene();
        m_transitionDuration = (last == Print3DPreview || last == FreeCamera) ? 0.0f : 1.0f;
        break;
    case TransitionToFPS:
        m_transitionClock.start(now());
        // Must come before buildStateTransform, which reads the yaw and pitch that this may
        // change.
        placeVisitor();
        buildStateTransform(FPSCamera);
        leavePrint3DPreviewScene();
        m_transitionDuration = 1.0f;
        break;
    case TransitionToFree:
        m_transitionClock.start(now());
        m_transitionDuration = last == OrbitalCamera ? 0.0f : 1.0f;
        break;
    case TransitionOrbitRetarget:
    case TransitionFPSMoveToPoint:
        m_transitionClock.start(now());
        m_transitionDuration = 1.0f;
        break;
    case TransitionToPrint3DPreview:
        clearSelectionForState(false);
        buildStateTransform(Print3DPreview);
        m_transitionDuration = 0.0f;
        break;
    case TransitionPrint3DPreviewToPrint3DPreview:
        m_transitionClock.start(now());
        // Taken first, because buildStateTransform turns the node for the preview and the start
        // would lose its orientation.
        m_reframeStartTransform = m_cameraNode->getTransform();
        buildStateTransform(Print3DPreview);
        m_transitionDuration = 1.0f;
        break;
    case TransitionPrint3DPreviewTo2D:
        m_transitionClock.start(now());
        buildStateTransform(OrbitalCamera);
        m_transitionDuration = 0.0f;
        break;
    }
    if (state != TransitionOrbitRetarget && state != TransitionFPSMoveToPoint)
        notifyPerspectiveState();
    notifyTransitingChanged();
}

// ----------------------------------------------------------------------------------------------
// Stable state transforms

void CameraManager::buildStateTransform(int state)
{
    // Fills the stored transform of one state; apart from the preview's node turn, showing it is
    // left to setCameraTransform. Free and transition states have no case and keep what they hold.
    const V3 target = eyeLevelTarget();
    switch (state) {
    case OrbitalCamera: {
        // The eye sits on a sphere round the target, and a negative pitch raises it: distance 10,
        // yaw 0 and pitch -0.5236 put it 5 above and 8.66 along +z.
        const V3 eye = target + Q::rotatePoint(yawPitch(m_yaw, m_orbitPitch), {0.0f, 0.0f, m_orbitDistance});
        T3::lookAt(m_stateTransforms[OrbitalCamera], eye, target, kUp);
        break;
    }
    case FPSCamera:
        // First person has no target to look at: yaw and pitch are the view direction itself, and
        // a positive pitch looks up.
        m_stateTransforms[FPSCamera].position = visitorEye();
        m_stateTransforms[FPSCamera].orientation = yawPitch(m_yaw, m_fpsPitch);
        break;
    case Print3DPreview: {
        const V3 eye =
            target + Q::rotatePoint(yawPitch(m_previewYaw, m_previewPitch), {0.0f, 0.0f, m_previewDistance});
        T3::lookAt(m_stateTransforms[Print3DPreview], eye, target, kUp);
        // The node turns towards the preview where it stands, without telling the listeners.
        T3 node = m_cameraNode->getTransform();
        const V3 direction = (target - eye).normalizedOrZero();
        T3::lookAt(node, node.position, node.position + direction, kUp);
        m_cameraNode->setTransform(node);
        break;
    }
    default:
        break;
    }
}

// ----------------------------------------------------------------------------------------------
// Per-frame update

float CameraManager::transitionProgress() const
{
    // 250 ms into a 1 s transition gives 0.25, which the curve then eases. A duration of 0 gives 1
    // without dividing, and a clock that was never started is clamped to 1.
    const float t = float(m_transitionClock.elapsed(now())) / 1000.0f;
    const float linear = m_transitionDuration > 0.0f ? std::clamp(t / m_transitionDuration, 0.0f, 1.0f) : 1.0f;
    return float(m_easingCurve.valueForProgress(linear));
}

void CameraManager::update(float dt)
{
    m_editionModeState.update();
    if (isTransiting())
        requestRedraw();

    // One reading serves the steps and the transition time below. Both clocks restart on each
    // update, moving or not, so a step covers just the time since the last frame.
    const std::int64_t t = now();
    const float step = float(m_moveClock.restart(t)) / 1000.0f;
    const float lookStep = float(m_lookClock.restart(t)) / 1000.0f;
    const V3 move = limitedMove(m_keyboardMove + m_borderScrollTotal);
    const float elapsed = float(m_transitionClock.elapsed(t)) / 1000.0f;

    switch (m_cameraState.getStoredValue()) {
    case CameraState2D:
        updatePlan(move, step);
        break;
    case CameraState3D:
        switch (m_perspectiveCameraState.getStoredValue()) {
        case FreeCamera:
            break;
        case OrbitalCamera:
            updateOrbit(move, step, lookStep);
            break;
        case FPSCamera:
            updateFirstPerson(move, step, lookStep);
            break;
        case Print3DPreview:
            updatePreview(move, step, lookStep, dt);
            break;
        default:
            updatePerspectiveTransition(elapsed);
            break;
        }
        break;
    default:
        updateCameraTransition(elapsed);
        break;
    }
}

void CameraManager::updatePlan(const V3& move, float step)
{
    // Panning speeds up with the zoom value, so twice kMinOrthoZoom moves the target twice as far
    // in the same time.
    const float k = m_orthoZoom.getStoredValue() / kMinOrthoZoom;
    // In the plan forwards runs along world x and sideways along world z, hence the swapped
    // components.
    setOrbitTarget({m_orbitTarget.x + move.z * k * m_planPanSpeed.z * step, kPlanEyeHeight,
                    m_orbitTarget.z + move.x * k * m_planPanSpeed.x * step});
    m_planTransform.position = planEyePoint();
    setCameraTransform(m_planTransform);
}

void CameraManager::updateOrbit(const V3& move, float step, float lookStep)
{
    setOrbitPitch(m_orbitPitch + m_stickLook.y * m_orbitLookSpeed.y * lookStep);
    storeYaw(m_yaw, m_yaw + m_stickLook.x * m_orbitLookSpeed.x * lookStep);
    // Movement is faster from farther away: the factor is 1 at kMinDistance and 2 when the eye is
    // 5 beyond it.
    const float f = 1.0f + 0.2f * (m_orbitDistance - kMinDistance);
    V3 target = eyeLevelTarget() - forwardOf(m_yaw) * (move.z * f * m_moveSpeed.z * step)
        + rightOf(m_yaw) * (move.x * f * m_moveSpeed.x * step);
    target.y = kEyeHeight;
    setOrbitTarget(target);
    buildStateTransform(OrbitalCamera);
    setCameraTransform(m_stateTransforms[OrbitalCamera]);
}

void CameraManager::updateFirstPerson(const V3& move, float step, float lookStep)
{
    storePitch(m_fpsPitch, m_fpsPitch + m_stickLook.y * m_fpsLookSpeed.y * lookStep);
    storeYaw(m_yaw, m_yaw + m_stickLook.x * m_fpsLookSpeed.x * lookStep);
    const bool unlocked = isCameraUnlocked();
    // Unlocked, the movement follows the pitch as well, so looking up and going forwards climbs.
    // Locked, it stays level and the height is put back.
    const V3 direction = unlocked ? Q::rotatePoint(yawPitch(m_yaw, m_fpsPitch), {0.0f, 0.0f, 1.0f}) : forwardOf(m_yaw);
    const V3 eye = visitorEye();
    V3 position = eye - direction * (move.z * m_moveSpeed.z * step) + rightOf(m_yaw) * (move.x * m_moveSpeed.x * step);
    if (!unlocked)
        position.y = eye.y;
    // First person keeps the visitor's place in the orbit target, so a later orbit turns round the
    // spot where the visitor stood.
    setOrbitTarget(position);
    buildStateTransform(FPSCamera);
    setCameraTransform(m_stateTransforms[FPSCamera]);
}

void CameraManager::updatePreview(const V3& moveIn, float step, float lookStep, float dt)
{
    const std::int64_t t = now();
    if (m_leftHeld || m_rightHeld || m_forwardHeld || m_backwardHeld)
        m_previewIdleClock.start(t);
    // After the idle delay the preview turns by itself, dt / 6 radians a frame. A dt that is not
    // finite adds nothing, since it would spoil the yaw from then on.
    const float idleTurn =
        (m_previewIdleClock.elapsed(t) > m_previewIdleDelay && std::isfinite(dt)) ? dt / 6.0f : 0.0f;

    storePitch(m_previewPitch, m_previewPitch + m_stickLook.y * m_orbitLookSpeed.y * lookStep);
    storeYaw(m_previewYaw, m_previewYaw + m_stickLook.x * m_orbitLookSpeed.x * lookStep + idleTurn);

    V3 move = moveIn;
    // Looking from below, forwards and backwards swap.
    if (m_cameraNode->getTransform().position.y < kEyeHeight)
        move.z = -move.z;
    const float f = 1.0f + 0.2f * (m_previewDistance - kMinDistance);
    V3 target = eyeLevelTarget() - forwardOf(m_previewYaw) * (move.z * f * m_moveSpeed.z * step)
        + rightOf(m_previewYaw) * (move.x * f * m_moveSpeed.x * step);
    target.y = kEyeHeight;
    // A step that would end beyond the radius round previewCentre is dropped whole, and the target
    // stays; a drag is pulled back to the edge instead.
    if ((target - previewCentre).length() <= previewPanRadius)
        setOrbitTarget(target);
    buildStateTransform(Print3DPreview);
    setCameraTransform(m_stateTransforms[Print3DPreview]);
}

void CameraManager::moveTowards(const T3& from, const T3& to)
{
    setCameraTransform(T3::interpolate(from, to, false, transitionProgress()));
}

void CameraManager::updatePerspectiveTransition(float t)
{
    const int last = m_lastStablePerspectiveState & 3;
    // Judged by elapsed time, not by eased progress. On the last frame the linear progress is
    // clamped to 1, so the interpolation runs to its end before the state changes.
    const bool done = t >= m_transitionDuration;
    switch (m_perspectiveCameraState.getStoredValue()) {
    case TransitionToOrbital:
        moveTowards(m_stateTransforms[last], m_stateTransforms[OrbitalCamera]);
        if (done)
            m_perspectiveCameraState.set(OrbitalCamera);
        break;
    case TransitionToFPS:
        moveTowards(m_stateTransforms[last], m_stateTransforms[FPSCamera]);
        if (done)
            m_perspectiveCameraState.set(FPSCamera);
        break;
    case TransitionToFree:
        moveTowards(m_stateTransforms[last], m_stateTransforms[FreeCamera]);
        if (done)
            m_perspectiveCameraState.set(FreeCamera);
        break;
    case TransitionOrbitRetarget:
        if (done) {
            setOrbitTarget(m_retargetEnd);
            m_perspectiveCameraState.set(OrbitalCamera);
            buildStateTransform(last);
            break;
        }
        setOrbitTarget(m_retargetStart + (m_retargetEnd - m_retargetStart) * transitionProgress());
        buildStateTransform(last);
        setCameraTransform(m_stateTransforms[last]);
        break;
    case TransitionFPSMoveToPoint:
        moveTowards(m_stateTransforms[last], m_transitionEndTransform);
        if (done)
            endFirstPersonMove();
        break;
    case TransitionToPrint3DPreview:
        // Waits here until the exporter enters the preview.
        moveTowards(m_stateTransforms[last], m_stateTransforms[Print3DPreview]);
        enterPrint3DPreviewScene();
        break;
    case TransitionPrint3DPreviewToPrint3DPreview:
        moveTowards(m_reframeStartTransform, m_stateTransforms[Print3DPreview]);
        if (done)
            m_perspectiveCameraState.set(Print3DPreview);
        break;
    case TransitionPrint3DPreviewTo2D:
        m_perspectiveCameraState.set(OrbitalCamera);
        break;
    default:
        break;
    }
}

void CameraManager::endFirstPersonMove()
{
    setOrbitTarget(m_retargetEnd);

    // The camera looks along its local -z. The yaw and pitch are worked out from the end
    // orientation, because buildStateTransform makes the view from those two and would otherwise
    // jump back.
    const V3 d = Q::rotatePoint(m_transitionEndTransform.orientation, {0.0f, 0.0f, -1.0f});
    // The angle to the level direction has no sign, so d.y supplies it: (0, -0.5, -0.866) gives
    // 0.5236 and becomes -0.5236.
    float pitch = V3::angleBetween(d, {d.x, 0.0f, d.z});
    if (d.y < 0.0f)
        pitch = -pitch;
    storePitch(m_fpsPitch, pitch);

    const V3 s = Q::rotatePoint(m_transitionStartTransform.orientation, {0.0f, 0.0f, -1.0f});
    const float turn = math::Vector2<float>::signedAngle({d.x, d.z}, {s.x, s.z});
    if (turn != 0.0f)
        storeYaw(m_yaw, m_yaw + turn);

    m_perspectiveCameraState.set(FPSCamera);
    buildStateTransform(m_lastStablePerspectiveState);
}

void CameraManager::updateCameraTransition(float t)
{
    engine3D::Camera* camera = m_camera.get();
    const bool done = t >= m_transitionDuration;
    const float p = transitionProgress();
    const int last = m_lastStablePerspectiveState & 3;
    switch (m_cameraState.getStoredValue()) {
    case CameraStateRetarget2D:
        if (done) {
            setOrbitTarget(m_retargetEnd);
            m_cameraState.set(CameraState2D);
        } else {
            setOrbitTarget(m_retargetStart + (m_retargetEnd - m_retargetStart) * p);
        }
        m_planTransform.position = planEyePoint();
        setCameraTransform(m_planTransform);
        break;
    case CameraState3DTo2D:
        if (camera)
            camera->getFrustum().interpolate(m_perspectiveProjection, m_orthoProjection, p);
        setCameraTransform(T3::interpolate(m_stateTransforms[last], m_planTransform, false, p));
        if (done) {
            // The camera settles first, with its exact frustum and transform, and the
            // application's mode follows; kMode2D maps back to this same camera state.
            m_cameraState.set(CameraState2D);
            setApplicationEditionMode(kMode2D);
        }
        break;
    case CameraState2DTo3D:
        // The finished move skips the interpolation, as onCameraStateChanged installs the final
        // frustum and transform. The mode being left decides between print preview and 3D.
        if (done) {
            const bool toPrint = m_editionModeState.getStoredValue() == kModeTransition2DToPrint3D;
            m_cameraState.set(CameraState3D);
            setApplicationEditionMode(toPrint ? kModePrint3D : kMode3D);
        } else {
            if (camera)
                camera->getFrustum().interpolate(m_orthoProjection, m_perspectiveProjection, p);
            setCameraTransform(T3::interpolate(m_planTransform, m_stateTransforms[last], false, p));
        }
        break;
    default:
        break;
    }
}

// ----------------------------------------------------------------------------------------------
// Drag, double tap, end of border scrolling, print preview

bool CameraManager::groundPointUnder(const math::Vector2<int>& pixel, V3& out) const
{
    engine3D::Camera* camera = m_camera.get();
    if (!camera || m_viewWidth <= 0 || m_viewHeight <= 0)
        return false;
    // Pixels become -1 to 1, with y turned round because it counts down in pixels: (400, 150) in a
    // view of 800 by 600 gives (0, 0.5).
    const float nx = 2.0f * float(pixel.x) / float(m_viewWidth) - 1.0f;
    const float ny = 2.0f * float(m_viewHeight - pixel.y) / float(m_viewHeight) - 1.0f;
    camera->getFrustum(); // brings the camera up to date with its node
    const engine3D::Ray ray = camera->unprojectRay(nx, ny);
    if (std::fabs(ray.direction.y) <= math::kEpsilon)
        return false;
    // Solves origin.y + k * direction.y = 0 for the ground at height 0: from 10 up with a
    // direction y of -0.5, k is 20.
    const float k = -ray.origin.y / ray.direction.y;
    out = ray.origin + ray.direction * k;
    return std::isfinite(out.x) && std::isfinite(out.z);
}

void CameraManager::updateDrag(const engine3D::GUIGestureState& g)
{
    if (!isSet(g.previous) || !isSet(g.current))
        return;
    const float dx = float(g.current.x - g.previous.x);
    const float dy = float(g.current.y - g.previous.y);
    const float W = float(m_viewWidth);
    const float H = float(m_viewHeight);
    const CameraState cameraState = m_cameraState.getStoredValue();
    const PerspectiveCameraState perspective = m_perspectiveCameraState.getStoredValue();

    if (cameraState == CameraState2D) {
        const bool plainOrLeftOrMiddle = g.buttons == 0 || (g.buttons & (kButtonLeft | kButtonMiddle)) != 0;
        if (!plainOrLeftOrMiddle)
            return;
        V3 from, to;
        if (!groundPointUnder(g.previous, from) || !groundPointUnder(g.current, to))
            return;
        // The target moves against the pointer, so the ground stays under it: from 3 to 5 shifts
        // the target by -2. The camera follows in updatePlan on the next update.
        setOrbitTarget({m_orbitTarget.x + from.x - to.x, kPlanEyeHeight, m_orbitTarget.z + from.z - to.z});
        return;
    }
    if (cameraState != CameraState3D)
        return;

    enum { None, Rotate, Pan } kind = None;
    // The order decides: two pointers pan whatever the buttons, one without modifiers rotates, and
    // Ctrl or the middle button pans. Left with another modifier matches nothing and is ignored.
    if (g.pointerCount >= 2)
        kind = Pan;
    else if (g.pointerCount == 1 && g.modifiers == 0 && (g.buttons == 0 || (g.buttons & kButtonLeft)))
        kind = Rotate;
    else if ((g.buttons & kButtonMiddle) || (g.modifiers & kModifierCtrl))
        kind = Pan;
    if (kind == None)
        return;

    const bool preview = perspective == Print3DPreview;
    const bool orbit = perspective == OrbitalCamera;
    const bool firstPerson = perspective == FPSCamera;
    if (!preview && !orbit && !firstPerson)
        return;
    if (preview)
        m_previewIdleClock.start(now());

    if (kind == Rotate) {
        const float full = firstPerson ? 3.8397243f : 5.5850534f;
        // Radians per pixel. At a height of 600 a drag of 100 pixels turns the orbit by about 0.70
        // and first person by about 0.48.
        const float r = H > 0.0f ? full / (H * 4.0f / 3.0f) : 0.1f;
        if (orbit) {
            setOrbitPitch(m_orbitPitch - dy * r);
            storeYaw(m_yaw, m_yaw - dx * r);
        } else if (preview) {
            storePitch(m_previewPitch, m_previewPitch - dy * r);
            storeYaw(m_previewYaw, m_previewYaw - dx * r);
        } else {
            storePitch(m_fpsPitch, m_fpsPitch - dy * r);
            storeYaw(m_yaw, m_yaw - dx * r);
        }
        return;
    }

    // A view without a size gives no pan rather than a division by zero.
    if (!(W > 0.0f) || !(H > 0.0f))
        return;
    // Pans go by the share of the view crossed: with a pixelDensity of 100, a drag over the full
    // height moves the target by 10, or by 3 in first person.
    const float k = float(pixelDensity()) * 0.01f * (firstPerson ? 3.0f : 10.0f);
    const float yaw = preview ? m_previewYaw : m_yaw;
    V3 target = m_orbitTarget - forwardOf(yaw) * ((dy / H) * k) - rightOf(yaw) * ((dx / W) * k);
    target.y = kEyeHeight;
    if (preview) {
        const V3 offset = target - previewCentre;
        const float distance = offset.length();
        // Too far out, the target is pulled back along the same line: an offset of 10 with a
        // radius of 5 is halved. The drag can thus slide along the edge.
        if (distance > previewPanRadius && distance > 0.0f)
            target = previewCentre + offset * (previewPanRadius / distance);
    }
    setOrbitTarget(target);
}

void CameraManager::moveToPoint(const engine3D::GUIGestureState& tap)
{
    if (isSet(tap.current))
        moveToPoint(tap.current);
}

void CameraManager::moveToPoint(const math::Vector2<int>& pixel)
{
    const EEditionModeState mode = m_editionModeState.getStoredValue();
    // A new target during a transition would replace its start, end and clock midway, so the tap
    // is ignored.
    if (mode == kModeTransition2DTo3D || mode == kModeTransition3DTo2D || isTransiting())
        return;
    const CameraState cameraState = m_cameraState.getStoredValue();
    if (cameraState == CameraState2D) {
        V3 ground;
        if (!groundPointUnder(pixel, ground))
            return;
        // Start and end must be stored before the state is set, because the set begins the move
        // that reads them.
        m_retargetStart = planEyePoint();
        m_retargetEnd = {ground.x, kPlanEyeHeight, ground.z};
        m_cameraState.set(CameraStateRetarget2D);
        return;
    }
    if (cameraState != CameraState3D)
        return;
    const PerspectiveCameraState perspective = m_perspectiveCameraState.getStoredValue();
    if (perspective == OrbitalCamera) {
        m_retargetStart = eyeLevelTarget();
        V3 hit(0.0f, 0.0f, 0.0f);
        // A tap that hits nothing heads for the origin, at eye level.
        if (!pickAt(pixel, hit))
            hit = {0.0f, 0.0f, 0.0f};
        hit.y = kEyeHeight;
        m_retargetEnd = clampTarget(hit);
        m_perspectiveCameraState.set(TransitionOrbitRetarget);
    } else if (perspective == FPSCamera) {
        m_retargetStart = visitorEye();
        m_transitionStartTransform = m_stateTransforms[FPSCamera];
        V3 hit;
        if (!pickAt(pixel, hit))
            return;
        V3 end(hit.x, m_retargetStart.y, hit.z);
        V3 back = m_retargetStart - end;
        back.y = 0.0f;
        // The visitor stops 2 short of the point, on the near side: a hit 10 ahead ends 8 ahead.
        // Straight above or below there is no direction to step back in, so the end stays on the
        // point.
        if (back.length() >= math::kEpsilon)
            end += back.normalizedOrZero() * 2.0f;
        m_retargetEnd = clampTarget(end);
        m_transitionEndTransform.position = m_retargetEnd;
        m_transitionEndTransform.scale = m_stateTransforms[FPSCamera].scale;
        T3::lookAt(m_transitionEndTransform, m_retargetEnd, hit, kUp);
        m_perspectiveCameraState.set(TransitionFPSMoveToPoint);
    }
}

void CameraManager::stopBorderScrolling(const math::Vector2<int>& pixel, bool dropped)
{
    m_borderScrollTotal = {0.0f, 0.0f, 0.0f};
    // The view glides to the dropped spot only if border scrolling was under way and the last step
    // was still at an edge.
    if (dropped && m_borderScrollPending && m_borderScrollStep != math::Vector2<int>()) {
        const CameraState cameraState = m_cameraState.getStoredValue();
        if (cameraState == CameraState2D) {
            m_retargetStart = planEyePoint();
            V3 ground;
            if (groundPointUnder(pixel, ground)) {
                // An axis that was not scrolling keeps its place: a step of (1, 0) leaves x at the
                // start and takes z from the ground, matching the swapped axes of updatePlan.
                m_retargetEnd = {m_borderScrollStep.y == 0 ? m_retargetStart.x : ground.x, kPlanEyeHeight,
                                 m_borderScrollStep.x == 0 ? m_retargetStart.z : ground.z};
                m_easingCurve.setType(QEasingCurve::OutCubic);
                m_cameraState.set(CameraStateRetarget2D);
            }
        } else if (cameraState == CameraState3D) {
            m_retargetStart = eyeLevelTarget();
            V3 hit(0.0f, 0.0f, 0.0f);
            if (!pickAt(pixel, hit))
                hit = {0.0f, 0.0f, 0.0f};
            m_retargetEnd = {hit.x, kEyeHeight, hit.z};
            m_easingCurve.setType(QEasingCurve::OutCubic);
            // First person keeps its place: its move to a point needs the view it ends on.
            if (m_perspectiveCameraState.getStoredValue() == OrbitalCamera)
                m_perspectiveCameraState.set(TransitionOrbitRetarget);
        }
    }
    m_borderScrollPending = false;
    m_borderScrollStep = {0, 0};
}

void CameraManager::enterPrint3DPreview()
{
    if (m_previewPitch != -0.5235988f)
        m_previewPitch = -0.5235988f;
    buildStateTransform(Print3DPreview);
    const PerspectiveCameraState state = m_perspectiveCameraState.getStoredValue();
    if (state == TransitionPrint3DPreviewToPrint3DPreview) {
        // A reframing already under way starts its time again from where the node stands, and the
        // state stays as it is.
        m_transitionClock.start(now());
        m_reframeStartTransform = m_cameraNode->getTransform();
        return;
    }
    if (state != Print3DPreview)
        m_perspectiveCameraState.set(Print3DPreview);
    setApplicationEditionMode(kModePrint3D);
}

} // namespace core

// ----------------------------------------------------------------------------------------------
// Framing

namespace core {

void CameraManager::frame(const math::AABB3<float>& box, const math::Vector3<float>& indoor)
{
    if (!box.isValid() || !std::isfinite(indoor.x) || !std::isfinite(indoor.z))
        return;
    // Where the house's span goes in the view (x and y from -1 to 1): clear of the edges, and
    // low enough that the tool bar over the view's top and a band of sky under it stay above.
    constexpr float kHalfWidth = 0.72f, kLowest = -0.72f, kHighest = 0.45f;
    const float t = std::tan(m_perspectiveProjection.getFieldOfView() / 2.0f);
    const float aspect = m_perspectiveProjection.getAspectRatio() > 0.0f ? m_perspectiveProjection.getAspectRatio() : 1.0f;
    if (!(t > 0.0f) || !std::isfinite(t))
        return;
    setYaw(kFramingYaw);
    setOrbitPitch(kFramingPitch);
    // turn takes view axes to the world, and back takes world points into the view, where x and y
    // can be measured.
    const Q turn = yawPitch(m_yaw, m_orbitPitch);
    const Q back = Q::inverse(turn);
    const V3 towardsEye = Q::rotatePoint(turn, {0.0f, 0.0f, 1.0f});
    const V3 right = Q::rotatePoint(turn, {1.0f, 0.0f, 0.0f});
    const V3 up = Q::rotatePoint(turn, {0.0f, 1.0f, 0.0f});
    // Slid along the line of sight, a target stays where the view shows it: that keeps it at
    // eye level.
    const auto atEyeLevel = [&](const V3& p) {
        // For a point 1 above eye level and a towardsEye.y of 0.5, along is -2: the point slides 2
        // away from the eye. With a nearly level line of sight the division would blow up, so the
        // point stays.
        const float along = towardsEye.y > 1e-3f ? (kEyeHeight - p.y) / towardsEye.y : 0.0f;
        return p + towardsEye * along;
    };
    struct Span {
        float lowX = 1e9f, highX = -1e9f, lowY = 1e9f, highY = -1e9f;
        bool inFront = true;
    };
    // Where the corners land in the view from the orbit of this target and distance.
    const auto spanOf = [&](const V3& target, float distance) {
        Span span;
        for (int i = 0; i < 8; ++i) {
            const V3 c((i & 1) ? box.maximum.x : box.minimum.x, (i & 2) ? box.maximum.y : box.minimum.y,
                       (i & 4) ? box.maximum.z : box.minimum.z);
            const V3 p = Q::rotatePoint(back, c - target);
            // The eye is at +distance on the view's z axis. A corner behind it, or less than 0.5
            // in front, would flip sign or divide by almost nothing, so the span is given up.
            const float depth = distance - p.z;
            if (depth < 0.5f) {
                span.inFront = false;
                return span;
            }
            // With depth 10, aspect 1.6 and t 0.5 the view reaches 8 to each side, so a p.x of 4
            // lands at 0.5.
            span.lowX = std::min(span.lowX, p.x / (depth * aspect * t));
            span.highX = std::max(span.highX, p.x / (depth * aspect * t));
            span.lowY = std::min(span.lowY, p.y / (depth * t));
            span.highY = std::max(span.highY, p.y / (depth * t));
        }
        return span;
    };
    // At a distance, the target that puts the span's middle in the middle of its place.
    const auto centredAt = [&](float distance) {
        V3 target = atEyeLevel(box.center());
        // Moving the target also changes the depths, so one correction is not exact; each round
        // measures again and moves by what is left.
        for (int round = 0; round < 8; ++round) {
            const Span span = spanOf(target, distance);
            if (!span.inFront)
                break;
            const float offX = (span.lowX + span.highX) / 2;
            const float offY = (span.lowY + span.highY) / 2 - (kLowest + kHighest) / 2;
            target = atEyeLevel(target + right * (offX * distance * aspect * t) + up * (offY * distance * t));
        }
        return target;
    };
    const auto fits = [&](float distance, V3& target) {
        // target is written even when the answer is no, so the search below hands in a candidate
        // and copies it on success.
        target = centredAt(distance);
        const Span span = spanOf(target, distance);
        return span.inFront && span.highX - span.lowX <= 2 * kHalfWidth && span.highY - span.lowY <= kHighest - kLowest;
    };
    // The nearest distance at which the centred span fits; the farthest when none does.
    V3 target;
    float distance = kMaxOrbitDistance;
    if (!fits(kMaxOrbitDistance, target)) {
        target = centredAt(kMaxOrbitDistance);
    } else {
        float near = kMinDistance, far = kMaxOrbitDistance;
        V3 candidate;
        if (fits(near, candidate)) {
            far = near;
            target = candidate;
        }
        // Halves the gap between a distance that does not fit and one that does. At each step far
        // fits and target belongs to it; when kMinDistance fits already, the gap is 0 and the loop
        // does not run.
        for (int step = 0; step < 24 && far - near > 0.01f; ++step) {
            const float middle = (near + far) / 2;
            if (fits(middle, candidate)) {
                far = middle;
                target = candidate;
            } else {
                near = middle;
            }
        }
        distance = far;
    }
    setOrbitTarget(target);
    setOrbitDistance(distance);
    // Kept for the first visit after this framing; placeVisitor or takeFirstPersonStart uses it
    // once.
    m_firstPersonStart = V3(indoor.x, kEyeHeight, indoor.z);
    // A transition into 3D under way heads for the new orbit.
    buildStateTransform(OrbitalCamera);
    // Shown at once only in 3D with the orbit as the last stable state; otherwise just the stored
    // orbit transform changes here.
    if (getCameraState() == CameraState3D && m_lastStablePerspectiveState == OrbitalCamera)
        setCameraTransform(m_stateTransforms[OrbitalCamera]);
}

void CameraManager::takeFirstPersonStart()
{
    if (!m_firstPersonStart)
        return;
    setOrbitTarget(*m_firstPersonStart);
    m_firstPersonStart.reset();
}

void CameraManager::placeVisitor()
{
    V3 at;
    float facing = m_yaw;
    // The first visit after a framing goes to the room the framing picked.
    const V3 near = m_firstPersonStart ? *m_firstPersonStart : m_orbitTarget;
    // The scene is asked for a place to stand and a direction to face. Without a scene, on a
    // refusal or on values that are not finite, the visitor goes to the framed start if there is
    // one, keeping yaw and pitch.
    if (!m_scene || !m_scene->visitStart(near, m_yaw, at, facing) || !std::isfinite(at.x) || !std::isfinite(at.z) ||
        !std::isfinite(facing)) {
        takeFirstPersonStart();
        return;
    }
    // Used up here as well, or entering FPSCamera after the transition would move the visitor back
    // to the framed start.
    m_firstPersonStart.reset();
    setOrbitTarget({at.x, kEyeHeight, at.z});
    storeYaw(m_yaw, facing);
    storePitch(m_fpsPitch, 0.0f);
}

} // namespace core
