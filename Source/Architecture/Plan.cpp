/*
 * Keeps the placement, box, image size and opacity of a plan and moves them to and from its
 * protobuf message. Undoable moves enter through setTransform, which pushes a command built on
 * setTransformWithoutCommand; that stores the value, marks the box dirty and tells the listeners.
 * Loading writes the members directly, converts older 2D layouts and replaces damaged values, so
 * it does its own dirty marking and notification.
 */
#include "Architecture/Plan.h"

#include <algorithm>
#include <cmath>

#include "Architecture/ProtoMath.h"
#include "Architecture/SetPropertyCommand.h"
#include "Architecture/Storey.h"
#include "Architecture/architecture.pb.h"
#include "Platform/Logger.h"

namespace arch {

Plan::Plan(const math::Transform3f& transform, const math::AABB3f& bounds, const math::Vector2f& echelle,
           Storey* storey, Id id, float imageRatio, float opacity, const std::string& typeName)
    : Element(storey, id), m_transform(unplacedTransform()), m_bounds(bounds), m_typeName(typeName), m_echelle(echelle),
      m_imageRatio(imageRatio), m_opacity(this, opacity)
{
    // The member starts as the unplaced transform, so a real placement differs from it and gets
    // past the setter's early return.
    setTransformWithoutCommand(transform);
    setKind(ElementType::Plan);
    if (m_storey) {
        m_storey->getArchitectureForChange();
        m_storey->addPlan(this);
    }
}

Plan::Plan(Storey* storey) : Element(storey, Id()), m_transform(unplacedTransform())
{
    setKind(ElementType::Plan);
}

Plan::~Plan() = default;

math::AABB3f Plan::computeAABB() const
{
    return m_bounds.transformedByTransform3(m_transform);
}

void Plan::notifyTransform()
{
    const math::Transform3f value = m_transform;
    // Walks a copy, so a callback may add or remove listeners without breaking the loop; one
    // removed during the pass is still called in it. If a callback moves the plan again, the rest
    // of this pass still gets the value it began with.
    const std::vector<PlanListener*> copy = m_planListeners;
    for (PlanListener* listener : copy)
        listener->onTransformChanged(this, value);
}

void Plan::setTransformWithoutCommand(const math::Transform3f& transform)
{
    // Exact comparison by component: q and -q count as different, though they are the same
    // rotation.
    if (transform.position == m_transform.position && transform.scale == m_transform.scale
        && transform.orientation.w == m_transform.orientation.w && transform.orientation.x == m_transform.orientation.x
        && transform.orientation.y == m_transform.orientation.y && transform.orientation.z == m_transform.orientation.z)
        return;
    m_transform = transform;
    m_aabb.markDirty();
    notifyTransform();
}

void Plan::setTransform(const math::Transform3f& transform)
{
    pushSetProperty(getArchitecture(), m_id, &Plan::setTransformWithoutCommand, math::Transform3f(m_transform),
                    transform);
}

void Plan::removeListener(PlanListener* listener)
{
    // Removes the first match only, so a listener added twice needs two removals; an unknown one
    // is ignored.
    auto it = std::find(m_planListeners.begin(), m_planListeners.end(), listener);
    if (it != m_planListeners.end())
        m_planListeners.erase(it);
}

void Plan::saveToProto(proto::arch::Plan* message) const
{
    Element::saveToProto(message->mutable_super());
    toProto(m_transform, message->mutable_transform());
    message->set_type_name(m_typeName);
    toProto(m_echelle, message->mutable_echelle());
    message->set_imageratio(m_imageRatio);
    message->set_opacity(m_opacity.get());
}

void Plan::loadFromProto(const proto::arch::Plan& message)
{
    m_typeName = message.type_name();
    Element::loadFromProto(message.super());
    if (message.has_deprecated_transform2()) {
        const proto::math::Transform2f& old = message.deprecated_transform2();
        const float altitude = m_storey ? m_storey->getAltitude() : 0.0f;
        // Old x becomes z and old y becomes x, with the height taken from the storey: (2, 5) at
        // altitude 3 gives (5, 3, 2).
        m_transform.position = {old.position().y(), altitude, old.position().x()};
        m_transform.orientation = headingFrom2D(old.orientation().s(), old.orientation().c(), 1);
        m_transform.scale = {old.scale().y(), 1.0f, old.scale().x()};
    } else {
        m_transform = fromProto(message.transform());
    }
    m_transform = loadedTransform(m_transform, "plan", m_id);
    m_aabb.markDirty();
    notifyTransform();
    if (message.has_deprecated_aabb2()) {
        // Older plans kept a flat box; its vertical extent is that of its larger side.
        const proto::math::AABB2f& box = message.deprecated_aabb2();
        const math::Vector2f low = finiteOr(fromProto(box.minimum()), "plan box", m_id);
        const math::Vector2f high = finiteOr(fromProto(box.maximum()), "plan box", m_id);
        // Axes swap as for the position: corners (1, 2) and (4, 6) give (2, 2, 1) and (6, 6, 4).
        m_bounds.minimum = {low.y, std::max(low.x, low.y), low.x};
        m_bounds.maximum = {high.y, std::max(high.x, high.y), high.x};
    }
    // Without its image size the plan keeps a unit square, so it can still be seen and fixed.
    const math::Vector2f echelle = fromProto(message.echelle());
    const float ratio = message.imageratio();
    // NaN fails the first comparison, so it is refused along with zero and negative values.
    const auto positive = [](float value, LoadedRange range) { return value > 0.0f && value <= range.high; };
    if (!message.has_echelle() || !message.has_imageratio() || !positive(ratio, kLoadedFactor)
        || !positive(echelle.x, kLoadedCoordinate) || !positive(echelle.y, kLoadedCoordinate)) {
        LOG_WARNING("Plan %u has no image size; it is shown as a unit square", m_id.value());
        // Size and ratio are replaced together, even when only one of them is bad.
        m_echelle = math::Vector2f(1.0f, 1.0f);
        m_imageRatio = 1.0f;
    } else {
        m_echelle = echelle;
        m_imageRatio = ratio;
    }
    m_opacity.set(loadedOr(message.opacity(), kLoadedFraction, 1.0f, "plan opacity", m_id));
    setKind(ElementType::Plan);
    if (m_storey)
        m_storey->getArchitectureForChange();
}

} // namespace arch
