/*
 * Gathers what walls and rooms share as solids raised from a plan polygon: containment, bounding
 * box, volume filtering, listeners, saving and the search for joined walls. The derived kind
 * supplies the geometry, the height and the volumes, which are reached here through virtual calls
 * and the volumes property. Nothing here deletes a volume; that is left to the derived binding and
 * destructor.
 */
#include "Architecture/Structure.h"

#include <algorithm>
#include <deque>

#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"

namespace arch {

Volume::Volume(Structure* owner, const PlanGeometry& polygon, std::int32_t kind, float bottom, float top)
    : m_owner(owner), m_polygon(this, polygon), m_bottom(bottom), m_top(top), m_kind(kind)
{
}

bool Volume::containsPoint(const math::Vector2f& point) const
{
    // Holes are tested first, because a point in a hole also lies inside the contour around it and
    // would otherwise count as contained.
    const PlanGeometry& geometry = m_polygon.get();
    for (const math::Polygon2f& hole : geometry.holes)
        if (math::Polygon2f::contains(hole, point))
            return false;
    for (const math::Polygon2f& contour : geometry.contours)
        if (math::Polygon2f::contains(contour, point))
            return true;
    return false;
}

Structure::Structure(Storey* storey, Id id) : Element(storey, id)
{
    setKind(ElementType::Structure);
    if (m_storey)
        m_storey->getArchitectureForChange();
}

Structure::~Structure() = default;

math::AABB3f Structure::computeAABB() const
{
    math::AABB3f box;
    const float z0 = m_storey ? m_storey->getAltitude() : 0.0f;
    // With an altitude of 3 and a height of 2.5 the box spans z from 3 to 5.5; without a storey it
    // starts at 0.
    const float z1 = z0 + getHeight();
    for (const math::Polygon2<float>& ring : getGeometry().contours) {
        for (const math::Vector2f& p : ring)
            box.extend({p.x, p.y, z1});
        for (const math::Vector2f& p : ring)
            box.extend({p.x, p.y, z0});
    }
    return box;
}

void Structure::collectVolumes(std::vector<Volume*>& out, std::int32_t mask) const
{
    const VolumeList& all = m_volumes.get();
    out.reserve(out.size() + all.size());
    // Kind 14 passes mask 6, since 14 & 6 is 6, but not mask 1. A mask of 0 lets every volume
    // through.
    for (Volume* volume : all)
        if ((volume->kind() & mask) == mask)
            out.push_back(volume);
}

void Structure::removeListener(StructureListener* listener)
{
    // Erases the first match only, and addListener() does not look for duplicates, so a listener
    // added twice has to be removed twice.
    auto it = std::find(m_structureListeners.begin(), m_structureListeners.end(), listener);
    if (it != m_structureListeners.end())
        m_structureListeners.erase(it);
}

namespace {

// A wall stands for itself; a room for the walls along it.
std::vector<Wall*> wallsOf(const Structure* structure)
{
    std::vector<Wall*> out;
    if (!structure)
        return out;
    if (const Wall* wall = structure->asWall()) {
        out.push_back(const_cast<Wall*>(wall));
        return out;
    }
    std::vector<Element*> segments;
    structure->collectSegmentElements(segments);
    for (Element* element : segments)
        if (Wall* wall = element->asWall())
            out.push_back(wall);
    return out;
}

} // namespace

bool Structure::isConnectedTo(const Structure* other) const
{
    // A null structure gives no targets, so the answer is then false.
    const std::vector<Wall*> targets = wallsOf(other);
    std::deque<Wall*> queue;
    std::vector<Wall*> seen;
    for (Wall* wall : wallsOf(this)) {
        queue.push_back(wall);
        seen.push_back(wall);
    }
    // Breadth-first search. A wall is marked as seen when it is queued, so closed loops of walls
    // end. Structures that share a wall are connected without a further step.
    while (!queue.empty()) {
        Wall* current = queue.front();
        queue.pop_front();
        if (std::find(targets.begin(), targets.end(), current) != targets.end())
            return true;
        for (int end = 0; end < 2; ++end) {
            std::vector<Wall*> joined;
            current->wallsAtEnd(end, joined);
            for (Wall* next : joined)
                if (std::find(seen.begin(), seen.end(), next) == seen.end()) {
                    seen.push_back(next);
                    queue.push_back(next);
                }
        }
    }
    return false;
}

math::Vector2f Structure::getContourCentroid() const
{
    const PlanGeometry& geometry = getGeometry();
    if (geometry.contours.empty())
        return math::Vector2f(0.0f, 0.0f);
    math::Polygon2f contour = geometry.contours.front();
    return contour.centroid();
}

void Structure::notifyUpdated()
{
    // Iterates over a copy, so a listener can add or remove itself during its callback without
    // invalidating the loop.
    const std::vector<StructureListener*> copy = m_structureListeners;
    for (StructureListener* listener : copy)
        listener->onStructureUpdated(this);
}

void Structure::fromProto(const proto::arch::Structure& message)
{
    loadFromProto(message.super());
    if (m_storey)
        m_storey->getArchitectureForChange();
}

void Structure::toProto(proto::arch::Structure* message) const
{
    saveToProto(message->mutable_super());
}

} // namespace arch
