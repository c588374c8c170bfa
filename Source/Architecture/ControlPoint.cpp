/*
 * Maintains a point where nodes and walls meet, along with the edits that move, merge, split or
 * dissolve it. The point has no position of its own: it reads the first node's, so moving it means
 * moving all its nodes. Each node points back to one control point, and the list and that pointer
 * are changed together. The WithoutCommand methods change this state directly, while
 * registerNode() and unregisterNode() do it through commands and therefore need an open command
 * group.
 */
#include "Architecture/ControlPoint.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Architecture/Architecture.h"
#include "Architecture/ElementCommands.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Wall.h"
#include "Architecture/Storey.h"
#include "Architecture/architecture.pb.h"
#include "Platform/Logger.h"

namespace arch {

ControlPoint::ControlPoint(Storey* storey, Id id) : Element(storey, id)
{
    setKind(ElementType::ControlPoint);
}

ControlPoint::~ControlPoint() = default;

bool ControlPoint::hasNode(const Node* node) const
{
    const std::vector<Node*>& list = m_nodes.get();
    return std::find(list.begin(), list.end(), node) != list.end();
}

std::vector<ControlPoint::WallBundle> ControlPoint::wallBundlesBinding()
{
    // Groups the walls by the control point at their far end, in order of first appearance. Walls
    // leading to P, Q and P again give two bundles: P with the first and third, Q with the second.
    // A wall without a far point gets a bundle to itself.
    std::vector<WallBundle> out;
    // Looked up by address, never walked: the order is that of the walls.
    std::unordered_map<const ControlPoint*, std::size_t> bundleOf;
    for (Wall* wall : m_walls.get()) {
        const ControlPoint* far = wall->otherControlPoint(this);
        if (far) {
            const auto found = bundleOf.find(far);
            if (found != bundleOf.end()) {
                out[found->second].walls.push_back(wall);
                continue;
            }
            // The index is taken before the push_back below, so it is the position the new bundle
            // will get. Indices stay valid when the vector grows, which pointers to its bundles
            // would not.
            bundleOf.emplace(far, out.size());
        }
        out.push_back(WallBundle{far, {wall}});
    }
    return out;
}

void ControlPoint::appendWallsTo(std::vector<Wall*>& out) const
{
    const std::vector<Wall*>& list = m_walls.get();
    out.insert(out.end(), list.begin(), list.end());
}

void ControlPoint::appendNodesTo(std::vector<Node*>& out) const
{
    const std::vector<Node*>& list = m_nodes.get();
    out.insert(out.end(), list.begin(), list.end());
}

void ControlPoint::appendNodeListsTo(std::vector<NodeList*>& out) const
{
    // Adds one entry per node, so a list that passes through this point twice appears twice.
    for (Node* node : m_nodes.get())
        out.push_back(node->nodeList());
}

void ControlPoint::neighbourControlPoints(std::vector<ControlPoint*>& out) const
{
    // Duplicates are kept here as well: two lists running along the same pair of points each
    // report the neighbour.
    for (Node* node : m_nodes.get()) {
        if (Node* previous = node->previousNode())
            out.push_back(previous->controlPoint());
        if (Node* next = node->nextNode())
            out.push_back(next->controlPoint());
    }
}

void ControlPoint::appendWallEndsTo(std::vector<ShallowControlPoint::WallEnd>& out) const
{
    for (Wall* wall : m_walls.get())
        out.push_back({wall->getId(), wall->endIndexOf(this)});
}

Wall* ControlPoint::getWallTo(const ControlPoint* other) const
{
    for (Wall* wall : m_walls.get())
        if (wall->hasControlPoint(other))
            return wall;
    return nullptr;
}

float ControlPoint::maxWallValue() const
{
    // Hidden walls do not count, and a point with no visible wall gives 0.
    float top = 0.0f;
    for (Wall* wall : m_walls.get())
        if (wall->isVisible())
            top = std::max(top, wall->getHeight());
    return top;
}

std::size_t ControlPoint::indexOfNode(const Node* node) const
{
    const std::vector<Node*>& list = m_nodes.getStoredValue();
    auto it = std::find(list.begin(), list.end(), node);
    // "Not found" is the largest size_t. Given back to addNodeWithoutCommand() as an index, it is
    // past the end and means append.
    return it == list.end() ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(it - list.begin());
}

void ControlPoint::addNodeWithoutCommand(Node* node, std::size_t index)
{
    if (!node)
        return;
    ControlPoint* previous = node->controlPoint();
    if (previous == this && hasNode(node))
        return;
    // A node belongs to one control point: it leaves the old one first.
    if (previous && previous != this)
        previous->removeNodeWithoutCommand(node);
    // The list is checked again because it can already hold the node while the node's own pointer
    // is unset; then only the pointer is repaired. The place matters on insertion, as index 0
    // makes this node the one that gives the position.
    if (!hasNode(node)) {
        std::vector<Node*>& list = m_nodes.getMutable();
        list.insert(index < list.size() ? list.begin() + static_cast<std::ptrdiff_t>(index) : list.end(), node);
        // getMutable() hands out the bare list, so the change has to be announced by hand.
        m_nodes.notify();
    }
    node->setControlPointWithoutCommand(this);
}

void ControlPoint::removeNodeWithoutCommand(Node* node)
{
    if (!node)
        return;
    // The back pointer is cleared only if it leads here, so a node that already belongs to another
    // point keeps its owner.
    if (node->controlPoint() == this)
        node->setControlPointWithoutCommand(nullptr);
    const std::vector<Node*>& list = m_nodes.getStoredValue();
    auto it = std::find(list.begin(), list.end(), node);
    if (it != list.end())
        m_nodes.erase(it);
}

void ControlPoint::addWall(Wall* wall)
{
    m_walls.append(wall);
}

void ControlPoint::removeWall(Wall* wall)
{
    const std::vector<Wall*>& list = m_walls.getStoredValue();
    auto it = std::find(list.begin(), list.end(), wall);
    if (it != list.end())
        m_walls.erase(it);
}

math::Vector2f ControlPoint::positionBinding()
{
    const std::vector<Node*>& list = m_nodes.get();
    // Without nodes the point reads as the origin, which cannot be told apart from a real node at
    // (0, 0).
    if (list.empty())
        return {0.0f, 0.0f};
    return list.front()->position();
}

void ControlPoint::onPositionChanged()
{
    const math::Vector2f current = m_position.getStoredValue();
    if (current == m_lastPosition)
        return;
    // Copied because the calls below may change the wall list. There are two rounds: every wall
    // first learns that the position changed, and only then are the moves announced, so no
    // announcement goes out while a wall is still waiting to hear of it.
    const std::vector<Wall*> walls = m_walls.getStoredValue();
    for (Wall* wall : walls)
        wall->onControlPointPositionChanged(this);
    if (Architecture* architecture = getArchitecture())
        architecture->debugLog("ControlPoint::setPositionWithoutCommand = %d", m_id.value());
    for (Wall* wall : walls)
        wall->notifyControlPointMoved(this);
    const std::vector<ControlPointListener*> copy = m_listeners;
    // The check on the live list skips a listener that an earlier one removed during this round;
    // the copy alone would still call it.
    for (ControlPointListener* listener : copy)
        if (hasListener(listener))
            listener->onPositionChanged(this, current);
    if (m_storey)
        m_storey->onControlPointMoved(this);
    // Set last, so during all the calls above m_lastPosition still holds the place before the
    // move.
    m_lastPosition = current;
}

void ControlPoint::onPositionDirtyChanged()
{
    if (m_storey && !m_destroyed.getStoredValue())
        m_storey->onControlPointPositionDirty(this);
}

void ControlPoint::registerNode(Node* node)
{
    if (!node || !m_storey)
        return;
    getArchitecture()->pushCommand(new RegisterNodeCommand(m_id, node->getId(), m_storey));
}

void ControlPoint::unregisterNode(Node* node)
{
    if (!node || !m_storey)
        return;
    // The walls on both sides of the node give up both their ends before the node leaves, not just
    // the end at this point.
    if (Wall* wall = node->getPrevWall())
        wall->setControlPoints(nullptr, nullptr);
    if (Wall* wall = node->getNextWall())
        wall->setControlPoints(nullptr, nullptr);
    getArchitecture()->pushCommand(new UnregisterNodeCommand(m_id, node->getId(), m_storey));
}

void ControlPoint::moveNodes(const math::Vector2f& position)
{
    const std::vector<Node*> list = m_nodes.get();
    for (Node* node : list)
        node->setPosition(position);
}

void ControlPoint::moveAllBy(std::vector<ControlPoint*> points, const math::Vector2f& offset)
{
    // Nulls must go before the sort, which dereferences its elements.
    points.erase(std::remove(points.begin(), points.end(), nullptr), points.end());
    const auto ahead = [&offset](const ControlPoint* a, const ControlPoint* b) {
        return a->position().dot(offset) > b->position().dot(offset);
    };
    // The points furthest along the offset move first, so none is moved onto one still waiting.
    // With points at x = 0 and x = 1 and an offset of (1, 0), the second goes to 2 before the
    // first goes to 1; in the other order both would stand at 1 for a while. Ties keep the
    // caller's order.
    std::stable_sort(points.begin(), points.end(), ahead);
    for (ControlPoint* point : points)
        point->moveNodes(point->position() + offset);
}

void ControlPoint::nearbyPoints(std::vector<ControlPoint*>& out)
{
    if (m_storey)
        m_storey->queryControlPointsNear(position(), MergeDistance, out);
}

void ControlPoint::detachWalls(const std::vector<Wall*>& walls)
{
    for (Wall* wall : walls)
        wall->setControlPoints(nullptr, nullptr);
}

void ControlPoint::mergeNearby(std::vector<ControlPoint*>& absorbed)
{
    std::vector<ControlPoint*> near;
    nearbyPoints(near);
    ControlPoint* other = nullptr;
    // The search result may contain this point itself, so it is skipped. The first other point
    // found is the one merged; further ones need another call.
    for (ControlPoint* candidate : near) {
        if (candidate != this) {
            other = candidate;
            break;
        }
    }
    if (!other)
        return;
    if (Architecture* architecture = getArchitecture())
        architecture->debugLog("merge control point %d on control point %d", m_id.value(), other->getId().value());
    // This point survives but takes the other's place: its nodes move there before the other's
    // nodes are taken over.
    moveNodes(other->position());
    detachWalls(std::vector<Wall*>(other->walls()));
    // Copied because unregisterNode() empties the very list being walked. Each node is
    // unregistered before it is registered here, as it can belong to only one point.
    const std::vector<Node*> otherNodes = other->nodes();
    for (Node* node : otherNodes) {
        other->unregisterNode(node);
        registerNode(node);
    }
    absorbed.push_back(other);
    m_storey->destroyControlPoint(other);
}

void ControlPoint::collectNearby(std::vector<MergeCandidate>& out)
{
    std::vector<ControlPoint*> near;
    nearbyPoints(near);
    // Nothing is moved here; the pairs are only recorded. The displacement leads from this point
    // to the candidate: from (2, 1) to (2.5, 1) it is (0.5, 0).
    const math::Vector2f here = position();
    for (ControlPoint* candidate : near) {
        if (candidate == this)
            continue;
        MergeCandidate record;
        record.kind = 1;
        record.firstControlPoint = this;
        record.secondControlPoint = candidate;
        record.displacement = candidate->position() - here;
        out.push_back(record);
    }
}

void ControlPoint::splitNodes(const std::vector<Node*>& keep, std::vector<ControlPoint*>& created)
{
    // A split must leave nodes on both sides, so an empty `keep` or one as long as the node list
    // does nothing. With three nodes and one kept, the new point gets the other two. The test
    // compares sizes, so `keep` should name nodes of this point, each once.
    if (keep.empty() || keep.size() >= nodeCount() || !m_storey)
        return;
    ControlPoint* split = m_storey->createControlPoint();
    if (!split)
        return;
    created.push_back(split);
    const std::vector<Node*> list = m_nodes.get();
    for (Node* node : list) {
        if (std::find(keep.begin(), keep.end(), node) != keep.end())
            continue;
        unregisterNode(node);
        split->registerNode(node);
    }
}

// The node goes and its two segments become one: objects on either keep their absolute
// place, so their offset is re-measured from the joined segment's centre.
void ControlPoint::keepObjectsOnJoinedSegment(Node* node)
{
    Node* previous = node->previousNode();
    Node* next = node->nextNode();
    NodeList* list = node->nodeList();
    if (!previous || !next || !list)
        return;
    // Take a previous node at 0, this node at 4 and the next at 10, so the joined segment is 10
    // long with its centre at 5. An object at 7, the centre of the second segment, had offset 0
    // and gets +(10 - 6) / 2 = 2. One at 2, the centre of the first, gets -(10 - 4) / 2 = -3. Both
    // stay where they were.
    const float joined = (next->position() - previous->position()).length();
    const std::vector<Object*> objects = list->getObjects();
    for (Object* object : objects) {
        ObjectConstraint constraint = object->getConstraint();
        if (constraint.previousNode == node) {
            const float old = (next->position() - node->position()).length();
            constraint.positionFromCentre.x += (joined - old) / 2.0f;
            // The constraint must stop naming this node, which dissolveIfStraight() destroys right
            // afterwards.
            constraint.previousNode = previous;
        } else if (constraint.previousNode == previous) {
            const float old = (node->position() - previous->position()).length();
            constraint.positionFromCentre.x -= (joined - old) / 2.0f;
        } else {
            continue;
        }
        object->setConstraint(constraint);
    }
}

bool ControlPoint::dissolveIfStraight(std::vector<Node*>& removed)
{
    const std::vector<Node*> list = m_nodes.get();
    if (!m_storey || list.empty())
        return false;
    // All tests run before anything changes, so a false result leaves the point, its nodes and
    // walls as they were. One node that is flagged, at the end of its list or bent is enough to
    // refuse.
    for (Node* node : list)
        if (node->flags() & Node::KeepFlag)
            return false;
    for (Node* node : list) {
        Node* previous = node->previousNode();
        Node* next = node->nextNode();
        if (!previous || !next)
            return false;
        const math::Vector2f u = (node->position() - previous->position()).normalizedOrZero();
        const math::Vector2f v = (node->position() - next->position()).normalizedOrZero();
        // On a straight line the two directions are opposite and their dot product is -1; the
        // outer fabs also accepts a line folding back on itself at +1. The tolerance lets through
        // a bend of roughly 2.5 degrees. A node lying on its neighbour gives a zero vector, hence
        // 0, and is refused.
        if (std::fabs(std::fabs(u.dot(v)) - 1.0f) > 0.001f)
            return false;
    }
    detachWalls(std::vector<Wall*>(m_walls.get()));
    for (Node* node : list) {
        // Must run before destroyNode(), while the node still knows its neighbours and its list.
        keepObjectsOnJoinedSegment(node);
        removed.push_back(node);
        m_storey->destroyNode(node);
    }
    // After a true result the caller must treat this point as gone, and the entries in `removed`
    // as nodes already destroyed.
    m_storey->destroyControlPoint(this);
    return true;
}

void ControlPoint::loadFromProto(const proto::arch::ControlPoint& message)
{
    Element::loadFromProto(message.super());
    m_type = static_cast<std::int32_t>(ElementType::ControlPoint);
    // The first control point to claim a node keeps it; one warning per point.
    int missing = 0, claimed = 0;
    auto attach = [&](std::uint32_t value) {
        // Nodes are looked up in the storey, so they have to be loaded before the control points.
        Node* node = m_storey ? m_storey->getNode(Id(value)) : nullptr;
        if (!node) {
            ++missing;
            return;
        }
        if (node->controlPoint()) {
            ++claimed;
            return;
        }
        m_nodes.append(node);
        node->setControlPointWithoutCommand(this);
    };
    // The deprecated entries come first, and the first node attached gives the position. An
    // identifier present in both fields is attached once and counted as claimed the second time.
    for (std::uint32_t value : message.deprecated_node_ids())
        attach(value);
    for (const proto::arch::Id& id : message.node_ids())
        attach(id.value());
    if (missing || claimed)
        LOG_WARNING("Control point %u: %d node entries name no node, %d a node already placed; skipped", m_id.value(),
                    missing, claimed);
}

void ControlPoint::saveToProto(proto::arch::ControlPoint* message) const
{
    Element::saveToProto(message->mutable_super());
    // Nodes are written in list order, which keeps the same one in front after loading; the
    // position itself is not written here.
    for (Node* node : m_nodes.getStoredValue())
        node->getId().save(message->add_node_ids());
}

void ControlPoint::addListener(ControlPointListener* listener)
{
    if (listener && !hasListener(listener))
        m_listeners.push_back(listener);
}

void ControlPoint::removeListener(ControlPointListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

bool ControlPoint::hasListener(const ControlPointListener* listener) const
{
    return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
}

} // namespace arch
