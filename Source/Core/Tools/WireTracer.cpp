/*
 * Draws a wire on the ground plane in a single drag. The press gives a snapped start point, the
 * first move that is long enough opens the transaction and creates the wire, and later moves snap
 * its end and set both end points again. The release ends the transaction, or cancels it when the
 * storey has an invalid element. m_storey is set while a drag can draw, and m_wire only once the
 * wire exists and its transaction is open.
 */
#include "Core/Tools/WireTracer.h"

#include <algorithm>

#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wire.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Tools/SelectionActions.h"
#include "Core/Tools/ToolGestures.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

namespace {

namespace tg = toolGestures;

// No snapping without a camera to tell the width of the view.
float snapRadius(const EditorContext& context)
{
    CameraManager* cameras = tg::cameraManager(context);
    return cameras ? cameras->getOrthoViewWidth() * 0.01f : 0.0f;
}

} // namespace

// A second touch point or a mouse gesture without the primary button is refused: mask 2 fails,
// mask 3 passes.
bool acceptsGesture(const engine3D::GUIGestureState& gesture)
{
    return gesture.pointerCount <= 1 && (gesture.buttons == 0 || (gesture.buttons & 1));
}

bool groundPoint(const EditorContext& context, const engine3D::GUIPixel& pixel, math::Vector3<float>& out)
{
    SceneManager* s = tg::sceneManager(context);
    if (!s)
        return false;
    // A normal along y with distance 0 is the plane y = 0. Only x and z are limited afterwards.
    out = s->screenToPlane(pixel, PickPlane{{0.0f, 1.0f, 0.0f}, 0.0f});
    out.x = std::clamp(out.x, -WireTracer::kLimit, WireTracer::kLimit);
    out.z = std::clamp(out.z, -WireTracer::kLimit, WireTracer::kLimit);
    return true;
}

// Gives the first entity bound to the element, or null when there is no active storey node, no
// element or no match.
ElementEntity* entityOfElement(const EditorContext& context, const arch::Element* element)
{
    StoreyNode* node = tg::activeStoreyNode(context);
    if (!node || !element)
        return nullptr;
    for (ElementEntity* entity : node->getEntities())
        if (entity && entity->isBoundTo(element))
            return entity;
    return nullptr;
}

void WireTracer::cancel()
{
    m_trace.cancel();
    // Cancelling takes back the wire created in the transaction, so the pointer must not outlive
    // it.
    m_wire = nullptr;
    m_storey = nullptr;
}

bool WireTracer::onTap(const engine3D::GUIGestureState& gesture)
{
    if (!acceptsGesture(gesture))
        return false;
    m_context.resetSelectedTool();
    return true;
}

bool WireTracer::onDragBegin(const engine3D::GUIGestureState& gesture)
{
    // groundPoint fails without a scene manager, which is why sceneManager() is used unchecked
    // further down. The gesture is tested first, so a refused one leaves m_start alone.
    if (!acceptsGesture(gesture) || !groundPoint(m_context, gesture.gestureStart, m_start))
        return false;
    // Held until the drag moves, as for every tracer.
    if (CameraManager* cameras = tg::cameraManager(m_context))
        cameras->setBorderScrollSuppressed(true);
    m_storey = tg::activeStorey(m_context);
    tg::sceneManager(m_context)->snapNode(m_wire, m_start, snapRadius(m_context));
    return true;
}

bool WireTracer::onDragMove(const engine3D::GUIGestureState& gesture)
{
    if (!acceptsGesture(gesture))
        return false;
    tg::scrollAtBorder(m_context, gesture.current);
    math::Vector3<float> point;
    if (!m_storey || !groundPoint(m_context, gesture.current, point))
        return false;
    if (m_wire) {
        tg::sceneManager(m_context)->snapNode(m_wire, point, snapRadius(m_context));
        m_wire->setEndPoints(m_start, point);
        return true;
    }
    const float length = (point - m_start).length();
    // The second limit is 1.5 % of the view width: a view 40 wide has a snap radius of 0.4 and
    // needs more than 0.6. Without a camera the radius is 0 and kMinLength alone decides.
    if (length > kMinLength && length > snapRadius(m_context) * 1.5f) {
        // Begun before createWire, so that the wire's creation is part of the undo step.
        m_trace = m_context.getSession().begin("Draw wire");
        arch::ShallowWire snapshot;
        snapshot.startPoint = m_start;
        snapshot.endPoint = point;
        m_wire = m_storey->createWire(snapshot);
        if (m_selection)
            if (ElementEntity* entity = entityOfElement(m_context, m_wire))
                m_selection->select(entity);
        if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance())
            p->analyticsLogEvent("Add new wire", false);
    }
    return true;
}

bool WireTracer::onDragEnd(const engine3D::GUIGestureState& gesture)
{
    // The gesture itself is not tested here, so a drag under way is closed even if the buttons or
    // touch count have changed since.
    if (!m_storey)
        return false;
    if (CameraManager* cameras = tg::cameraManager(m_context))
        cameras->stopBorderScrolling(gesture.current, false);
    // No wire means no transaction was opened, so only the storey has to be dropped.
    if (!m_wire) {
        m_storey = nullptr;
        return true;
    }
    if (m_storey->hasInvalidElement()) {
        cancel();
    } else {
        m_trace.end(true);
    }
    m_wire = nullptr;
    m_storey = nullptr;
    return true;
}

} // namespace core
