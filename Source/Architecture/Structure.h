#pragma once

#include <cstdint>
#include <vector>

#include "Architecture/Element.h"
#include "Math/MultiPolygon.h"
#include "Math/Polygon2.h"
#include "Utilities/Property.h"

namespace proto {
namespace arch {

class Object;
class Structure;
} // namespace arch
} // namespace proto

namespace arch {

class Structure;
class NodeList;

using PlanGeometry = math::MultiPolygon<math::Polygon2<float>>;

// A prism of a structure: a polygon set between two altitudes, with kind bits.
class Volume {
public:
    Volume(Structure* owner, const PlanGeometry& polygon, std::int32_t kind, float bottom, float top);

    Structure* owner() const { return m_owner; }
    const PlanGeometry& polygon() const { return m_polygon.get(); }
    float bottom() const { return m_bottom; }
    float top() const { return m_top; }
    std::int32_t kind() const { return m_kind; }
    // Outside every hole and inside some contour.
    bool containsPoint(const math::Vector2f& point) const;

    void emptySlot() {}

private:
    Structure* m_owner;
    utilities::BasicProperty<PlanGeometry, Volume, &Volume::emptySlot> m_polygon;
    float m_bottom;
    float m_top;
    std::int32_t m_kind;
};

class StructureListener {
public:
    virtual ~StructureListener() = default;
    virtual void onStructureChanged(Structure* /*structure*/) {}
    virtual void onStructureUpdated(Structure* /*structure*/) {}
};

// Base of the elements with a plan geometry and a height (walls and rooms).
class Structure : public Element {
public:
    using VolumeList = std::vector<Volume*>;

    Structure(Storey* storey, Id id);
    ~Structure() override;

    Structure* asStructure() override { return this; }
    const Structure* asStructure() const override { return this; }
    // The geometry raised from the storey's altitude to the altitude plus the height.
    math::AABB3f computeAABB() const override;

    virtual float getHeight() const = 0;
    // Undoable: the height of every face. Walls and rooms have faces; a structure without
    // any keeps its height.
    virtual void setHeight(float /*height*/) {}
    virtual const PlanGeometry& getGeometry() const = 0;
    virtual void collectAnchorElements(std::vector<Element*>& out) const = 0;
    virtual void collectNodeLists(std::vector<NodeList*>& out) const = 0;
    // Makes the volumes of one evaluation; deletes those of the previous one first.
    virtual VolumeList volumesBinding() = 0;

    const VolumeList& volumes() const { return m_volumes.get(); }
    // The volumes whose kind holds every bit of the mask.
    void collectVolumes(std::vector<Volume*>& out, std::int32_t mask) const;

    void addListener(StructureListener* listener) { m_structureListeners.push_back(listener); }
    void removeListener(StructureListener* listener);
    void notifyUpdated();

    // The walls along the structure (a room's contour then holes); a wall has none.
    virtual void collectSegmentElements(std::vector<Element*>& /*out*/) const {}
    // The objects standing on the structure's floor; none for a wall.
    virtual void collectPlans(std::vector<Object*>& /*out*/) const {}
    // Whether walls joined at their control points lead from this structure to the other.
    bool isConnectedTo(const Structure* other) const;
    // The centroid of a copy of the first contour of the geometry; (0, 0) without one.
    math::Vector2f getContourCentroid() const;

    void fromProto(const proto::arch::Structure& message);
    void toProto(proto::arch::Structure* message) const;

protected:
    // The volumes of the last evaluation, for the kind's binding and destructor to delete.
    const VolumeList& storedVolumes() const { return m_volumes.getStoredValue(); }

private:
    VolumeList volumesBindingNonVirtual() { return volumesBinding(); }

    utilities::Property<VolumeList, Structure, &Structure::volumesBindingNonVirtual, &Structure::emptySlot>
        m_volumes{this};
    std::vector<StructureListener*> m_structureListeners;
};

} // namespace arch
