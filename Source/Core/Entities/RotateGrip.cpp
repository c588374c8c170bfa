/*
 * Turns a pointer drag into a signed angle about the node the grip hangs under and passes it to
 * one listener. The small entity on the grip's node receives the drag calls and forwards them to
 * beginDrag, moveDrag and endDrag, which share the stored drag origin and the last angle. Each
 * move measures from the origin, not from the previous move, so the listener gets the whole turn
 * so far. Visibility and on-screen size are settled apart from this, by two bindings that update()
 * reads.
 */
#include "Core/Entities/RotateGrip.h"

#include "Core/Entities/GripPicture.h"
#include "Core/Presentation/Settings.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Math/Vector2.h"

namespace core {

namespace {
// Stands for "no drag" in m_dragOrigin; isDragging() compares against it, so no separate flag has
// to be kept in step.
const math::Vector3<float> kNoDragPoint(RotateGrip::kNoDrag, RotateGrip::kNoDrag, RotateGrip::kNoDrag);
}

void RotateGrip::RotateGripEntity::onDragBegin(SubEntity*, const math::Vector3<float>& point, bool)
{
    m_grip->beginDrag(point);
}

int RotateGrip::RotateGripEntity::onDragMove(SubEntity*, const math::Vector3<float>& point, bool)
{
    m_grip->moveDrag(point);
    return true;
}

int RotateGrip::RotateGripEntity::onDragEnd(SubEntity*, const math::Vector3<float>&, bool)
{
    m_grip->endDrag();
    return true;
}

RotateGrip::RotateGrip(EditorContext& context)
    : m_node(new engine3D::SceneNode()), m_dragOrigin(this, kNoDragPoint), m_visibleRequest(this, false),
      m_visibleDirty(this), m_scaleDirty(this)
{
    m_entity.reset(new RotateGripEntity(this, context));
    m_entity->onAddedToScene();
    m_node->attachObject(m_entity.get());
    // Off-centre: the arrow circle's corner sits on the centre it turns about.
    const float lo = -43.928574f, hi = 60.000004f, loZ = -60.000004f, hiZ = 43.92857f;
    // The node's origin, about which the picture turns, falls at u = 43.93 / 103.93 = 0.42 and v =
    // 60 / 103.93 = 0.58.
    const math::Vector3<float> corners[4] = {{lo, 5, loZ}, {hi, 5, loZ}, {hi, 5, hiZ}, {lo, 5, hiZ}};
    const math::Vector2<float> uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GripPicture::build(*m_entity, "rotateGrip", "rotateGripOverlay", "rotateGrip", "rotateGripOverlay",
                       "controlPoint_arrowCircle.webp", corners, uvs, m_mainPart, m_overlayPart);
}

RotateGrip::~RotateGrip()
{
    // The node goes first (it leaves its parent), then the entity it carried.
    m_node->detachObject(m_entity.get());
    m_node.reset();
    m_entity->onRemovedFromScene();
    m_entity.reset();
}

void RotateGrip::update()
{
    // The counts themselves are discarded; reading them is what lets the bindings apply visibility
    // and scale.
    m_visibleDirty.get();
    m_scaleDirty.get();
}

// Stores a request only: the parts change when the visibility binding next runs, so isVisible()
// may still give the old state.
void RotateGrip::setVisible(bool visible) { m_visibleRequest.set(visible); }

bool RotateGrip::isVisible() const { return m_entity->isVisible(); }

void RotateGrip::setPosition(const math::Vector3<float>& position) { m_node->setPosition(position); }

void RotateGrip::setOrientation(const math::Quaternion<float>& orientation) { m_node->setOrientation(orientation); }

void RotateGrip::attachTo(engine3D::SceneNode* parent) { m_node->setParent(parent); }

void RotateGrip::detachFrom(engine3D::SceneNode* parent)
{
    // A grip already hung under another node stays there.
    if (m_node->getParent() == parent)
        m_node->setParent(nullptr);
}

bool RotateGrip::isDragging() const { return m_dragOrigin.get() != kNoDragPoint; }

bool RotateGrip::isSnapEnabled() const
{
    // The two fixed modes overrule the settings; otherwise the user's setting decides, and without
    // settings there is no snapping.
    if (m_snapMode == SnapAlways)
        return true;
    if (m_snapMode == SnapNever)
        return false;
    Settings* settings = m_entity->services().settings;
    return settings && settings->isSnapEnabled();
}

void RotateGrip::beginDrag(const math::Vector3<float>& point)
{
    // Set before the listener is told, so isDragging() is already true inside onRotateBegin.
    m_dragOrigin.set(point);
    m_lastAngle = 0.0f;
    if (m_listener)
        m_listener->onRotateBegin(this);
}

bool RotateGrip::angleAbout(const math::Vector3<float>& centre, const math::Vector3<float>& origin,
                            const math::Vector3<float>& point, float& angle)
{
    const math::Vector3<float> u = (origin - centre).normalizedOrZero(math::kEpsilon);
    const math::Vector3<float> v = (point - centre).normalizedOrZero(math::kEpsilon);
    // Height is dropped and z comes first, which makes a turn from +z towards +x positive about
    // +y: origin along +z gives (1, 0), point along +x gives (0, 1), a quarter turn.
    const math::Vector2<float> a(u.z, u.x);
    const math::Vector2<float> b(v.z, v.x);
    if (a.length() <= math::kEpsilon || b.length() <= math::kEpsilon)
        return false;
    angle = math::Vector2<float>::signedAngle(a, b);
    return true;
}

void RotateGrip::moveDrag(const math::Vector3<float>& point)
{
    engine3D::SceneNode* parent = m_node->getParent();
    const math::Vector3<float> centre = parent ? parent->getWorldTransform().position : math::Vector3<float>();
    float angle = 0.0f;
    // On the centre there is no direction: the turn stays where it was rather than jump.
    if (angleAbout(centre, m_dragOrigin.getStoredValue(), point, angle))
        m_lastAngle = angle;
    if (m_listener)
        m_listener->onRotate(this, m_lastAngle);
}

void RotateGrip::endDrag()
{
    // Cleared first, so the listener finds isDragging() false inside onRotateEnd.
    m_dragOrigin.set(kNoDragPoint);
    if (m_listener)
        m_listener->onRotateEnd(this);
}

unsigned int RotateGrip::visibleDirtyBinding()
{
    GripPicture::applyVisibility(m_mainPart, m_overlayPart, GripPicture::shown(m_entity->services(), m_visibleRequest.get()));
    return GripPicture::nextCount(m_visibleDirty);
}

unsigned int RotateGrip::scaleDirtyBinding()
{
    // The node's own scale does not move its world position, so setting it below cannot feed back
    // into this measurement.
    const float f = GripPicture::screenScale(m_entity->services(), m_node->getWorldTransform().position);
    m_node->setScale({f, f, f});
    return GripPicture::nextCount(m_scaleDirty);
}

} // namespace core
