#pragma once

#include <vector>

#include "Architecture/Element.h"
#include "Architecture/Shallow.h"
#include "Math/Vector2.h"
#include "Utilities/Property.h"

namespace proto {
namespace arch {
class ControlPoint;
} // namespace arch
} // namespace proto

namespace arch {

class Node;
class NodeList;
class Wall;
class ControlPoint;

class ControlPointListener {
public:
    virtual ~ControlPointListener() = default;
    virtual void onPositionChanged(ControlPoint* /*point*/, const math::Vector2f& /*position*/) {}
};

// A merge proposal for the merge solver: move `firstControlPoint` by `displacement` onto
// `secondControlPoint`.
struct MergeCandidate {
    int kind = 0;
    Node* firstNode = nullptr;
    Node* secondNode = nullptr;
    ControlPoint* firstControlPoint = nullptr;
    ControlPoint* secondControlPoint = nullptr;
    math::Vector2f displacement{0.0f, 0.0f};
};

// The junction of the plan where walls end and node-list nodes meet. Its position is that of
// its first node, bound lazily.
class ControlPoint : public Element {
public:
    static constexpr float MergeDistance = 0.2f;

    // Walls ending here that run to one far control point. Walls without a far point stand
    // alone in theirs.
    struct WallBundle {
        const ControlPoint* far = nullptr;
        std::vector<Wall*> walls;
        bool operator==(const WallBundle& other) const { return far == other.far && walls == other.walls; }
        bool operator!=(const WallBundle& other) const { return !(*this == other); }
    };

    ControlPoint(Storey* storey, Id id);
    ~ControlPoint() override;

    ControlPoint* asControlPoint() override { return this; }
    const ControlPoint* asControlPoint() const override { return this; }
    math::AABB3f computeAABB() const override { return math::AABB3f(); }

    const math::Vector2f& position() const { return m_position.get(); }
    const math::Vector2f& lastPosition() const { return m_lastPosition; }
    // The value of the last evaluation, without evaluating or recording a read.
    const math::Vector2f& storedPosition() const { return m_position.getStoredValue(); }

    std::size_t nodeCount() const { return m_nodes.get().size(); }
    Node* node(std::size_t index) const { return m_nodes.get()[index]; }
    const std::vector<Node*>& nodes() const { return m_nodes.get(); }
    std::vector<Node*>::const_iterator nodesBegin() const { return m_nodes.get().begin(); }
    std::vector<Node*>::const_iterator nodesEnd() const { return m_nodes.get().end(); }
    bool hasNode(const Node* node) const;

    std::size_t wallCount() const { return m_walls.get().size(); }
    const std::vector<Wall*>& walls() const { return m_walls.get(); }
    std::vector<Wall*>::const_iterator wallsBegin() const { return m_walls.get().begin(); }
    std::vector<Wall*>::const_iterator wallsEnd() const { return m_walls.get().end(); }
    bool hasNoWalls() const { return m_walls.get().empty(); }
    Wall* getWallTo(const ControlPoint* other) const;
    // The walls here by far point, bundles in the order their first wall has in walls() and
    // walls in that order within one: a stack of walls on one pair of points is one bundle,
    // computed once for all of them.
    const std::vector<WallBundle>& wallBundles() const { return m_wallBundles.get(); }
    // The greatest height of the visible walls here; 0 for none.
    float maxWallValue() const;

    void appendWallsTo(std::vector<Wall*>& out) const;
    void appendNodesTo(std::vector<Node*>& out) const;
    void appendNodeListsTo(std::vector<NodeList*>& out) const;
    void neighbourControlPoints(std::vector<ControlPoint*>& out) const;
    // One record per wall ending here, with the end index (0 start, 1 end).
    void appendWallEndsTo(std::vector<ShallowControlPoint::WallEnd>& out) const;

    bool snappedX() const { return m_snappedX.get(); }
    bool snappedY() const { return m_snappedY.get(); }
    void setSnappedX(bool on) { m_snappedX.set(on); }
    void setSnappedY(bool on) { m_snappedY.set(on); }

    // Without undo (commands and walls call them).
    // Appends the node, or puts it at `index` (an undo restores the place it had: the first
    // node gives the position).
    void addNodeWithoutCommand(Node* node, std::size_t index = static_cast<std::size_t>(-1));
    // The node's place in the list, or -1.
    std::size_t indexOfNode(const Node* node) const;
    void removeNodeWithoutCommand(Node* node);
    void addWall(Wall* wall);
    void removeWall(Wall* wall);
    void onNodePositionChanged(Node* /*node*/) {}
    void onNodeAnchorAboutToChange(Node* /*node*/) {}
    void onNodeAnchorChanged(Node* /*node*/, int /*anchor*/, Node* /*target*/) {}
    // Listeners hear each position change; one pointer is registered once, and a listener
    // may leave from inside its call.
    void addListener(ControlPointListener* listener);
    void removeListener(ControlPointListener* listener);
    bool hasListener(const ControlPointListener* listener) const;

    // Undoable: they push on the architecture's open command group.
    void registerNode(Node* node);
    void unregisterNode(Node* node);
    void moveNodes(const math::Vector2f& position);
    // Moves each point's nodes by the offset, undoably, the foremost along it first: no point
    // lands where one still to move stands, so no segment between two of them seems to vanish
    // on the way (which would take the objects off it).
    static void moveAllBy(std::vector<ControlPoint*> points, const math::Vector2f& offset);
    // Absorbs the first other control point strictly within MergeDistance.
    void mergeNearby(std::vector<ControlPoint*>& absorbed);
    void collectNearby(std::vector<MergeCandidate>& out);
    // Moves the nodes not kept to a new control point.
    void splitNodes(const std::vector<Node*>& keep, std::vector<ControlPoint*>& created);
    // Removes this point and its nodes where every chain runs straight through it; false
    // when one turns, ends here or is marked to be kept.
    bool dissolveIfStraight(std::vector<Node*>& removed);

    void loadFromProto(const proto::arch::ControlPoint& message);
    void saveToProto(proto::arch::ControlPoint* message) const;

private:
    void keepObjectsOnJoinedSegment(Node* node);
    math::Vector2f positionBinding();
    void onPositionChanged();
    void onPositionDirtyChanged();
    void nearbyPoints(std::vector<ControlPoint*>& out);
    void detachWalls(const std::vector<Wall*>& walls);
    std::vector<WallBundle> wallBundlesBinding();

    std::vector<ControlPointListener*> m_listeners;
    utilities::BasicVectorProperty<std::vector<Wall*>, ControlPoint, &ControlPoint::emptySlot> m_walls{this};
    utilities::BasicVectorProperty<std::vector<Node*>, ControlPoint, &ControlPoint::emptySlot> m_nodes{this};
    utilities::DirtySlotProperty<math::Vector2f, ControlPoint, &ControlPoint::positionBinding,
                                 &ControlPoint::onPositionChanged, &ControlPoint::onPositionDirtyChanged>
        m_position{this};
    math::Vector2f m_lastPosition{0.0f, 0.0f};
    utilities::Property<std::vector<WallBundle>, ControlPoint, &ControlPoint::wallBundlesBinding, &ControlPoint::emptySlot>
        m_wallBundles{this};
    utilities::BasicProperty<bool, ControlPoint, &ControlPoint::emptySlot> m_snappedX{this, false};
    utilities::BasicProperty<bool, ControlPoint, &ControlPoint::emptySlot> m_snappedY{this, false};
};

} // namespace arch
