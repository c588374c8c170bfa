#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Architecture/Id.h"
#include "Architecture/SpatialIndex.h"
#include "Math/AABB2.h"
#include "Math/AABB3.h"
#include "Math/MultiPolygon.h"
#include "Math/Polygon2.h"
#include "Math/Vector2.h"
#include "Utilities/Property.h"

namespace proto {
namespace arch {
class Storey;
} // namespace arch
} // namespace proto

namespace arch {

class Architecture;
class Element;
class ControlPoint;
class Node;
class NodeList;
class Wall;
class Room;
class Object;
class Plan;
class Wire;
class Comment;
class Structure;
struct ShallowElement;
struct ShallowControlPoint;
struct ShallowNode;
struct ShallowNodeList;
struct ShallowWall;
struct ShallowWire;
struct ShallowComment;
struct ShallowRoom;
struct ShallowObject;
struct ShallowPlan;

// Destroyed notifications carry the address the element had: a key, never to be dereferenced.
class StoreyListener {
public:
    virtual ~StoreyListener() = default;
    virtual void onAltitudeChanged(float /*altitude*/) {}
    virtual void onControlPointCreated(ControlPoint*) {}
    virtual void onControlPointDestroying(ControlPoint*) {}
    virtual void onWallCreated(Wall*) {}
    virtual void onWallDestroying(Wall*) {}
    virtual void onWallDestroyed(Wall*) {}
    virtual void onRoomCreated(Room*) {}
    virtual void onRoomDestroyed(Room*) {}
    virtual void onRoomDestroying(Room*) {}
    virtual void onNodeListCreated(NodeList*) {}
    virtual void onNodeListDestroyed(NodeList*) {}
    virtual void onNodeListDestroying(NodeList*) {}
    virtual void onNodeCreated(Node*) {}
    virtual void onNodeDestroyed(Node*) {}
    virtual void onNodeDestroying(Node*) {}
    virtual void onObjectCreated(Object*) {}
    virtual void onObjectDestroyed(Object*) {}
    virtual void onObjectDestroying(Object*) {}
    virtual void onPlanCreated(Plan*) {}
    virtual void onPlanDestroyed(Plan*) {}
    virtual void onPlanDestroying(Plan*) {}
    virtual void onWireCreated(Wire*) {}
    virtual void onWireDestroyed(Wire*) {}
    virtual void onWireDestroying(Wire*) {}
    virtual void onCommentCreated(Comment*) {}
    virtual void onCommentDestroyed(Comment*) {}
    virtual void onCommentDestroying(Comment*) {}
    virtual void onUpdated() {}
};

// One level of the building: owns its elements in per-kind lists, answers lookups by
// identifier, keeps the spatial indexes and tells its listeners of every creation and
// destruction.
class Storey {
public:
    using ElementList = std::vector<Element*>;
    using ControlPointMap = std::map<Id, ControlPoint*>;

    Storey(Architecture* architecture, float altitude);
    virtual ~Storey();
    Storey(const Storey&) = delete;
    Storey& operator=(const Storey&) = delete;

    Architecture* getArchitecture() const { return m_architecture; }
    // Marks the storey modified and the architecture's storeys changed.
    Architecture* getArchitectureForChange();

    void addListener(StoreyListener* listener);
    void removeListener(StoreyListener* listener);

    // Bound: what derives from the altitude (object heights, volumes, boxes) follows a change.
    float getAltitude() const { return m_altitude.get(); }
    void setAltitude(float altitude);
    // Every object up or down by `shift`, its wall altitude too, without commands.
    void raiseObjectsWithoutCommand(float shift);
    std::uint32_t storeyIndex() const;

    void update();
    void updateDirtyElements() {}
    bool isModified() const { return (m_flags & Modified) != 0; }

    // Lookups: null when nothing matches, or when what matches is of another kind.
    Wall* getWall(Id id) const;
    Room* getRoom(Id id) const;
    Object* getObject(Id id) const;
    Wire* getWire(Id id) const;
    Comment* getComment(Id id) const;
    ControlPoint* getControlPoint(Id id) const;
    Node* getNode(Id id) const;
    NodeList* getNodeList(Id id) const;
    Structure* getStructure(Id id) const;
    // Any element of this storey with the identifier.
    Element* getElement(Id id) const;
    // The first wall of the storey that has both control points (in either order).
    Wall* findWallBetween(const ControlPoint* a, const ControlPoint* b) const;
    Wall* getWallBetween(const ControlPoint* a, const ControlPoint* b) const { return findWallBetween(a, b); }

    const ElementList& getElements() const { return m_elements.get(); }
    const std::vector<Wall*>& getWalls() const { return m_walls.get(); }
    const std::vector<Room*>& getRooms() const { return m_rooms.get(); }
    const std::vector<Object*>& getObjects() const { return m_objects.get(); }
    const std::vector<Wire*>& getWires() const { return m_wires.get(); }
    const std::vector<Comment*>& getComments() const { return m_comments.get(); }
    const ControlPointMap& getControlPoints() const { return m_controlPoints.get(); }
    const std::vector<Node*>& getNodes() const { return m_nodes; }
    const std::vector<NodeList*>& getNodeLists() const { return m_nodeLists; }
    Plan* getPlan() const { return m_plan; }

    bool hasInvalidElement() const;
    virtual math::AABB3f computeAABB() const;
    float computeTopAltitude() const;

    float getAreaSize() const { return m_areaSize.get(); }
    // One outline per room not drawn inside another outline, in room order.
    const std::vector<math::MultiPolygonf>& getGeometry() const { return m_geometry.get(); }
    const std::vector<math::MultiPolygonf>& getOutdoorGeometry() const { return m_outdoorGeometry.get(); }
    // The first room whose outer outline holds the point, within 1 mm.
    Room* findRoomAt(const math::Vector2f& point) const;
    // Moves the point onto the nearest end of another wire within the radius; false when none.
    bool snapToWireEnd(const Wire* skip, math::Vector3f& point, float radius) const;
    float getWiresLength() const { return m_wiresLength.get(); }

    // Control points.
    ControlPoint* createControlPoint();
    ControlPoint* createControlPoint(const ShallowControlPoint& snapshot);
    ControlPoint* createControlPointWithoutCommand(const ShallowControlPoint& snapshot);
    void destroyControlPoint(ControlPoint* point);
    void destroyControlPointWithoutCommand(ControlPoint* point);

    // Nodes: creation and destruction without command. A destroyed node leaves its list and
    // control point first.
    Node* createNodeWithoutCommand(const ShallowNode& snapshot);
    void destroyNodeWithoutCommand(Node* node);
    // Undoable: a node on the snapshot's control point, or on a new one when it names none.
    Node* createNode(ShallowNode& snapshot);
    Node* createNodeAt(const math::Vector2f& position, std::int32_t flags);
    // Undoable: leaves its list and control point, resets its decoration, then goes. The
    // control point stays, even without nodes.
    void destroyNode(Node* node);

    // Node lists, without command; a destroyed list keeps its nodes (commands detach them).
    NodeList* createNodeListWithoutCommand(const ShallowNodeList& snapshot);
    void destroyNodeListWithoutCommand(NodeList* list);
    NodeList* createNodeList(ShallowNodeList& snapshot);
    NodeList* createNodeList();
    // Undoable: its objects, inner lists, own walls, room, nodes and emptied control points go
    // with it.
    void destroyNodeListRecursive(NodeList* list);
    // Undoable: cuts every list that ran along a destroyed wall at the given nodes.
    void cleanUpNodeLists(const std::vector<Node*>& nodes);

    // Walls. createWall is the form without command, as the wall commands call it; it writes
    // a new identifier into a snapshot that has none. The undoable forms push the command.
    Wall* createWall(ShallowWall& snapshot);
    Wall* createWallWithCommand(ShallowWall& snapshot);
    Wall* createWallBetween(ControlPoint* start, ControlPoint* end);
    void destroyWall(Wall* wall);
    void destroyWallWithoutCommand(Wall* wall);

    // Rooms.
    Room* createRoomWithoutCommand(const ShallowRoom& snapshot);
    Room* createRoom(ShallowRoom& snapshot);
    void destroyRoomWithoutCommand(Room* room);
    void destroyRoom(Room* room);

    // Objects; the object's constructor joins it through addObject.
    Object* createObjectWithoutCommand(const ShallowObject& snapshot);
    Object* createObject(const ShallowObject& snapshot);
    void destroyObjectWithoutCommand(Object* object);
    void destroyObject(Object* object);
    void addObject(Object* object);

    // The plan; at most one. The plan's constructor joins it through addPlan.
    Plan* createPlanWithoutCommand(const ShallowPlan& snapshot);
    Plan* createPlan(const ShallowPlan& snapshot);
    void destroyPlanWithoutCommand(Plan* plan);
    void destroyPlan(Plan* plan);
    void addPlan(Plan* plan);
    // Repairs of a loaded storey: lists too short to be valid, stale object anchoring, and
    // the faults of converted older projects.
    void repairLoadedNodeLists();
    void repairLoadedWalls();
    void repairLoadedAnchoring();
    void importV2();
    void mergeImportedStructures();
    // Developer dumps at level DUMP, as geometry-application commands.
    void dumpWalls() const;
    void dumpNodeLists() const;
    void dumpNodes() const;
    void dumpControlPoints() const;

    // Wires.
    Wire* createWire(const ShallowWire& snapshot);
    Wire* createWireWithoutCommand(const ShallowWire& snapshot);
    void destroyWire(Wire* wire);
    void destroyWireWithoutCommand(Wire* wire);
    // Called by the wire constructor that takes an identifier.
    void addWire(Wire* wire);

    // Comments; the undoable forms renumber the comments 1 to n afterwards.
    Comment* createComment(const ShallowComment& snapshot);
    Comment* createCommentWithoutCommand(const ShallowComment& snapshot);
    void destroyComment(Comment* comment);
    void destroyCommentWithoutCommand(Comment* comment);
    void addComment(Comment* comment);
    void renumberComments();

    // Spatial index: control points.
    void onControlPointPositionDirty(ControlPoint* point);
    void updateControlPointInIndex(ControlPoint* point);
    void onControlPointMoved(ControlPoint* point) { updateControlPointInIndex(point); }
    void queryControlPointsNear(const math::Vector2f& center, float radius, std::vector<ControlPoint*>& out);
    void findControlPointsNear(const math::Vector2f& center, float radius, std::vector<ControlPoint*>& out)
    {
        queryControlPointsNear(center, radius, out);
    }
    void queryControlPointsInBox(const math::AABB2f& box, std::vector<ControlPoint*>& out);
    void queryControlPointsAroundPolygon(const std::vector<math::Vector2f>& points, std::vector<ControlPoint*>& out);
    void findControlPointsIn(const std::vector<math::Vector2f>& points, std::vector<ControlPoint*>& out)
    {
        queryControlPointsAroundPolygon(points, out);
    }
    // The element indexes of nodes, node lists and objects; their kinds call them when their
    // indexed geometry turns dirty and when it was re-evaluated.
    ElementBoxIndex& nodeIndex() { return m_nodeIndex; }
    void onNodeGeometryDirty(Node* node);
    // Moves the node's entry from the box of its old outline to that of the new one.
    void refileNode(Node* node, const math::Polygon2f& oldOutline, const math::Polygon2f& newOutline);
    void queryNodesInBox(const math::AABB2f& box, std::vector<Node*>& out);
    void queryNodesAtPoint(const math::Vector2f& point, std::vector<Node*>& out);
    void queryNodesAroundPolygon(const std::vector<math::Vector2f>& points, std::vector<Node*>& out);
    // The nodes whose indexed box meets the segment's box and the segment itself.
    void findNodesAlongSegment(const math::Vector2f& start, const math::Vector2f& end, std::vector<Node*>& out);
    // The nodes whose indexed box holds the point.
    void findNodesAt(const math::Vector2f& point, std::vector<Node*>& out) { queryNodesAtPoint(point, out); }
    void findNodesNear(const std::vector<math::Vector2f>& ring, std::vector<Node*>& out)
    {
        queryNodesAroundPolygon(ring, out);
    }
    void queryNodeListsAtPoint(const math::Vector2f& point, std::vector<NodeList*>& out);
    void queryNodeListsAroundPolygon(const std::vector<math::Vector2f>& points, std::vector<NodeList*>& out);
    void findNodeListsNear(const std::vector<math::Vector2f>& ring, std::vector<NodeList*>& out)
    {
        queryNodeListsAroundPolygon(ring, out);
    }
    void queryObjectsInBox(const math::AABB2f& box, std::vector<Object*>& out);
    void queryObjectsAroundPolygon(const std::vector<math::Vector2f>& points, std::vector<Object*>& out);
    void findObjectsInPolygon(const std::vector<math::Vector2f>& ring, std::vector<Object*>& out)
    {
        queryObjectsAroundPolygon(ring, out);
    }
    void onNodeListDirty(NodeList* list);
    void updateNodeListIndex(NodeList* list);
    void findNodeListsInBox(const math::AABB2f& box, std::vector<NodeList*>& out);
    ElementBoxIndex& nodeListIndex() { return m_nodeListIndex; }
    ElementBoxIndex& objectIndex() { return m_objectIndex; }
    ControlPointIndex& controlPointIndex() { return m_controlPointIndex; }

    void saveToProto(proto::arch::Storey* message) const;
    void loadFromProto(const proto::arch::Storey& message);
    // Reserves every identifier the message's elements carry, so that an element loaded
    // without one never takes an identifier that a later record holds.
    static void reserveSavedIds(const proto::arch::Storey& message, Architecture& architecture);

    void emptySlot() {}

private:
    enum : std::uint32_t { Modified = 1u };

    void addElement(Element* element);
    std::uint64_t rankOf(Id id);
    void removeElement(Element* element);
    // The element under `id` if it is of this storey.
    Element* findOwnElement(Id id) const;
    // Gives a loaded element a usable identifier; false when it must be dropped.
    bool acceptLoadedId(Element* element, const char* kind);
    // The snapshot's identifier reserved, or a new one for the invalid identifier; invalid when
    // it is already used or none is left.
    Id claimId(Id id, const char* kind);
    // Gives an undoable creation's copy of a snapshot this storey and an identifier.
    bool withNewId(ShallowElement& snapshot);
    template <typename Kind, typename List>
    void destroyListed(Kind* element, List& list, void (StoreyListener::*destroying)(Kind*),
                       void (StoreyListener::*destroyed)(Kind*));

    template <typename Call>
    void broadcast(Call call);
    template <typename Call>
    void broadcastLive(Call call);

    std::vector<math::MultiPolygonf> outlinesOfRooms(bool outdoor) const;
    std::vector<math::MultiPolygonf> geometryBinding();
    std::vector<math::MultiPolygonf> outdoorGeometryBinding();
    float areaSizeBinding();
    float wiresLengthBinding();

    Architecture* m_architecture;
    utilities::BasicVectorProperty<ElementList, Storey, &Storey::emptySlot> m_elements{this};
    utilities::BasicVectorProperty<std::vector<Wall*>, Storey, &Storey::emptySlot> m_walls{this};
    utilities::BasicVectorProperty<std::vector<Room*>, Storey, &Storey::emptySlot> m_rooms{this};
    utilities::BasicVectorProperty<std::vector<Object*>, Storey, &Storey::emptySlot> m_objects{this};
    // Loaded objects whose model the catalogue lacks, written back as they were read.
    std::vector<std::string> m_unresolvedObjects;
    utilities::BasicVectorProperty<std::vector<Wire*>, Storey, &Storey::emptySlot> m_wires{this};
    utilities::BasicVectorProperty<std::vector<Comment*>, Storey, &Storey::emptySlot> m_comments{this};
    Plan* m_plan = nullptr;
    utilities::BasicMapProperty<ControlPointMap, Storey, &Storey::emptySlot> m_controlPoints{this};
    std::vector<Node*> m_nodes;
    std::vector<NodeList*> m_nodeLists;
    std::vector<StoreyListener*> m_listeners;
    utilities::BasicProperty<float, Storey, &Storey::emptySlot> m_altitude;
    std::uint32_t m_flags = Modified;
    utilities::Property<std::vector<math::MultiPolygonf>, Storey, &Storey::geometryBinding, &Storey::emptySlot>
        m_geometry{this};
    utilities::Property<std::vector<math::MultiPolygonf>, Storey, &Storey::outdoorGeometryBinding, &Storey::emptySlot>
        m_outdoorGeometry{this};
    utilities::Property<float, Storey, &Storey::areaSizeBinding, &Storey::emptySlot> m_areaSize{this};
    utilities::Property<float, Storey, &Storey::wiresLengthBinding, &Storey::emptySlot> m_wiresLength{this};
    static void refreshNode(Element* element);
    ElementBoxIndex m_nodeIndex{&Storey::refreshNode};
    ElementBoxIndex m_nodeListIndex{&ElementBoxIndex::refreshBox};
    ControlPointIndex m_controlPointIndex;
    ElementBoxIndex m_objectIndex{&ElementBoxIndex::refreshBox};
    std::map<Id, std::uint64_t> m_ranks;
    std::uint64_t m_nextRank = 0;
};

template <typename Call>
inline void Storey::broadcast(Call call)
{
    const std::vector<StoreyListener*> copy = m_listeners;
    for (StoreyListener* listener : copy)
        call(listener);
}

template <typename Call>
inline void Storey::broadcastLive(Call call)
{
    // By index over the live vector: listeners must not register from inside these calls.
    for (std::size_t i = 0; i < m_listeners.size(); ++i)
        call(m_listeners[i]);
}

} // namespace arch
