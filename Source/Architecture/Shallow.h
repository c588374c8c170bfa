#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Architecture/Element.h"
#include "Architecture/Id.h"
#include "Math/AABB3.h"
#include "Math/Transform3.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Math/Vector4.h"

namespace arch {

class Storey;
class ControlPoint;
class Wire;
class Comment;
class Node;
class Room;
class Object;
class Plan;

// Value snapshots of elements, with every reference to another element held as an identifier:
// the create and destroy commands keep them to build an element again under its identifier.
struct ShallowIdentifier {
    Id id;
};

struct ShallowElement : ShallowIdentifier {
    ShallowElement() = default;
    explicit ShallowElement(ElementType kind) : type(static_cast<std::int32_t>(kind)) {}
    explicit ShallowElement(const Element& element);
    ShallowElement(const ShallowElement&) = default;
    ShallowElement& operator=(const ShallowElement&) = default;

    // Keeps the identifier from being handed to another element while the snapshot waits.
    virtual void reserveId() const;

    std::int32_t type = static_cast<std::int32_t>(ElementType::Element);
    Storey* storey = nullptr;
    bool generated = false;

protected:
    ~ShallowElement() = default;
};

struct ShallowStructure : ShallowElement {
    ShallowStructure() : ShallowElement(ElementType::Structure) {}
    explicit ShallowStructure(const Element& element) : ShallowElement(element) {}
};

struct ShallowWall : ShallowStructure {
    ShallowWall() { type = static_cast<std::int32_t>(ElementType::Wall); }

    std::vector<Id> roomIds;
    Id startControlPointId;
    Id endControlPointId;
};

struct ShallowControlPoint : ShallowElement {
    struct WallEnd {
        Id wallId;
        std::int32_t end = 0;
    };

    ShallowControlPoint() : ShallowElement(ElementType::ControlPoint) {}
    explicit ShallowControlPoint(const ControlPoint& point);

    std::vector<WallEnd> walls;
};

struct ShallowNodeAnchorSide {
    float thickness = 0.0f;
    float height = 0.0f;
    bool visible = true;
    bool forTerrain = false;
    std::string material;
};

struct ShallowNode : ShallowElement {
    ShallowNode() : ShallowElement(ElementType::Node) {}
    explicit ShallowNode(const Node& node);

    math::Vector2f position{0.0f, 0.0f};
    // Side 0, then side 1, of the next anchor (1) and of the previous anchor (0).
    ShallowNodeAnchorSide nextAnchorSides[2];
    ShallowNodeAnchorSide previousAnchorSides[2];
    std::int32_t flags = 0;
    Id controlPointId;
};

struct ShallowNodeList : ShallowElement {
    ShallowNodeList() : ShallowElement(ElementType::NodeList) {}

    bool closed = false;
};

struct ShallowRoom : ShallowStructure {
    ShallowRoom() { type = static_cast<std::int32_t>(ElementType::Room); }
    explicit ShallowRoom(const Room& room);

    Id contourId;
    // In order; the re-creation adds them back as holes.
    std::vector<Id> holeIds;
    std::string name;
    // As read from the file; nothing edits it.
    float floorThickness = 0.3f;
};

struct ShallowObject : ShallowElement {
    ShallowObject() : ShallowElement(ElementType::Object) {}
    explicit ShallowObject(const Object& object);

    math::Transform3f transform;
    math::AABB3f bounds;
    std::int32_t constraintKind = 0;
    std::string typeName;
    // Part name to material name.
    std::map<std::string, std::string> materials;
};

struct ShallowPlan : ShallowElement {
    ShallowPlan() : ShallowElement(ElementType::Plan) {}
    explicit ShallowPlan(const Plan& plan);

    math::Transform3f transform;
    math::AABB3f bounds;
    math::Vector2f echelle{1.0f, 1.0f};
    float imageRatio = 1.0f;
    float opacity = 1.0f;
    std::string typeName = "core::plan";
};

struct ShallowWire : ShallowElement {
    ShallowWire() : ShallowElement(ElementType::Wire) {}
    explicit ShallowWire(const Wire& wire);

    math::Vector3f startPoint{0.0f, 0.0f, 0.0f};
    math::Vector3f endPoint{0.0f, 0.0f, 0.0f};
};

struct ShallowComment : ShallowElement {
    ShallowComment() : ShallowElement(ElementType::Comment) {}
    explicit ShallowComment(const Comment& comment);

    math::Vector3f position{0.0f, 0.0f, 0.0f};
    std::string text;
    math::Vector4f color{0.0f, 0.34f, 0.78f, 1.0f};
    std::int32_t number = 2147483647;
};

} // namespace arch
