#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "Architecture/Architecture.h"
#include "Architecture/Id.h"
#include "Platform/Logger.h"
#include "Utilities/Property.h"
#include "Utilities/UndoCommand.h"

namespace proto {
namespace arch {
class NodeAnchor;
class NodeAnchorSide;
} // namespace arch
} // namespace proto

namespace arch {

class Node;
class NodeAnchor;
struct ShallowNodeAnchorSide;

enum ENodeAnchor : std::int32_t { ENodeAnchorPrevious = 0, ENodeAnchorNext = 1 };
// Left and right of the chain's own direction, from the previous node to the next.
enum ENodeAnchorSide : std::int32_t { ENodeAnchorSideLeft = 0, ENodeAnchorSideRight = 1 };

using NodeAnchorSideKey = std::pair<ENodeAnchor, ENodeAnchorSide>;

// One wall face at one end of a node-list segment: the face's half of the wall thickness, its
// height there, and how it is drawn.
class NodeAnchorSide {
public:
    NodeAnchorSide(NodeAnchor* anchor, ENodeAnchorSide index);
    virtual ~NodeAnchorSide();
    NodeAnchorSide(const NodeAnchorSide&) = delete;
    NodeAnchorSide& operator=(const NodeAnchorSide&) = delete;

    NodeAnchor* anchor() const { return m_anchor; }
    ENodeAnchorSide sideIndex() const { return m_sideIndex; }
    Node* node() const;

    float height() const { return m_height.get(); }
    float thickness() const { return m_thickness.get(); }
    bool visible() const { return m_visible.get(); }
    bool forTerrain() const { return m_forTerrain.get(); }
    const std::string& material() const { return m_material.get(); }

    void setHeightWithoutCommand(float height);
    void setThicknessWithoutCommand(float thickness);
    void setVisibleWithoutCommand(bool visible);
    void setForTerrainWithoutCommand(bool forTerrain);
    void setMaterialWithoutCommand(const std::string& material);

    // Undoable. Only the height skips an unchanged value; the others always push.
    void setHeight(float height);
    void setThickness(float thickness);
    void setVisible(bool visible);
    void setForTerrain(bool forTerrain);
    void setMaterial(const std::string& material);

    void resetDecoration();
    void setAll(const ShallowNodeAnchorSide& snapshot);
    void copyFrom(const NodeAnchorSide& other);
    // Without commands, used when a node is made from a snapshot.
    void assign(const ShallowNodeAnchorSide& snapshot);
    ShallowNodeAnchorSide snapshot() const;

    void save(proto::arch::NodeAnchorSide* message) const;
    void load(const proto::arch::NodeAnchorSide& message);

    void emptySlot() {}

private:
    template <typename Value>
    void push(void (NodeAnchorSide::*setter)(Value), Value oldValue, Value newValue);

    NodeAnchor* m_anchor;
    ENodeAnchorSide m_sideIndex;
    utilities::BasicProperty<float, NodeAnchorSide, &NodeAnchorSide::emptySlot> m_height{this, 0.0f};
    utilities::BasicProperty<float, NodeAnchorSide, &NodeAnchorSide::emptySlot> m_thickness{this, 0.0f};
    utilities::BasicProperty<bool, NodeAnchorSide, &NodeAnchorSide::emptySlot> m_visible{this, true};
    utilities::BasicProperty<bool, NodeAnchorSide, &NodeAnchorSide::emptySlot> m_forTerrain{this, false};
    utilities::BasicProperty<std::string, NodeAnchorSide, &NodeAnchorSide::emptySlot> m_material{this};
};

// One end of a node's link to a neighbour: anchor 0 towards the previous node, anchor 1
// towards the next. It owns the two faces of the segment at this end.
class NodeAnchor {
public:
    NodeAnchor(Node* node, ENodeAnchor index);
    ~NodeAnchor();
    NodeAnchor(const NodeAnchor&) = delete;
    NodeAnchor& operator=(const NodeAnchor&) = delete;

    ENodeAnchor index() const { return m_index; }
    Node* node() const { return m_node.get(); }
    NodeAnchor* linkedAnchor() const { return m_linkedAnchor.get(); }
    // Only the node relinks its anchors.
    void setLinkedAnchor(NodeAnchor* anchor) { m_linkedAnchor.set(anchor); }
    NodeAnchorSide* side(int index) const { return m_sides[index & 1]; }

    void setAll(const ShallowNodeAnchorSide& left, const ShallowNodeAnchorSide& right);
    void copyFrom(const NodeAnchor& other);

    void save(proto::arch::NodeAnchor* message) const;
    void load(const proto::arch::NodeAnchor& message);

    void emptySlot() {}

private:
    ENodeAnchor m_index;
    utilities::BasicProperty<Node*, NodeAnchor, &NodeAnchor::emptySlot> m_node;
    utilities::BasicProperty<NodeAnchor*, NodeAnchor, &NodeAnchor::emptySlot> m_linkedAnchor{this, nullptr};
    NodeAnchorSide* m_sides[2];
};

// An undoable change of one value of a sub-object, found again through its owner element's
// identifier and a key each time it runs.
template <typename Owner, typename Key, typename SubObject, typename Value>
class SetSubObjectPropertyCommand : public utilities::UndoCommandGroup {
public:
    using Stored = std::remove_cv_t<std::remove_reference_t<Value>>;
    using StoredKey = std::remove_cv_t<std::remove_reference_t<Key>>;
    using Setter = void (SubObject::*)(Value);
    using Getter = SubObject* (Owner::*)(Key) const;

    SetSubObjectPropertyCommand(Id id, Setter setter, Stored oldValue, Stored newValue, Architecture* architecture,
                                Getter getter, StoredKey key)
        : m_id(id), m_setter(setter), m_oldValue(std::move(oldValue)), m_newValue(std::move(newValue)),
          m_architecture(architecture), m_getter(getter), m_key(std::move(key))
    {
    }

    void redo() override
    {
        UndoCommandGroup::redo();
        apply(m_newValue);
    }
    void undo() override
    {
        apply(m_oldValue);
        UndoCommandGroup::undo();
    }

    const Stored& getOldValue() const { return m_oldValue; }
    const Stored& getNewValue() const { return m_newValue; }

private:
    void apply(const Stored& value)
    {
        Owner* owner = m_architecture ? dynamic_cast<Owner*>(m_architecture->findElement(m_id)) : nullptr;
        SubObject* sub = owner ? (owner->*m_getter)(m_key) : nullptr;
        if (!sub) {
            LOG_ERROR("Sub-object change skipped: no owner with id %u", m_id.value());
            return;
        }
        (sub->*m_setter)(value);
    }

    Id m_id;
    Setter m_setter;
    Stored m_oldValue;
    Stored m_newValue;
    Architecture* m_architecture;
    Getter m_getter;
    StoredKey m_key;
};

} // namespace arch
