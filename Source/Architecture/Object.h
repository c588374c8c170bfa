#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Architecture/Element.h"
#include "Architecture/Id.h"
#include "Math/AABB3.h"
#include "Math/Transform3.h"
#include "Math/Vector2.h"
#include "Utilities/Property.h"

namespace proto {
namespace arch {
class Object;
class ObjectConstraint;
} // namespace arch
} // namespace proto

namespace arch {

class Node;
class NodeList;
class Object;
class Wall;

// What holds an object in place: a node list (a room's contour or a wall run) and, for an
// object on a wall, the node where its segment starts.
struct ObjectConstraint {
    NodeList* nodeList = nullptr;
    Node* previousNode = nullptr;
    math::Vector2f positionFromCentre{0.0f, 0.0f};
    std::uint32_t nodeAnchorSide = 0;
    float altitude = std::numeric_limits<float>::quiet_NaN();
    // Carried and saved (as 0 or 1), never read back nor compared.
    std::uint8_t side = 3;

    bool operator==(const ObjectConstraint& o) const;
    bool operator!=(const ObjectConstraint& o) const { return !(*this == o); }
};

// The same by identifier, for commands and saving.
struct ShallowObjectConstraint {
    ShallowObjectConstraint() = default;
    explicit ShallowObjectConstraint(const ObjectConstraint& constraint);

    Id nodeListId;
    Id previousNodeId;
    math::Vector2f positionFromCentre{0.0f, 0.0f};
    std::uint32_t nodeAnchorSide = 0;
    float altitude = std::numeric_limits<float>::quiet_NaN();
    std::uint8_t side = 3;
    // Put back after the constraint when set (undo of a constraint change); neither saved
    // nor compared.
    std::optional<math::Transform3f> storedTransform;

    bool operator==(const ShallowObjectConstraint& o) const;
    void saveToProto(proto::arch::ObjectConstraint* message) const;
    // `owner` names the object in the warnings of damaged values.
    void loadFromProto(const proto::arch::ObjectConstraint& message, Id owner = Id());
};

class ObjectListener {
public:
    virtual ~ObjectListener() = default;
    virtual void onTransformChanged(Object* /*object*/, const math::Transform3f& /*transform*/) {}
    virtual void onConstraintChanged(Object* /*object*/, const ObjectConstraint& /*constraint*/) {}
    virtual void onAttachedWallSideThicknessChanged(Object*, Wall*, Element*, int /*side*/, float /*thickness*/) {}
    virtual void onAttachedWallHeightChanged(Object*, Wall*, float /*height*/) {}
};

// One placed catalogue item: furniture, a light, a window or a door.
class Object : public Element {
public:
    using Materials = std::map<std::string, std::string>;
    // Placement kinds that concern the model directly.
    enum : int { FreeStanding = 0, Opening = 2, CeilingFixture = 3, FloorFixture = 4, WallOpening = 6 };
    // Where a ceiling fixture without a room hangs, above the storey's floor.
    static constexpr float DefaultCeilingHeight = 2.7f;

    // Joins the storey.
    Object(const math::Transform3f& transform, const math::AABB3f& bounds, int constraintKind, Storey* storey,
           Id id, const std::string& typeName);
    // Empty, for loading; does not join the storey.
    explicit Object(Storey* storey);
    ~Object() override;

    Object* asObject() override { return this; }
    const Object* asObject() const override { return this; }
    math::AABB3f computeAABB() const override;
    void onAABBChanged() override;
    void onAABBDirtyChanged() override;
    virtual float placementOffset() const { return 0.0f; }

    const math::Transform3f& getTransform() const { return m_transform.get(); }
    const math::Transform3f& getStoredTransform() const { return m_storedTransform.get(); }
    // Undoable; pushes even when the transform does not change.
    void setTransform(const math::Transform3f& transform);
    void applyTransform(const math::Transform3f& transform);
    // The storey destroys it: an edit that destroys it keeps the stored transform it had (an
    // object made later in the edit may take its identifier).
    void noteDestroying() const { noteStoredTransformChange(false); }
    void setTransformWithoutCommand(const math::Transform3f& transform, bool notify);
    // Up or down by `shift`, the wall altitude of its constraint too; listeners are told.
    void raiseWithoutCommand(float shift);

    const math::AABB3f& bounds() const { return m_bounds; }
    int constraintKind() const { return m_constraintKind; }
    const std::string& typeName() const { return m_typeName; }

    const ObjectConstraint& getConstraint() const { return m_constraint.get(); }
    void setConstraintWithoutCommand(const ObjectConstraint& constraint);
    void setShallowConstraintWithoutCommand(const ShallowObjectConstraint& constraint);
    // Undoable, by identifier.
    void setConstraint(const ObjectConstraint& constraint);
    // The room holding the stored position, with the offset from its centre; none outside rooms.
    ObjectConstraint computeFloorConstraint() const;
    // The nearest wall face the object's box touches; none when no wall qualifies.
    ObjectConstraint computeWallConstraint(bool includeInvisible) const;
    // Undoable: finds the constraint for the placement kind and sets whether the object is valid.
    void updateConstraint(bool tryWalls, bool includeInvisible);

    const Materials& getMaterials() const { return m_materials.get(); }
    void setMaterials(const Materials& materials, bool compare);
    void setMaterialsWithoutCommand(const Materials& materials) { m_materials.set(materials); }
    void resetMaterials();

    bool isVisible() const { return m_visible.get(); }
    bool isInside(const Element* element) const;
    math::Vector3f getLocalAnchorPoint() const;
    float getBoundsMinZ() const { return m_bounds.minimum.z; }
    float getBoundsHeight() const { return m_bounds.maximum.z - m_bounds.minimum.z; }

    // Sent on behalf of the wall that holds the object.
    void notifyAttachedWallSideThicknessChanged(Wall* wall, Element* end, int side, float thickness);
    void notifyAttachedWallHeightChanged(Wall* wall, float height);

    void addListener(ObjectListener* listener) { m_objectListeners.push_back(listener); }
    void removeListener(ObjectListener* listener);

    void saveToProto(proto::arch::Object* message) const;
    void loadFromProto(const proto::arch::Object& message);

    // How many effective transforms were derived so far (profiling).
    static std::uint64_t transformRuns();

private:
    math::Transform3f transformBinding();
    // The place on the wall face the constraint names, turned to face away from the wall.
    math::Transform3f solveOnWall(math::Transform3f t, const ObjectConstraint& constraint) const;
    void onTransformChanged();
    bool visibleBinding();
    // Tells the open edit, if any, that the stored transform is about to change.
    void noteStoredTransformChange(bool followed) const;

    utilities::BasicProperty<math::Transform3f, Object, &Object::emptySlot> m_storedTransform;
    utilities::Property<math::Transform3f, Object, &Object::transformBinding, &Object::onTransformChanged>
        m_transform{this};
    math::AABB3f m_bounds;
    int m_constraintKind = 0;
    utilities::BasicProperty<ObjectConstraint, Object, &Object::emptySlot> m_constraint{this};
    std::string m_typeName;
    utilities::BasicProperty<Materials, Object, &Object::emptySlot> m_materials{this};
    utilities::Property<bool, Object, &Object::visibleBinding, &Object::emptySlot> m_visible{this};
    std::vector<ObjectListener*> m_objectListeners;
};

// The smallest and the height of an element's box.
float computeAABBMinZ(const Element& element);
float computeAABBHeight(const Element& element);

} // namespace arch
