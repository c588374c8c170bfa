/*
 * Creates, finds and destroys the elements of one storey and keeps its lists, spatial indices and
 * listeners in step with them. Undoable creation completes a snapshot with an identifier, pushes a
 * command on the architecture and then looks the new element up by that identifier. The functions
 * ending in WithoutCommand do the building and deleting themselves and record nothing. A deletion
 * notifies listeners while the element is still whole, then takes it out of the registry, and only
 * then frees it. Compound deletions detach or destroy dependants first, so that undoing in reverse
 * order finds the main element back before its dependants need it.
 */
#include "Architecture/Storey.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "Architecture/Architecture.h"
#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/ElementCommands.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Structure.h"
#include "Architecture/Wall.h"
#include "Architecture/Wire.h"
#include "Architecture/architecture.pb.h"
#include "Math/GeometryAlgo.h"
#include "Platform/Logger.h"
#include "Utilities/UndoStack.h"

namespace arch {

Storey::Storey(Architecture* architecture, float altitude) : m_architecture(architecture), m_altitude(this, altitude) {}

// Each loop ends only because the destroy function takes the element out of the list the loop
// reads. No commands are pushed, so none of this can be undone.
Storey::~Storey()
{
    // Dependants before what they point at: objects, the plan, rooms, walls, control points,
    // nodes, and the node lists last; every listener hears each Destroying and Destroyed.
    while (!m_objects.getStoredValue().empty())
        destroyObjectWithoutCommand(m_objects.getStoredValue().back());
    if (m_plan)
        destroyPlanWithoutCommand(m_plan);
    while (!m_rooms.getStoredValue().empty())
        destroyRoomWithoutCommand(m_rooms.getStoredValue().back());
    while (!m_walls.getStoredValue().empty())
        destroyWallWithoutCommand(m_walls.getStoredValue().back());
    while (!m_controlPoints.getStoredValue().empty())
        destroyControlPointWithoutCommand(m_controlPoints.getStoredValue().begin()->second);
    while (!m_nodes.empty())
        destroyNodeWithoutCommand(m_nodes.back());
    while (!m_nodeLists.empty())
        destroyNodeListWithoutCommand(m_nodeLists.back());
    while (!m_wires.getStoredValue().empty())
        destroyWireWithoutCommand(m_wires.getStoredValue().back());
    while (!m_comments.getStoredValue().empty())
        destroyCommentWithoutCommand(m_comments.getStoredValue().back());
}

// Fetching the architecture through this function marks the storey as modified, which is what
// makes the next update() send its notifications. Reading m_architecture directly leaves the flag
// alone.
Architecture* Storey::getArchitectureForChange()
{
    m_flags |= Modified;
    m_architecture->raiseStoreysChanged();
    return m_architecture;
}

// --- listeners --------------------------------------------------------------------------------

void Storey::addListener(StoreyListener* listener)
{
    m_listeners.push_back(listener);
}

void Storey::removeListener(StoreyListener* listener)
{
    // A listener that was added twice loses one registration per call; an unknown one is ignored.
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

// --- altitude and update ------------------------------------------------------------------------

void Storey::setAltitude(float altitude)
{
    // Setting the present altitude again tells no listener.
    if (altitude == m_altitude.get())
        return;
    m_altitude.set(altitude);
    broadcast([altitude](StoreyListener* l) { l->onAltitudeChanged(altitude); });
}

// Moves the objects by a height difference, and a shift of zero touches none. setAltitude does not
// call it, so a caller who wants the objects to follow the floor has to do both.
void Storey::raiseObjectsWithoutCommand(float shift)
{
    if (shift == 0.0f)
        return;
    for (Object* object : m_objects.get())
        object->raiseWithoutCommand(shift);
}

std::uint32_t Storey::storeyIndex() const
{
    return m_architecture->storeyIndex(this);
}

void Storey::update()
{
    if (!(m_flags & Modified))
        return;
    // Cleared before the notifications, so that a listener changing the storey in onUpdated sets
    // the flag again and the next update() reports that change too.
    m_flags &= ~Modified;
    m_architecture->raiseCrossStorey();
    broadcastLive([](StoreyListener* l) { l->onUpdated(); });
}

// --- lookups ------------------------------------------------------------------------------------

Element* Storey::findOwnElement(Id id) const
{
    if (!id.isValid())
        return nullptr;
    // The registry covers the whole architecture, so an element of another storey is found as
    // well; the storey test below turns it into null.
    Element* element = dynamic_cast<Element*>(m_architecture->findElement(id));
    return element && element->storey() == this ? element : nullptr;
}

Wall* Storey::getWall(Id id) const
{
    // The result is dropped on purpose: reading the list makes a binding that calls this getter
    // depend on it, so the lookup is repeated when walls come or go. The getters below that start
    // by reading a list do the same, while getNode, getNodeList and getElement register no such
    // dependency.
    m_walls.get();
    Element* element = findOwnElement(id);
    return element ? element->asWall() : nullptr;
}

Room* Storey::getRoom(Id id) const
{
    m_rooms.get();
    Element* element = findOwnElement(id);
    return element ? element->asRoom() : nullptr;
}

Object* Storey::getObject(Id id) const
{
    m_objects.get();
    Element* element = findOwnElement(id);
    return element ? element->asObject() : nullptr;
}

Wire* Storey::getWire(Id id) const
{
    m_wires.get();
    Element* element = findOwnElement(id);
    return element ? element->asWire() : nullptr;
}

Comment* Storey::getComment(Id id) const
{
    m_comments.get();
    Element* element = findOwnElement(id);
    return element ? element->asComment() : nullptr;
}

ControlPoint* Storey::getControlPoint(Id id) const
{
    // The map holds this storey's points only, so the registry and the storey test are not needed
    // here.
    const ControlPointMap& map = m_controlPoints.get();
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

Node* Storey::getNode(Id id) const
{
    Element* element = findOwnElement(id);
    return element ? element->asNode() : nullptr;
}

NodeList* Storey::getNodeList(Id id) const
{
    Element* element = findOwnElement(id);
    return element ? element->asNodeList() : nullptr;
}

Structure* Storey::getStructure(Id id) const
{
    m_elements.get();
    Element* element = findOwnElement(id);
    return element ? element->asStructure() : nullptr;
}

Element* Storey::getElement(Id id) const
{
    return findOwnElement(id);
}

Wall* Storey::findWallBetween(const ControlPoint* a, const ControlPoint* b) const
{
    if (!a || !b)
        return nullptr;
    // When both arguments are the same point P, the first two tests accept every wall touching P.
    // The last one then keeps only a wall that starts and ends at the same point: P-Q is passed
    // over and P-P is returned. For different points the direction of the wall does not matter.
    for (Wall* wall : m_walls.getStoredValue())
        if (wall->hasControlPoint(a) && wall->hasControlPoint(b) && (a != b || wall->controlPoint(0) == wall->controlPoint(1)))
            return wall;
    return nullptr;
}

bool Storey::hasInvalidElement() const
{
    for (Element* element : m_elements.get())
        if (!element->isValid())
            return true;
    return false;
}

math::AABB3f Storey::computeAABB() const
{
    math::AABB3f box;
    for (Element* element : m_elements.getStoredValue())
        box.include(element->computeAABB());
    return box;
}

float Storey::computeTopAltitude() const
{
    // The highest point reached, in absolute altitude: walls and rooms from the storey's
    // floor, objects from where they stand.
    float top = 0.0f;
    for (Element* element : m_elements.getStoredValue()) {
        if (const Structure* structure = element->asStructure()) {
            // A room without a contour answers the largest float: it has no top.
            const float height = structure->getHeight();
            // The test comes before the altitude is added, as the marker value must not take part
            // in the sum. A wall 2.5 high on a storey at altitude 3 gives a top of 5.5.
            if (height < Room::NoHeight)
                top = std::max(top, getAltitude() + height);
        } else if (const Object* object = element->asObject()) {
            // The top of its placed box: a light hanging from the ceiling reaches no higher.
            if (object->bounds().isValid())
                top = std::max(top, object->computeAABB().maximum.z);
        }
    }
    return top;
}

// Both geometry bindings go through here, so the indoor and the outdoor list leave out the same
// rooms and keep the same order.
std::vector<math::MultiPolygonf> Storey::outlinesOfRooms(bool outdoor) const
{
    std::vector<math::MultiPolygonf> out;
    out.reserve(m_rooms.get().size());
    for (Room* room : m_rooms.get()) {
        NodeList* contour = room->contour();
        // A room drawn inside another outline is already counted by it.
        if (!contour || contour->constraint().parent)
            continue;
        math::MultiPolygonf entry;
        entry.addContour(outdoor ? contour->externalPolygon() : contour->polygon());
        out.push_back(entry);
    }
    return out;
}

std::vector<math::MultiPolygonf> Storey::geometryBinding()
{
    return outlinesOfRooms(false);
}

std::vector<math::MultiPolygonf> Storey::outdoorGeometryBinding()
{
    return outlinesOfRooms(true);
}

float Storey::areaSizeBinding()
{
    return GeometryAlgo::polygonArea(m_outdoorGeometry.get());
}

Room* Storey::findRoomAt(const math::Vector2f& point) const
{
    // Where outlines overlap, the first room in the element list wins. That list is ordered by
    // rank, while m_rooms takes a re-created room at its end, so walking m_rooms could give
    // another answer after an undo.
    for (Element* element : m_elements.get())
        if (Room* room = element->asRoom())
            if (room->getOutdoorGeometry().contains(point, 0.001f))
                return room;
    return nullptr;
}

// Finds the wire end nearest to the point and moves the point there if it lies within the radius.
// On failure the point is left as it was. The skipped wire is usually needed when its own end is
// being moved, since that end would be the nearest.
bool Storey::snapToWireEnd(const Wire* skip, math::Vector3f& point, float radius) const
{
    bool found = false;
    float best = 0.0f;
    math::Vector3f snapped;
    for (Wire* wire : m_wires.get()) {
        if (wire == skip)
            continue;
        for (const math::Vector3f& end : {wire->startPoint(), wire->endPoint()}) {
            const math::Vector3f d = end - point;
            const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
            // The strict comparison keeps the first of several equally near ends.
            if (!found || squared < best) {
                found = true;
                best = squared;
                snapped = end;
            }
        }
    }
    // Squared values are compared, which saves the root, and an end exactly on the radius still
    // counts: for radius 0.5 and a squared distance of 0.25 the point snaps.
    if (!found || radius * radius < best)
        return false;
    point = snapped;
    return true;
}

float Storey::wiresLengthBinding()
{
    float length = 0.0f;
    for (Wire* wire : m_wires.get())
        length += (wire->endPoint() - wire->startPoint()).length();
    return length;
}

// An element that is not in the list is ignored, so a destroy function can call this for an
// element that was never listed.
template <typename List, typename Kind>
static void eraseFrom(List& list, Kind* element)
{
    const auto& stored = list.getStoredValue();
    auto it = std::find(stored.begin(), stored.end(), element);
    if (it != stored.end())
        list.erase(it);
}

// --- membership ---------------------------------------------------------------------------------

// An identifier keeps the place it first took in the element list, so an element that an
// undo brings back returns to where it was, and the saved order does not depend on the path
// by which the history reached a state.
std::uint64_t Storey::rankOf(Id id)
{
    // Ranks are kept when an element is removed; an entry dropped here would send the element to
    // the end of the list on its next creation.
    auto it = m_ranks.find(id);
    if (it == m_ranks.end())
        it = m_ranks.emplace(id, m_nextRank++).first;
    return it->second;
}

// Files the element by rank and makes it known to the architecture, after which the getters of the
// storey can find it. With A, B and C at ranks 0, 1 and 2, removing B and adding it again puts it
// back between A and C.
void Storey::addElement(Element* element)
{
    const std::uint64_t rank = rankOf(element->getId());
    ElementList& list = m_elements.getMutable();
    auto position = list.end();
    // An identifier seen for the first time has the highest rank and goes to the end without a
    // search. The search itself relies on the list being sorted by rank, so nothing may insert
    // into m_elements by another route.
    if (!list.empty() && rankOf(list.back()->getId()) > rank)
        position = std::upper_bound(list.begin(), list.end(), rank,
                                    [this](std::uint64_t r, Element* e) { return r < rankOf(e->getId()); });
    list.insert(position, element);
    m_elements.notify();
    m_architecture->registerElement(element);
}

void Storey::removeElement(Element* element)
{
    // Comes first, so that no lookup by identifier can return an element that is about to be
    // deleted.
    m_architecture->unregisterElement(element);
    const ElementList& list = m_elements.getStoredValue();
    auto it = std::find(list.begin(), list.end(), element);
    if (it != list.end())
        m_elements.erase(it);
}

// --- control points -----------------------------------------------------------------------------

ControlPoint* Storey::createControlPoint()
{
    return createControlPoint(ShallowControlPoint());
}

ControlPoint* Storey::createControlPoint(const ShallowControlPoint& snapshot)
{
    // The copy receives the storey and the identifier; the identifier is needed again after the
    // push to find the point.
    ShallowControlPoint copy = snapshot;
    if (!withNewId(copy) || !m_architecture->pushCommand(new CreateControlPointCommand(this, copy)))
        return nullptr;
    return getControlPoint(copy.id);
}

// Settles the identifier of an element about to be built: an invalid one is replaced by a new one,
// a free one is reserved so the allocator does not hand it out later, and one in use is logged and
// answered with an invalid identifier. Callers must test the answer before they construct
// anything.
Id Storey::claimId(Id id, const char* kind)
{
    if (!id.isValid())
        return m_architecture->allocateId();
    if (m_architecture->findElement(id)) {
        LOG_ERROR("%s not created: id %u is already used", kind, id.value());
        return Id();
    }
    m_architecture->reserveId(id);
    return id;
}

// Completes a snapshot before it goes into a create command. The identifier has to be fixed at
// this stage, because the caller uses it to find the element once the command has run. Whether a
// given identifier is free is not tested here; claimId does that when the element is built.
bool Storey::withNewId(ShallowElement& snapshot)
{
    snapshot.storey = this;
    if (!snapshot.id.isValid())
        snapshot.id = m_architecture->allocateId();
    return snapshot.id.isValid();
}

// The common deletion of wires and comments. The first callback receives a whole element; the
// second receives only its former address, which may be compared with stored pointers but not
// followed.
template <typename Kind, typename List>
void Storey::destroyListed(Kind* element, List& list, void (StoreyListener::*destroying)(Kind*),
                           void (StoreyListener::*destroyed)(Kind*))
{
    if (!element)
        return;
    broadcast([&](StoreyListener* l) { (l->*destroying)(element); });
    element->notifyDestroying();
    eraseFrom(list, element);
    removeElement(element);
    delete element;
    broadcast([&](StoreyListener* l) { (l->*destroyed)(element); });
}

ControlPoint* Storey::createControlPointWithoutCommand(const ShallowControlPoint& snapshot)
{
    const Id id = claimId(snapshot.id, "Control point");
    if (!id.isValid())
        return nullptr;
    ControlPoint* point = new ControlPoint(this, id);
    addElement(point);
    // Done before the walls are handled, so that the point can already be found by its identifier
    // when they take it.
    m_controlPoints.insert(point->getId(), point);
    // Walls that only lost this end when the point went (a wall on a pair that another wall
    // already joins has no nodes of its own) take it back.
    for (const ShallowControlPoint::WallEnd& end : snapshot.walls) {
        Wall* wall = getWall(end.wallId);
        // Passes over a wall that no longer exists, an end number other than 0 or 1, and an end
        // that has been given another point meanwhile.
        if (!wall || end.end < 0 || end.end > 1 || wall->controlPoint(end.end))
            continue;
        ControlPoint* other = wall->controlPoint(1 - end.end);
        // The wall already has this point at its other end, and is not made to run from the point
        // to itself.
        if (other == point)
            continue;
        // The wall takes both ends at once, so the one it still has is passed along: for end 0 the
        // pair is (point, other), for end 1 it is (other, point).
        wall->setControlPointsWithoutCommand(end.end == 0 ? point : other, end.end == 0 ? other : point);
    }
    broadcast([point](StoreyListener* l) { l->onControlPointCreated(point); });
    m_architecture->raiseStoreysChanged();
    updateControlPointInIndex(point);
    point->setGenerated(snapshot.generated);
    return point;
}

void Storey::destroyControlPoint(ControlPoint* point)
{
    if (!point)
        return;
    // The nodes leave through the undoable call before the destroy command is pushed. Undo runs
    // the other way round, so the point exists again by the time the nodes are registered with it.
    while (point->nodeCount() > 0) {
        const std::size_t before = point->nodeCount();
        point->unregisterNode(point->node(0));
        if (point->nodeCount() >= before)
            return; // nothing could be pushed; the ERROR is logged
    }
    m_architecture->pushCommand(new DestroyControlPointCommand(point, this));
}

void Storey::destroyControlPointWithoutCommand(ControlPoint* point)
{
    if (!point)
        return;
    // Taken out before the listeners run, so a query made by one of them does not return the dying
    // point.
    m_controlPointIndex.remove(point);
    broadcast([point](StoreyListener* l) { l->onControlPointDestroying(point); });
    point->notifyDestroying();
    // Nodes are only detached, not deleted; each must forget the point before its memory is freed.
    while (point->nodeCount() > 0)
        point->removeNodeWithoutCommand(point->node(0));
    // A wall still ending here loses that end rather than keep a dangling pointer.
    const std::vector<Wall*> walls = point->walls();
    // Runs over a copy, since changing a wall's ends may alter the list of walls the point keeps.
    // The other end stays as it is: a wall from P to Q becomes one from nothing to Q when P goes.
    for (Wall* wall : walls)
        wall->setControlPointsWithoutCommand(wall->controlPoint(0) == point ? nullptr : wall->controlPoint(0),
                                             wall->controlPoint(1) == point ? nullptr : wall->controlPoint(1));
    // Needs the identifier, so it has to stand before the deletion.
    m_controlPoints.erase(point->getId());
    removeElement(point);
    delete point;
    // Repeated because the steps above may have marked the point dirty again. A mark that stayed
    // would lead the next query to a freed point; the address serves as a key only.
    m_controlPointIndex.remove(point);
    m_architecture->raiseStoreysChanged();
}

void Storey::onControlPointPositionDirty(ControlPoint* point)
{
    m_controlPointIndex.markDirty(point);
}

void Storey::updateControlPointInIndex(ControlPoint* point)
{
    // Reading the position re-files a moved point through its change slot; a first read of a
    // point without nodes is not a move, so it is filed here.
    m_controlPointIndex.update(point, point->position());
}

void Storey::queryControlPointsNear(const math::Vector2f& center, float radius, std::vector<ControlPoint*>& out)
{
    m_controlPointIndex.queryNear(center, radius, out);
}

void Storey::queryControlPointsInBox(const math::AABB2f& box, std::vector<ControlPoint*>& out)
{
    m_controlPointIndex.queryInBox(box, out);
}

void Storey::queryControlPointsAroundPolygon(const std::vector<math::Vector2f>& points,
                                             std::vector<ControlPoint*>& out)
{
    m_controlPointIndex.queryAroundPolygon(points, out);
}

// --- nodes --------------------------------------------------------------------------------------

Node* Storey::createNodeWithoutCommand(const ShallowNode& snapshot)
{
    const Id id = claimId(snapshot.id, "Node");
    if (!id.isValid())
        return nullptr;
    Node* node = new Node(this, id, snapshot.position);
    addElement(node);
    m_nodes.push_back(node);
    // Listeners hear of the node before its flags and anchor sides are filled in from the
    // snapshot, so they should not read those here.
    broadcast([node](StoreyListener* l) { l->onNodeCreated(node); });
    node->setFlagsWithoutCommand(snapshot.flags);
    for (int side = 0; side < 2; ++side) {
        // Anchor 0 is the previous one and anchor 1 the next, the numbering under which
        // ShallowNode recorded them.
        node->anchorSide(0, side)->assign(snapshot.previousAnchorSides[side]);
        node->anchorSide(1, side)->assign(snapshot.nextAnchorSides[side]);
    }
    // The outline is not computed now; the next node query files the node. The control point named
    // in the snapshot is not attached here either, which createNode does after its command has
    // run.
    m_nodeIndex.markDirty(node);
    node->setGenerated(snapshot.generated);
    return node;
}

void Storey::destroyNodeWithoutCommand(Node* node)
{
    if (!node)
        return;
    m_nodeIndex.remove(node);
    broadcast([node](StoreyListener* l) { l->onNodeDestroying(node); });
    node->notifyDestroying();
    // The list and the control point both refer to the node, so both have to let go of it before
    // it is freed.
    if (NodeList* list = node->nodeList())
        list->removeNodeWithoutCommand(node);
    if (ControlPoint* point = node->controlPoint())
        point->removeNodeWithoutCommand(node);
    auto it = std::find(m_nodes.begin(), m_nodes.end(), node);
    if (it != m_nodes.end())
        m_nodes.erase(it);
    removeElement(node);
    delete node;
    // A second removal for the same reason as with control points: leaving the list and the point
    // may have marked the node dirty after the first one.
    m_nodeIndex.remove(node);
    broadcast([node](StoreyListener* l) { l->onNodeDestroyed(node); });
}

// Takes the node out of its list and its control point and resets its decoration before the
// destroy command is pushed. On undo the node is thus re-created first, and gets its decoration,
// point and place in the list back afterwards. The control point stays, even if this was its last
// node; callers that want it gone check for that.
void Storey::destroyNode(Node* node)
{
    if (!node)
        return;
    if (NodeList* list = node->nodeList())
        list->removeNode(node);
    if (ControlPoint* point = node->controlPoint())
        point->unregisterNode(node);
    for (int anchor = 0; anchor < 2; ++anchor)
        for (int side = 0; side < 2; ++side)
            node->anchorSide(anchor, side)->resetDecoration();
    m_architecture->pushCommand(new DestroyNodeCommand(node, this));
}

void Storey::refreshNode(Element* element)
{
    if (Node* node = element->asNode())
        node->refreshIndexedGeometry();
}

void Storey::onNodeGeometryDirty(Node* node)
{
    m_nodeIndex.markDirty(node);
}

void Storey::refileNode(Node* node, const math::Polygon2f& /*oldOutline*/, const math::Polygon2f& newOutline)
{
    // The index keeps each entry's box, so the old outline is not needed to find it.
    math::AABB3f box;
    // The index looks at x and y only; the altitude merely completes the three-dimensional box
    // that update expects.
    for (const math::Vector2f& p : newOutline)
        box.extend({p.x, p.y, getAltitude()});
    m_nodeIndex.update(node, box);
}

namespace {

// The cast is unchecked, so each index must hold a single kind: nodes, node lists and objects each
// have their own, and filing an element in the wrong one would give a pointer of the wrong type
// here.
template <typename Kind>
void appendAs(const std::vector<Element*>& found, std::vector<Kind*>& out)
{
    out.reserve(out.size() + found.size());
    for (Element* element : found)
        out.push_back(static_cast<Kind*>(element));
}

} // namespace

void Storey::queryNodesInBox(const math::AABB2f& box, std::vector<Node*>& out)
{
    std::vector<Element*> found;
    m_nodeIndex.queryBox(box, found);
    appendAs(found, out);
}

void Storey::queryNodesAtPoint(const math::Vector2f& point, std::vector<Node*>& out)
{
    std::vector<Element*> found;
    m_nodeIndex.queryPoint(point, found);
    appendAs(found, out);
}

void Storey::queryNodesAroundPolygon(const std::vector<math::Vector2f>& points, std::vector<Node*>& out)
{
    std::vector<Element*> found;
    m_nodeIndex.queryAroundPolygon(points, found);
    appendAs(found, out);
}

void Storey::findNodesAlongSegment(const math::Vector2f& start, const math::Vector2f& end, std::vector<Node*>& out)
{
    std::vector<Element*> found;
    // Tests the boxes of the nodes, so a node whose outline misses the segment can still be among
    // the results; callers needing an exact answer must test further.
    m_nodeIndex.querySegment(start, end, found);
    appendAs(found, out);
}

// --- node lists ----------------------------------------------------------------------------------

NodeList* Storey::createNodeListWithoutCommand(const ShallowNodeList& snapshot)
{
    const Id id = claimId(snapshot.id, "Node list");
    if (!id.isValid())
        return nullptr;
    NodeList* list = new NodeList(this, id);
    addElement(list);
    m_nodeLists.push_back(list);
    broadcast([list](StoreyListener* l) { l->onNodeListCreated(list); });
    // Happens after listeners have been told, so in onNodeListCreated the snapshot's closed state
    // is not applied yet.
    if (snapshot.closed)
        list->closeWithoutCommand();
    m_nodeListIndex.markDirty(list);
    list->setGenerated(snapshot.generated);
    return list;
}

void Storey::destroyNodeListWithoutCommand(NodeList* list)
{
    if (!list)
        return;
    m_nodeListIndex.remove(list);
    broadcast([list](StoreyListener* l) { l->onNodeListDestroying(list); });
    list->notifyDestroying();
    auto it = std::find(m_nodeLists.begin(), m_nodeLists.end(), list);
    if (it != m_nodeLists.end())
        m_nodeLists.erase(it);
    removeElement(list);
    delete list;
    // Drops a dirty mark that the notifications may have set since the first removal.
    m_nodeListIndex.remove(list);
    broadcast([list](StoreyListener* l) { l->onNodeListDestroyed(list); });
}

void Storey::onNodeListDirty(NodeList* list)
{
    m_nodeListIndex.markDirty(list);
}

void Storey::updateNodeListIndex(NodeList* list)
{
    m_nodeListIndex.update(list, list->getAABB());
}

void Storey::findNodeListsInBox(const math::AABB2f& box, std::vector<NodeList*>& out)
{
    std::vector<Element*> found;
    m_nodeListIndex.queryBox(box, found);
    appendAs(found, out);
}

void Storey::queryNodeListsAtPoint(const math::Vector2f& point, std::vector<NodeList*>& out)
{
    std::vector<Element*> found;
    m_nodeListIndex.queryPoint(point, found);
    appendAs(found, out);
}

void Storey::queryNodeListsAroundPolygon(const std::vector<math::Vector2f>& points, std::vector<NodeList*>& out)
{
    std::vector<Element*> found;
    m_nodeListIndex.queryAroundPolygon(points, found);
    appendAs(found, out);
}

void Storey::queryObjectsInBox(const math::AABB2f& box, std::vector<Object*>& out)
{
    std::vector<Element*> found;
    m_objectIndex.queryBox(box, found);
    appendAs(found, out);
}

void Storey::queryObjectsAroundPolygon(const std::vector<math::Vector2f>& points, std::vector<Object*>& out)
{
    std::vector<Element*> found;
    m_objectIndex.queryAroundPolygon(points, found);
    appendAs(found, out);
}

// --- walls -----------------------------------------------------------------------------------------

Wall* Storey::createWall(ShallowWall& snapshot)
{
    // Written back into the caller's snapshot, so that building from the same snapshot again
    // yields a wall with the same identifier.
    if (!snapshot.id.isValid())
        snapshot.id = m_architecture->allocateId();
    const Id id = claimId(snapshot.id, "Wall");
    if (!id.isValid())
        return nullptr;
    // An identifier that names no control point of this storey gives a null end rather than a
    // failure. Such an end can be filled later by createControlPointWithoutCommand, if its
    // snapshot lists the wall.
    Wall* wall = new Wall(getControlPoint(snapshot.startControlPointId), getControlPoint(snapshot.endControlPointId),
                          this, id);
    // Sent before the wall is registered: a listener must use the pointer it receives, as getWall
    // does not find the wall yet.
    broadcastLive([wall](StoreyListener* l) { l->onWallCreated(wall); });
    addElement(wall);
    m_walls.append(wall);
    m_architecture->raiseStoreysChanged();
    wall->setGenerated(snapshot.generated);
    return wall;
}

Wall* Storey::createWallWithCommand(ShallowWall& snapshot)
{
    snapshot.storey = this;
    if (!snapshot.id.isValid())
        snapshot.id = m_architecture->allocateId();
    if (!snapshot.id.isValid() || !m_architecture->pushCommand(new CreateWallCommand(snapshot, this)))
        return nullptr;
    return getWall(snapshot.id);
}

Wall* Storey::createWallBetween(ControlPoint* start, ControlPoint* end)
{
    ShallowWall snapshot;
    // A null point is allowed and becomes an invalid identifier, which createWall turns back into
    // a null end.
    snapshot.startControlPointId = start ? start->getId() : Id();
    snapshot.endControlPointId = end ? end->getId() : Id();
    return createWallWithCommand(snapshot);
}

void Storey::destroyWall(Wall* wall)
{
    if (!wall)
        return;
    std::vector<Object*> attached;
    wall->attachedElements(attached);
    for (Object* object : attached) {
        // Openings make no sense without their wall and are destroyed with it. Other attached
        // objects stay in the storey and only lose their constraint. Both happen before the wall's
        // own command, so an undo has the wall back before the objects return to it.
        if (object->constraintKind() == Object::Opening || object->constraintKind() == Object::WallOpening)
            destroyObject(object);
        else
            object->setConstraint(ObjectConstraint());
    }
    m_architecture->pushCommand(new DestroyWallCommand(wall, this));
}

void Storey::destroyWallWithoutCommand(Wall* wall)
{
    if (!wall)
        return;
    broadcastLive([wall](StoreyListener* l) { l->onWallDestroying(wall); });
    wall->notifyDestroying();
    eraseFrom(m_walls, wall);
    removeElement(wall);
    delete wall;
    broadcastLive([wall](StoreyListener* l) { l->onWallDestroyed(wall); });
    // Set by hand, since this path does not go through getArchitectureForChange and update() would
    // otherwise see no change.
    m_flags |= Modified;
    m_architecture->raiseStoreysChanged();
}

// --- undoable nodes and node lists ----------------------------------------------------------------

Node* Storey::createNode(ShallowNode& snapshot)
{
    snapshot.storey = this;
    if (!snapshot.id.isValid())
        snapshot.id = m_architecture->allocateId();
    // Every node made here belongs to a control point. If the snapshot names none of this storey,
    // one is created first by a command of its own, and its identifier is written back into the
    // snapshot.
    ControlPoint* point = getControlPoint(snapshot.controlPointId);
    if (!point) {
        point = createControlPoint();
        if (!point)
            return nullptr;
        snapshot.controlPointId = point->getId();
    }
    if (!snapshot.id.isValid() || !m_architecture->pushCommand(new CreateNodeCommand(snapshot, this)))
        return nullptr;
    Node* node = getNode(snapshot.id);
    // Registered only now, because the node does not exist until the command has run.
    if (node)
        point->registerNode(node);
    return node;
}

Node* Storey::createNodeAt(const math::Vector2f& position, std::int32_t flags)
{
    ShallowNode snapshot;
    snapshot.position = position;
    snapshot.flags = flags;
    return createNode(snapshot);
}

NodeList* Storey::createNodeList(ShallowNodeList& snapshot)
{
    snapshot.storey = this;
    if (!snapshot.id.isValid())
        snapshot.id = m_architecture->allocateId();
    if (!snapshot.id.isValid() || !m_architecture->pushCommand(new CreateNodeListCommand(snapshot, this)))
        return nullptr;
    return getNodeList(snapshot.id);
}

NodeList* Storey::createNodeList()
{
    ShallowNodeList snapshot;
    return createNodeList(snapshot);
}

// Destroys a node list with all that depends on it, each part by its own undoable step: objects,
// inner lists, walls, the room, the nodes with their control points, and the list itself at the
// end. The order runs from dependants to what they rest on, and undo rebuilds it backwards.
void Storey::destroyNodeListRecursive(NodeList* list)
{
    if (!list)
        return;
    // Kept because the list may disappear during the steps below, after which it could not be
    // asked for its identifier.
    const Id id = list->getId();
    const std::vector<Object*> objects = list->getObjects();
    for (Object* object : objects)
        destroyObject(object);
    const std::vector<NodeList*> inner = list->getConstrainedNodeLists();
    for (NodeList* child : inner)
        if (getNodeList(child->getId()) == child)
            destroyNodeListRecursive(child);
    std::vector<Wall*> walls;
    list->getSegmentElements(walls);
    // A wall that another node list uses too is left standing; only one that belongs to a single
    // list is destroyed.
    for (Wall* wall : walls)
        if (wall->nodeListCount() == 1)
            destroyWall(wall);
    // The room goes only if this list is its contour. Where the list is merely a hole, the room
    // remains.
    if (Room* room = list->getRoom())
        if (room->contour() == list)
            destroyRoom(room);
    if (list->isClosed() && list->firstNode())
        list->openAfter(list->firstNode());
    std::vector<Node*> nodes;
    list->getNodes(nodes);
    for (Node* node : nodes) {
        // Read before the node is destroyed, as the node has given up its point by then. A point
        // shared with nodes of other lists still has a count above zero and survives.
        ControlPoint* point = node->controlPoint();
        destroyNode(node);
        if (point && point->nodeCount() == 0)
            destroyControlPoint(point);
    }
    // Looked up again, so no command is pushed for a list that one of the earlier steps has
    // already destroyed.
    if (NodeList* still = getNodeList(id))
        m_architecture->pushCommand(new DestroyNodeListCommand(still, this));
}

void Storey::cleanUpNodeLists(const std::vector<Node*>& nodes)
{
    // Identifiers are collected first because handling one node can destroy others from the same
    // input. Each is looked up again in the loop, and those that are gone, or belong to no list,
    // are passed over. Null entries are dropped here.
    const std::vector<Id> ids = [&] {
        std::vector<Id> out;
        for (Node* node : nodes)
            if (node)
                out.push_back(node->getId());
        return out;
    }();
    // Removes an end node from its list, then the node itself, then its control point if no other
    // node uses it. The point has to be read first, while the node still refers to it.
    auto dropEnd = [this](NodeList* list, Node* node) {
        ControlPoint* point = node->controlPoint();
        list->removeNode(node);
        destroyNode(node);
        if (point && point->nodeCount() == 0)
            destroyControlPoint(point);
    };
    for (Id nodeId : ids) {
        Node* q = getNode(nodeId);
        NodeList* list = q ? q->nodeList() : nullptr;
        if (!list)
            continue;
        // Removes the segment that starts at q. In an open list A-B-C-D, q = A drops A, q = B
        // splits into A-B and C-D, q = C drops D, and q = D changes nothing, as no segment starts
        // there. A closed list loses no node and is just opened after q.
        if (list->isClosed()) {
            list->openAfter(q);
        } else if (list->firstNode() == q) {
            dropEnd(list, q);
        } else if (list->lastNode() && list->lastNode()->previousNode() == q) {
            dropEnd(list, list->lastNode());
        } else if (list->lastNode() != q) {
            // The split moves the objects on the tail with their nodes.
            list->splitAfter(q);
        }
        // One remaining node forms no segment, so the rest goes as well. In a list A-B, for
        // example, q = A drops A, leaves only B, and the whole list is destroyed.
        if (getNodeList(list->getId()) == list && list->nodeCount() < 2)
            destroyNodeListRecursive(list);
    }
}

// --- rooms ----------------------------------------------------------------------------------------

Room* Storey::createRoomWithoutCommand(const ShallowRoom& snapshot)
{
    NodeList* contour = getNodeList(snapshot.contourId);
    // A room cannot be built without its contour, so the node list has to be created before the
    // room. The test stands ahead of claimId, so a refused snapshot reserves no identifier. A
    // missing hole, by contrast, only gives a warning below.
    if (!contour) {
        LOG_ERROR("Room %u not created: its contour %u names no node list of the storey", snapshot.id.value(),
                  snapshot.contourId.value());
        return nullptr;
    }
    const Id id = claimId(snapshot.id, "Room");
    if (!id.isValid())
        return nullptr;
    Room* room = new Room(contour, this, id);
    for (Id holeId : snapshot.holeIds) {
        if (NodeList* hole = getNodeList(holeId))
            room->addHole(hole);
        else
            LOG_WARNING("Room %u: hole %u names no node list; left out", id.value(), holeId.value());
    }
    room->setNameWithoutCommand(snapshot.name);
    room->setFloorThicknessWithoutCommand(snapshot.floorThickness);
    addElement(room);
    m_rooms.append(room);
    broadcastLive([room](StoreyListener* l) { l->onRoomCreated(room); });
    room->setGenerated(snapshot.generated);
    return room;
}

Room* Storey::createRoom(ShallowRoom& snapshot)
{
    snapshot.storey = this;
    if (!snapshot.id.isValid())
        snapshot.id = m_architecture->allocateId();
    // The snapshot belongs to the caller and keeps the identifier it was given, so the caller can
    // find the room later.
    if (!snapshot.id.isValid() || !m_architecture->pushCommand(new CreateRoomCommand(snapshot, this)))
        return nullptr;
    return getRoom(snapshot.id);
}

void Storey::destroyRoomWithoutCommand(Room* room)
{
    if (!room)
        return;
    // Both notifications go to the same copy: a listener leaving in the first still hears the second.
    const std::vector<StoreyListener*> copy = m_listeners;
    for (StoreyListener* listener : copy)
        listener->onRoomDestroying(room);
    room->notifyDestroying();
    eraseFrom(m_rooms, room);
    removeElement(room);
    delete room;
    // Marks the storey for the next update(), as this path does not use getArchitectureForChange.
    m_flags |= Modified;
    for (StoreyListener* listener : copy)
        listener->onRoomDestroyed(room);
}

void Storey::destroyRoom(Room* room)
{
    if (!room)
        return;
    std::vector<Object*> objects;
    room->collectRoomObjects(objects);
    for (Object* object : objects) {
        // Ceiling and floor fixtures are destroyed with the room; other objects are only released
        // from it and stay where they are. The objects were collected into a separate vector, so
        // changing them does not disturb the loop.
        if (object->constraintKind() == Object::CeilingFixture || object->constraintKind() == Object::FloorFixture)
            destroyObject(object);
        else
            object->setConstraint(ObjectConstraint());
    }
    // ShallowRoom has no fields for materials, ceiling visibility or terrain, so a room rebuilt
    // from it lacks them. Resetting them through their setters first lets undo put them back once
    // the room exists again.
    room->setFloorMaterial(std::string());
    room->setCeilingMaterial(std::string());
    room->setSideMaterial(std::string());
    room->setRoomName(std::string());
    room->setCeilingVisible(false);
    room->setTerrain(false);
    m_architecture->pushCommand(new DestroyRoomCommand(room, this));
}

// --- objects --------------------------------------------------------------------------------------

void Storey::addObject(Object* object)
{
    // Registration and listing come before the broadcast, so a listener can already find the
    // object with getObject.
    addElement(object);
    m_objects.append(object);
    broadcast([object](StoreyListener* l) { l->onObjectCreated(object); });
}

Object* Storey::createObjectWithoutCommand(const ShallowObject& snapshot)
{
    const Id id = claimId(snapshot.id, "Object");
    if (!id.isValid())
        return nullptr;
    Object* object =
        new Object(snapshot.transform, snapshot.bounds, snapshot.constraintKind, this, id, snapshot.typeName);
    if (!snapshot.materials.empty())
        object->setMaterialsWithoutCommand(snapshot.materials);
    // The object enters the index with the next object query, which reads its box then.
    m_objectIndex.markDirty(object);
    object->setGenerated(snapshot.generated);
    return object;
}

Object* Storey::createObject(const ShallowObject& snapshot)
{
    ShallowObject copy = snapshot;
    if (!withNewId(copy) || !m_architecture->pushCommand(new CreateObjectCommand(copy, this)))
        return nullptr;
    // Looked up instead of taken from the command, so the answer is null if no such object came
    // into being.
    return getObject(copy.id);
}

void Storey::destroyObjectWithoutCommand(Object* object)
{
    if (!object)
        return;
    object->noteDestroying();
    m_objectIndex.remove(object);
    broadcast([object](StoreyListener* l) { l->onObjectDestroying(object); });
    object->notifyDestroying();
    // Releases the object from whatever it was attached to while it is still alive; a wall or room
    // could otherwise go on listing a freed object.
    object->setConstraintWithoutCommand(ObjectConstraint());
    eraseFrom(m_objects, object);
    removeElement(object);
    delete object;
    m_objectIndex.remove(object);
    broadcast([object](StoreyListener* l) { l->onObjectDestroyed(object); });
}

void Storey::destroyObject(Object* object)
{
    if (!object)
        return;
    object->resetMaterials();
    // ShallowObject records the kind of constraint but not what the object was attached to.
    // Clearing the constraint as a separate step keeps that link in the history, and undo restores
    // it after the object has been re-created.
    object->setConstraint(ObjectConstraint());
    m_architecture->pushCommand(new DestroyObjectCommand(object, this));
}

// --- plan -----------------------------------------------------------------------------------------

void Storey::addPlan(Plan* plan)
{
    // The path without command may still list a plan: it leaves the registry and the lists.
    // It goes with its notifications, so nothing keeps its address or its identifier.
    const ElementList listed = m_elements.getStoredValue();
    // Walks a copy, because destroying a plan removes it from the element list during the loop.
    for (Element* element : listed)
        if (element != plan && element->isKind(ElementType::Plan)) {
            LOG_WARNING("Plan %u replaces plan %u, which was still listed", plan->getId().value(),
                        element->getId().value());
            destroyPlanWithoutCommand(element->asPlan());
        }
    addElement(plan);
    m_plan = plan;
    broadcast([plan](StoreyListener* l) { l->onPlanCreated(plan); });
}

Plan* Storey::createPlanWithoutCommand(const ShallowPlan& snapshot)
{
    const Id id = claimId(snapshot.id, "Plan");
    if (!id.isValid())
        return nullptr;
    Plan* plan = new Plan(snapshot.transform, snapshot.bounds, snapshot.echelle, this, id, snapshot.imageRatio,
                    snapshot.opacity, snapshot.typeName);
    plan->setGenerated(snapshot.generated);
    return plan;
}

Plan* Storey::createPlan(const ShallowPlan& snapshot)
{
    // A storey has one current plan. The old one goes through its own command, so undoing the
    // replacement brings it back.
    if (m_plan)
        destroyPlan(m_plan);
    ShallowPlan copy = snapshot;
    if (!withNewId(copy) || !m_architecture->pushCommand(new CreatePlanCommand(copy, this)))
        return nullptr;
    return m_plan;
}

void Storey::destroyPlanWithoutCommand(Plan* plan)
{
    if (!plan)
        return;
    broadcast([plan](StoreyListener* l) { l->onPlanDestroying(plan); });
    plan->notifyDestroying();
    removeElement(plan);
    delete plan;
    // Only the current plan clears the pointer; addPlan may be deleting another plan that was
    // still listed. The freed address is compared, not followed.
    if (m_plan == plan)
        m_plan = nullptr;
    broadcast([plan](StoreyListener* l) { l->onPlanDestroyed(plan); });
}

void Storey::destroyPlan(Plan* plan)
{
    if (plan)
        m_architecture->pushCommand(new DestroyPlanCommand(plan, this));
}

// --- wires --------------------------------------------------------------------------------------

void Storey::addWire(Wire* wire)
{
    addElement(wire);
    m_wires.append(wire);
    broadcast([wire](StoreyListener* l) { l->onWireCreated(wire); });
}

Wire* Storey::createWire(const ShallowWire& snapshot)
{
    ShallowWire copy = snapshot;
    if (!withNewId(copy) || !m_architecture->pushCommand(new CreateWireCommand(copy, this)))
        return nullptr;
    return getWire(copy.id);
}

Wire* Storey::createWireWithoutCommand(const ShallowWire& snapshot)
{
    const Id id = claimId(snapshot.id, "Wire");
    if (!id.isValid())
        return nullptr;
    Wire* wire = new Wire(this, id);
    // The points are set without commands because they are part of the creation: undoing that
    // creation removes the wire as a whole.
    wire->setStartPointWithoutCommand(snapshot.startPoint);
    wire->setEndPointWithoutCommand(snapshot.endPoint);
    wire->setGenerated(snapshot.generated);
    return wire;
}

void Storey::destroyWire(Wire* wire)
{
    if (wire)
        m_architecture->pushCommand(new DestroyWireCommand(wire, this));
}

void Storey::destroyWireWithoutCommand(Wire* wire)
{
    destroyListed(wire, m_wires, &StoreyListener::onWireDestroying, &StoreyListener::onWireDestroyed);
}

// --- comments -----------------------------------------------------------------------------------

void Storey::addComment(Comment* comment)
{
    addElement(comment);
    m_comments.append(comment);
    broadcast([comment](StoreyListener* l) { l->onCommentCreated(comment); });
}

Comment* Storey::createComment(const ShallowComment& snapshot)
{
    ShallowComment copy = snapshot;
    if (!withNewId(copy) || !m_architecture->pushCommand(new CreateCommentCommand(copy, this)))
        return nullptr;
    // A default ShallowComment has the largest 32-bit number, so a new comment sorts last and
    // receives the next free one: beside 1 and 2 it becomes 3.
    renumberComments();
    return getComment(copy.id);
}

Comment* Storey::createCommentWithoutCommand(const ShallowComment& snapshot)
{
    const Id id = claimId(snapshot.id, "Comment");
    if (!id.isValid())
        return nullptr;
    Comment* comment = new Comment(this, id);
    comment->setPositionWithoutCommand(snapshot.position);
    comment->setTextWithoutCommand(snapshot.text);
    comment->setColorWithoutCommand(snapshot.color);
    comment->setNumberWithoutCommand(snapshot.number);
    comment->setGenerated(snapshot.generated);
    return comment;
}

void Storey::destroyComment(Comment* comment)
{
    if (!comment)
        return;
    // Closes the gap the comment leaves: after 2 is removed from 1, 2, 3, the old 3 becomes 2. If
    // the command is refused, the numbers stay as they are.
    if (m_architecture->pushCommand(new DestroyCommentCommand(comment, this)))
        renumberComments();
}

void Storey::destroyCommentWithoutCommand(Comment* comment)
{
    destroyListed(comment, m_comments, &StoreyListener::onCommentDestroying, &StoreyListener::onCommentDestroyed);
}

// Gives the comments the numbers 1 to n in their present order. It sorts a copy, so the list
// itself keeps its order, and the stable sort leaves comments with equal numbers in list order.
// The functions without command do not call it and keep the numbers they are given.
void Storey::renumberComments()
{
    std::vector<Comment*> sorted = m_comments.getStoredValue();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Comment* a, const Comment* b) { return a->number() < b->number(); });
    for (std::size_t i = 0; i < sorted.size(); ++i)
        sorted[i]->setNumber(static_cast<std::int32_t>(i + 1));
}

} // namespace arch
