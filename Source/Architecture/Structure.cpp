#include "Architecture/Structure.h"

#include "Architecture/Storey.h"
#include "Architecture/architecture.pb.h"

namespace arch {

Volume::Volume(Structure* owner, const PlanGeometry& polygon, std::int32_t kind, float bottom, float top)
    : m_owner(owner), m_polygon(this, polygon), m_bottom(bottom), m_top(top), m_kind(kind)
{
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
    for (Volume* volume : all)
        if ((volume->kind() & mask) == mask)
            out.push_back(volume);
}

void Structure::notifyUpdated()
{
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
