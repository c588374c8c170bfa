// The input operations that set camera parameters or start its animations.
#include "Core/Presentation/CameraManager.h"

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <cmath>

namespace core {

namespace {

using V3 = math::Vector3<float>;

constexpr EEditionModeState kMode2D = EditionModeStateEditionMode2D;
constexpr EEditionModeState kMode3D = EditionModeStateEditionMode3D;
constexpr int kModifierCtrl = engine3D::Ctrl;
// A wheel event is applied as this many small steps, each computed from the last result, so the
// zoom compounds smoothly instead of jumping by one large amount.
constexpr int kWheelSteps = 20;

enum EDirection { DirectionNone, DirectionLeft, DirectionRight, DirectionForward, DirectionBackward };

// Both the QWERTY and the AZERTY placements move.
EDirection directionOf(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Q:
    case Qt::Key_A:
        return DirectionLeft;
    case Qt::Key_Right:
    case Qt::Key_D:
        return DirectionRight;
    case Qt::Key_Up:
    case Qt::Key_W:
    case Qt::Key_Z:
        return DirectionForward;
    case Qt::Key_Down:
    case Qt::Key_S:
        return DirectionBackward;
    default:
        return DirectionNone;
    }
}

V3 stepOf(EDirection direction)
{
    switch (direction) {
    case DirectionLeft:
        return {-1.0f, 0.0f, 0.0f};
    case DirectionRight:
        return {1.0f, 0.0f, 0.0f};
    case DirectionForward:
        return {0.0f, 0.0f, 1.0f};
    case DirectionBackward:
        return {0.0f, 0.0f, -1.0f};
    default:
        return {};
    }
}

// Takes a step back; after Ctrl was involved a component stops at zero instead of crossing it.
float takeBack(float value, float step, bool stopAtZero)
{
    // An untouched axis returns here, so releasing a sideways key leaves the forward component
    // alone, even when components are to stop at zero.
    if (step == 0.0f)
        return value;
    const float result = value + step;
    // With left held, Ctrl sets the move to 0; the release then adds 1, and without this test the
    // camera would drift right. A result of exactly 0 passes through.
    if (stopAtZero && (value == 0.0f || (value < 0.0f) != (result < 0.0f)) && result != 0.0f)
        return 0.0f;
    return result;
}

} // namespace

void CameraManager::onWheel(int delta)
{
    if (!m_camera.get())
        return;
    // A delta of 120 gives s = 0.06. In the plan each step then multiplies the zoom by 0.988, and
    // twenty of them leave about 0.785 of it.
    const float s = float(delta) / 100.0f / 20.0f;
    if (m_editionModeState.get() != kMode2D) {
        const bool preview = m_perspectiveCameraState.getStoredValue() == Print3DPreview;
        // Outside the plan the wheel changes a distance. The step grows with the distance, and the
        // added 1 keeps it from shrinking to nothing at kMinDistance.
        float c = preview ? m_previewDistance : m_orbitDistance;
        for (int i = 0; i < kWheelSteps; ++i)
            c = c - 0.25f * s * ((c - kMinDistance) * 0.6f + 1.0f);
        if (preview)
            setPrint3DPreviewDistance(c);
        else
            setOrbitDistance(c);
        requestRedraw();
        return;
    }
    if (m_cameraState.getStoredValue() == CameraStateRetarget2D)
        return;
    float c = m_orthoZoom.getStoredValue();
    for (int i = 0; i < kWheelSteps; ++i)
        c = c - s * c / 5.0f;
    setOrthoZoom(c);
    requestRedraw();
}

void CameraManager::onRotateGesture(int angle)
{
    if (!m_camera.get() || m_editionModeState.get() != kMode3D || m_cameraState.getStoredValue() != CameraState3D)
        return;
    // Radians per unit of angle: a view 600 high gives 5.585 / 800, about 0.007. A view with no
    // height yet falls back to 0.1 instead of dividing by zero.
    const float factor = m_viewHeight > 0 ? 5.5850534f / (float(m_viewHeight) * 4.0f / 3.0f) : 0.1f;
    const float d = float(angle) * factor;
    switch (m_perspectiveCameraState.getStoredValue()) {
    case OrbitalCamera:
        storeYaw(m_yaw, m_yaw + d);
        break;
    case Print3DPreview:
        storeYaw(m_previewYaw, m_previewYaw + d);
        break;
    // First person turns the other way: here the yaw turns the viewer in place, not the eye round
    // a target.
    case FPSCamera:
        storeYaw(m_yaw, m_yaw - d);
        break;
    default:
        return;
    }
    requestRedraw();
}

void CameraManager::beginDrag(const math::Vector2<int>&)
{
    m_interacting.set(true);
    hideCotation();
    requestRedraw();
}

void CameraManager::endDrag(const math::Vector2<int>&)
{
    m_interacting.set(false);
    requestRedraw();
}

void CameraManager::beginPinch()
{
    // updatePinch divides these start values by the scale, so they must be taken here first: a
    // start distance of 10 at scale 2 gives 5, however many updates arrive in between.
    m_pinchStartDistance =
        m_perspectiveCameraState.getStoredValue() == Print3DPreview ? m_previewDistance : m_orbitDistance;
    m_pinchStartZoom = m_orthoZoom.getStoredValue();
    m_interacting.set(true);
    requestRedraw();
}

void CameraManager::updatePinch(const math::Vector2<int>& centre, float scale)
{
    // The recognizer never reports 0, but a caller's value must not divide by it either.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return;
    const CameraState cameraState = m_cameraState.getStoredValue();
    if (cameraState == CameraState3D) {
        const PerspectiveCameraState state = m_perspectiveCameraState.getStoredValue();
        if (state == OrbitalCamera)
            setOrbitDistance(m_pinchStartDistance / scale);
        else if (state == Print3DPreview)
            setPrint3DPreviewDistance(m_pinchStartDistance / scale);
        requestRedraw();
        return;
    }
    if (cameraState != CameraState2D)
        return;
    // Zooming shifts the ground under the fingers. The point is taken before and after, and the
    // target moves by the difference: 4 before and 3 after moves it by +1, so the same point stays
    // under the centre.
    V3 before;
    const bool anchored = groundPointUnder(centre, before);
    setOrthoZoom(m_pinchStartZoom / scale);
    V3 after;
    if (anchored && groundPointUnder(centre, after)) {
        setOrbitTarget({m_orbitTarget.x + before.x - after.x, kPlanEyeHeight, m_orbitTarget.z + before.z - after.z});
        m_planTransform.position = planEyePoint();
        setCameraTransform(m_planTransform);
    }
    requestRedraw();
}

void CameraManager::updatePinch(const engine3D::GUIGestureState& pinch)
{
    if (isSet(pinch.current))
        updatePinch(pinch.current, pinch.pinchScale);
}

void CameraManager::endPinch()
{
    m_interacting.set(false);
    requestRedraw();
}

void CameraManager::setBorderZone(int side, float width)
{
    // Sides are 0 left, 1 right, 2 top and 3 bottom, as updateBorderScrolling reads them. A bad
    // side or width leaves the zones as they were; a negative width becomes 0.
    if (side < 0 || side > 3 || !std::isfinite(width))
        return;
    m_borderZones[side] = std::max(width, 0.0f);
}

float CameraManager::getBorderZone(int side) const { return side >= 0 && side <= 3 ? m_borderZones[side] : 0.0f; }

void CameraManager::updateBorderScrolling(const math::Vector2<int>& pixel, bool inverted, bool force)
{
    if (m_cameraState.getStoredValue() != CameraState2D && !force)
        return;
    const float W = float(m_viewWidth);
    const float H = float(m_viewHeight);
    const float x = float(pixel.x);
    const float y = float(pixel.y);
    const int s = inverted ? 1 : -1;
    const float left = m_borderZones[0], right = m_borderZones[1], top = m_borderZones[2], bottom = m_borderZones[3];
    // Not inverted, s is -1: the right edge gives x = 1 and the top gives y = -1. Where zones
    // overlap, right and bottom win because they are tested first.
    math::Vector2<int> step((x >= W - right) ? -s : (x <= left ? s : 0), (y >= H - bottom) ? -s : (y <= top ? s : 0));

    // Suppression lasts until the pointer leaves the edge zones, so while it is set a pointer
    // already at an edge does not scroll.
    if (step == math::Vector2<int>())
        m_borderScrollSuppressed = false;
    else if (m_borderScrollSuppressed)
        step = {0, 0};
    else
        m_borderScrollPending = true;

    const math::Vector2<int> previous = m_borderScrollStep;
    m_borderScrollStep = step;
    // A step is added only when it changes, so resting at an edge does not speed up with each
    // call. The y is negated because pixel y counts down while forward is +z.
    if (step != math::Vector2<int>() && step != previous)
        m_borderScrollTotal += V3(float(step.x), 0.0f, float(-step.y));
    else if (step == math::Vector2<int>() && previous != math::Vector2<int>())
        m_borderScrollTotal = {0.0f, 0.0f, 0.0f};
}

void CameraManager::setKeyboardMove(const V3& move)
{
    if (move == m_keyboardMove)
        return;
    const bool wasStill = m_keyboardMove == V3();
    m_keyboardMove = move;
    if (wasStill) {
        // The camera may have rested without frames for a while; starting the clock here keeps
        // that pause out of the first movement step.
        m_moveClock.start(now());
        m_interacting.set(true);
        requestRedraw();
    } else if (move == V3()) {
        m_interacting.set(false);
        requestRedraw();
    }
}

bool* CameraManager::heldFlag(int direction)
{
    switch (direction) {
    case DirectionLeft:
        return &m_leftHeld;
    case DirectionRight:
        return &m_rightHeld;
    case DirectionForward:
        return &m_forwardHeld;
    case DirectionBackward:
        return &m_backwardHeld;
    default:
        return nullptr;
    }
}

bool CameraManager::onKeyPress(int key, int modifiers)
{
    // Ctrl combinations stop the movement but leave the held flags set, so the later release still
    // finds its press, and onKeyRelease has to allow for a move already at zero.
    if (modifiers & kModifierCtrl) {
        setKeyboardMove(V3());
        m_ctrlInvolved = true;
        return false;
    }
    hideCotation();
    const EDirection direction = directionOf(key);
    if (bool* held = heldFlag(direction)) {
        // Key repeat sends more presses while the key is down; the flag lets just the first one
        // add its step. Two keys for one direction share the flag.
        if (!*held) {
            *held = true;
            setKeyboardMove(m_keyboardMove + stepOf(direction));
        }
        return true;
    }
    if (key != Qt::Key_C)
        return false;
    // C switches between orbit and first person only from those two settled states; otherwise it
    // is consumed without effect.
    if (m_cameraState.getStoredValue() == CameraState3D) {
        const PerspectiveCameraState state = m_perspectiveCameraState.getStoredValue();
        if (state == FPSCamera)
            m_perspectiveCameraState.set(TransitionToOrbital);
        else if (state == OrbitalCamera)
            m_perspectiveCameraState.set(TransitionToFPS);
    }
    return true;
}

bool CameraManager::onKeyRelease(int key, int modifiers)
{
    const EDirection direction = directionOf(key);
    bool* held = heldFlag(direction);
    if (!held) {
        if (!(modifiers & kModifierCtrl))
            m_ctrlInvolved = false;
        return false;
    }
    // A release without its press (focus came back with the key down) must not start a drift.
    if (*held) {
        const bool stopAtZero = (modifiers & kModifierCtrl) || m_ctrlInvolved;
        const V3 step = stepOf(direction);
        V3 move = m_keyboardMove;
        move.x = takeBack(move.x, -step.x, stopAtZero);
        move.z = takeBack(move.z, -step.z, stopAtZero);
        *held = false;
        setKeyboardMove(move);
    }
    return true;
}

void CameraManager::onLeftStickPressed() { setKeyboardMove(V3()); }

void CameraManager::onLeftStickReleased() { setKeyboardMove(V3()); }

void CameraManager::onLeftStickMoved(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    const PerspectiveCameraState state = m_perspectiveCameraState.getStoredValue();
    if (state == OrbitalCamera || state == Print3DPreview || state == FPSCamera) {
        if (state == Print3DPreview)
            m_previewIdleClock.start(now());
        // The stick writes the same movement vector as the keys, replacing their sum rather than
        // adding to it.
        setKeyboardMove({x, 0.0f, y});
    }
}

void CameraManager::onRightStickPressed() { m_stickLook = {0.0f, 0.0f}; }

void CameraManager::onRightStickReleased() { m_stickLook = {0.0f, 0.0f}; }

void CameraManager::onRightStickMoved(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    const PerspectiveCameraState state = m_perspectiveCameraState.getStoredValue();
    math::Vector2<float> look;
    if (state == OrbitalCamera || state == Print3DPreview) {
        if (state == Print3DPreview)
            m_previewIdleClock.start(now());
        look = {x, -y};
    } else if (state == FPSCamera) {
        look = {-x, y};
    } else {
        return;
    }
    // Only a look that begins from rest starts the clock; restarting it on each event would cut
    // time out of the running frame step.
    if (m_stickLook == math::Vector2<float>() && look != math::Vector2<float>())
        m_lookClock.start(now());
    m_stickLook = look;
}

} // namespace core
