#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Architecture/Id.h"
#include "Math/AABB3.h"
#include "Utilities/Property.h"

namespace proto {
namespace arch {
class Element;
} // namespace arch
} // namespace proto

namespace arch {

class Architecture;
class Storey;
class Node;
class Room;
class NodeList;
class Wall;
class Structure;
class Object;
class Plan;
class ControlPoint;
class Wire;
class Comment;

enum class ElementType : std::int32_t {
    Element = 0,
    ControlPoint = 1,
    Structure = 2,
    Wall = 3,
    Room = 4,
    Object = 5,
    NodeList = 6,
    Node = 7,
    Plan = 8,
    Wire = 9,
    Comment = 10,
};

constexpr std::uint32_t kindBit(ElementType type)
{
    return 1u << static_cast<std::uint32_t>(type);
}

class Element;

class ElementListener {
public:
    virtual ~ElementListener() = default;
    virtual void onValidChanged(Element* /*element*/, bool /*valid*/) {}
    virtual void onElementChanged(Element* /*element*/) {}
    virtual void onElementUpdated(Element* /*element*/) {}
    virtual void onElementDestroying(Element* /*element*/) {}
};

// What shows an element in the program (its scene entity, a layer above): the element keeps
// a pointer to it and knows nothing more of it.
class ElementBinding {
protected:
    ~ElementBinding() = default;
};

// Every object of the building model below the storey.
class Element : public Identifier {
public:
    Element(Storey* storey, Id id);
    ~Element() override;

    std::int32_t getType() const { return m_type; }
    std::uint32_t getKindMask() const { return m_kindMask; }
    bool isKind(ElementType type) const { return (m_kindMask & kindBit(type)) != 0; }

    Storey* storey() const { return m_storey; }
    // The altitude of the owning storey; 0 without one.
    float storeyAltitude() const;
    Architecture* getArchitecture() const;

    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

    bool isValid() const { return m_valid.get(); }
    void setValidWithoutCommand(bool valid);
    // Undoable; pushes a command even when the value does not change.
    void setValid(bool valid);

    // What shows the element in the program, when something does (read as a dependency).
    ElementBinding* binding() const { return m_binding.get(); }
    void setBinding(ElementBinding* binding) { m_binding.set(binding); }

    bool isDestroyed() const { return m_destroyed.get(); }
    bool isGenerated() const { return m_isGenerated; }
    // Kept as loaded; a snapshot carries it, so an element made again from one keeps it too.
    void setGenerated(bool generated) { m_isGenerated = generated; }

    const math::AABB3f& getAABB() const { return m_aabb.get(); }
    const math::AABB3f& getIndexedAABB() const { return m_indexedAABB; }

    void addListener(ElementListener* listener);
    void removeListener(ElementListener* listener);
    void notifyDestroying();

    void loadFromProto(const proto::arch::Element& message);
    void saveToProto(proto::arch::Element* message) const;

    virtual Node* asNode() { return nullptr; }
    virtual Room* asRoom() { return nullptr; }
    virtual NodeList* asNodeList() { return nullptr; }
    virtual Wall* asWall() { return nullptr; }
    virtual Structure* asStructure() { return nullptr; }
    virtual Object* asObject() { return nullptr; }
    virtual Plan* asPlan() { return nullptr; }
    virtual ControlPoint* asControlPoint() { return nullptr; }
    virtual Wire* asWire() { return nullptr; }
    virtual Comment* asComment() { return nullptr; }
    virtual const Node* asNode() const { return nullptr; }
    virtual const Room* asRoom() const { return nullptr; }
    virtual const NodeList* asNodeList() const { return nullptr; }
    virtual const Wall* asWall() const { return nullptr; }
    virtual const Structure* asStructure() const { return nullptr; }
    virtual const Object* asObject() const { return nullptr; }
    virtual const Plan* asPlan() const { return nullptr; }
    virtual const ControlPoint* asControlPoint() const { return nullptr; }
    virtual const Wire* asWire() const { return nullptr; }
    virtual const Comment* asComment() const { return nullptr; }

    virtual bool isInterior() const { return true; }
    virtual math::AABB3f computeAABB() const = 0;
    virtual void onElementUpdate() {}
    // Default: remember the box as the indexed one.
    virtual void onAABBChanged();
    virtual void onAABBDirtyChanged() {}

    void emptySlot() {}

protected:
    void setKind(ElementType type);

    math::AABB3f aabbBinding() { return computeAABB(); }
    void onAABBChangedNonVirtual() { onAABBChanged(); }
    void onAABBDirtyChangedNonVirtual() { onAABBDirtyChanged(); }

    std::int32_t m_type = 0;
    Storey* m_storey;
    utilities::BasicProperty<bool, Element, &Element::emptySlot> m_valid{this, true};
    bool m_isGenerated = false;
    std::uint32_t m_kindMask = 0x1;
    std::vector<ElementListener*> m_listeners;
    std::string m_name;
    utilities::BasicProperty<ElementBinding*, Element, &Element::emptySlot> m_binding{this, nullptr};
    utilities::BasicProperty<bool, Element, &Element::emptySlot> m_destroyed{this, false};
    math::AABB3f m_indexedAABB;
    utilities::DirtySlotProperty<math::AABB3f, Element, &Element::aabbBinding,
                                 &Element::onAABBChangedNonVirtual, &Element::onAABBDirtyChangedNonVirtual>
        m_aabb{this};
};

// The element of `kind` registered under `id`, null when none or when the registered one
// is of another kind.
template <typename Kind>
Kind* elementAs(Identifier* identifier)
{
    return dynamic_cast<Kind*>(identifier);
}

} // namespace arch
