/*
 * Undo and redo steps that create, destroy and link the elements of one storey. Commands hold ids
 * and snapshots, because an element destroyed by one step and made again by another is a new
 * object at a new address; each step finds its target by id and skips its own work when there is
 * none. Most grouped commands call the base redo before their own step and the base undo after it.
 * Those destroying a wire, a comment or a wall call the base first in both directions. Snapshots
 * are taken in constructors, so a destroy command has to be built while its element still exists.
 */
#include "Architecture/ElementCommands.h"

#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Room.h"
#include "Architecture/Wall.h"
#include "Architecture/Storey.h"
#include "Architecture/Wire.h"
#include "Platform/Logger.h"

namespace arch {

namespace {

// The storey's lookup, with an ERROR when it finds nothing.
template <typename Kind>
Kind* lookUp(Storey* storey, Kind* (Storey::*lookup)(Id) const, Id id, const char* what, const char* command)
{
    // The lookup is passed as a pointer to a Storey member, so one helper serves all the kinds. A
    // null storey ends like an unknown id: an error such as "RegisterNode: no node with id 7, step
    // skipped" and a null result, which callers have to test.
    Kind* found = storey ? (storey->*lookup)(id) : nullptr;
    if (!found)
        LOG_ERROR("%s: no %s with id %u, step skipped", command, what, id.value());
    return found;
}

} // namespace

// --- node registration ---------------------------------------------------------------------

RegisterNodeCommand::RegisterNodeCommand(Id controlPointId, Id nodeId, Storey* storey)
    : m_controlPointId(controlPointId), m_nodeId(nodeId), m_storey(storey)
{
    // Registering, unregistering and chaining a node share this kind, so the kind alone does not
    // tell these commands apart.
    kind = kindCode(ECommandKind::NodeLink);
}

void RegisterNodeCommand::redo()
{
    UndoCommandGroup::redo();
    ControlPoint* point = lookUp(m_storey, &Storey::getControlPoint, m_controlPointId, "control point", "RegisterNode");
    Node* node = lookUp(m_storey, &Storey::getNode, m_nodeId, "node", "RegisterNode");
    // Without an index the node goes to the end of the point's list, so undo needs no stored place
    // and removes it by pointer.
    if (point && node)
        point->addNodeWithoutCommand(node);
}

void RegisterNodeCommand::undo()
{
    ControlPoint* point = lookUp(m_storey, &Storey::getControlPoint, m_controlPointId, "control point", "RegisterNode");
    Node* node = lookUp(m_storey, &Storey::getNode, m_nodeId, "node", "RegisterNode");
    if (point && node)
        point->removeNodeWithoutCommand(node);
    UndoCommandGroup::undo();
}

UnregisterNodeCommand::UnregisterNodeCommand(Id controlPointId, Id nodeId, Storey* storey)
    : m_controlPointId(controlPointId), m_nodeId(nodeId), m_storey(storey)
{
    kind = kindCode(ECommandKind::NodeLink);
}

void UnregisterNodeCommand::redo()
{
    UndoCommandGroup::redo();
    ControlPoint* point =
        lookUp(m_storey, &Storey::getControlPoint, m_controlPointId, "control point", "UnregisterNode");
    Node* node = lookUp(m_storey, &Storey::getNode, m_nodeId, "node", "UnregisterNode");
    if (point && node) {
        // The place has to be read before the removal. With nodes A, B and A unregistered, m_index
        // is 0 and undo gives A, B again; appending would give B, A and the point would take its
        // position from B.
        m_index = point->indexOfNode(node);
        point->removeNodeWithoutCommand(node);
    }
}

void UnregisterNodeCommand::undo()
{
    ControlPoint* point =
        lookUp(m_storey, &Storey::getControlPoint, m_controlPointId, "control point", "UnregisterNode");
    Node* node = lookUp(m_storey, &Storey::getNode, m_nodeId, "node", "UnregisterNode");
    if (point && node)
        point->addNodeWithoutCommand(node, m_index);
    UndoCommandGroup::undo();
}

// --- control points --------------------------------------------------------------------------

CreateControlPointCommand::CreateControlPointCommand(Storey* storey, const ShallowControlPoint& snapshot)
    : m_storey(storey), m_snapshot(snapshot)
{
    kind = kindCode(ECommandKind::ControlPoint);
}

void CreateControlPointCommand::redo()
{
    UndoCommandGroup::redo();
    if (m_storey)
        m_storey->createControlPointWithoutCommand(m_snapshot);
}

void CreateControlPointCommand::undo()
{
    // Undo relies on the point being registered under the snapshot's id, as no pointer is kept
    // from redo.
    if (ControlPoint* point =
            lookUp(m_storey, &Storey::getControlPoint, m_snapshot.id, "control point", "CreateControlPoint"))
        m_storey->destroyControlPointWithoutCommand(point);
    UndoCommandGroup::undo();
}

// The point is read here for both id and snapshot, so it must not be null. Undo brings back the
// state of this moment, not changes made between construction and redo.
DestroyControlPointCommand::DestroyControlPointCommand(ControlPoint* point, Storey* storey)
    : utilities::UndoCommand(kindCode(ECommandKind::ControlPoint)), m_storey(storey), m_id(point->getId()), m_snapshot(*point)
{
}

void DestroyControlPointCommand::redo()
{
    if (ControlPoint* point = lookUp(m_storey, &Storey::getControlPoint, m_id, "control point", "DestroyControlPoint"))
        m_storey->destroyControlPointWithoutCommand(point);
}

void DestroyControlPointCommand::undo()
{
    if (m_storey)
        m_storey->createControlPointWithoutCommand(m_snapshot);
}

// --- wires ------------------------------------------------------------------------------------

CreateWireCommand::CreateWireCommand(const ShallowWire& snapshot, Storey* storey)
    : m_snapshot(snapshot), m_storey(storey)
{
    kind = kindCode(ECommandKind::CreateWire);
}

void CreateWireCommand::redo()
{
    UndoCommandGroup::redo();
    if (m_storey)
        m_storey->createWireWithoutCommand(m_snapshot);
}

void CreateWireCommand::undo()
{
    if (Wire* wire = lookUp(m_storey, &Storey::getWire, m_snapshot.id, "wire", "CreateWire"))
        m_storey->destroyWireWithoutCommand(wire);
    UndoCommandGroup::undo();
}

DestroyWireCommand::DestroyWireCommand(Wire* wire, Storey* storey) : m_snapshot(*wire), m_storey(storey), m_wire(wire)
{
    kind = kindCode(ECommandKind::DestroyWire);
}

void DestroyWireCommand::redo()
{
    UndoCommandGroup::redo();
    // The stored pointer serves the first redo only, so the wire must stay alive until then. It is
    // cleared because the wire is gone afterwards: a redo after an undo meets a new object and
    // finds it by the snapshot's id.
    Wire* wire = m_wire ? m_wire : lookUp(m_storey, &Storey::getWire, m_snapshot.id, "wire", "DestroyWire");
    m_wire = nullptr;
    if (wire && m_storey)
        m_storey->destroyWireWithoutCommand(wire);
}

void DestroyWireCommand::undo()
{
    UndoCommandGroup::undo();
    if (m_storey)
        m_storey->createWireWithoutCommand(m_snapshot);
}

// --- comments ---------------------------------------------------------------------------------

CreateCommentCommand::CreateCommentCommand(const ShallowComment& snapshot, Storey* storey)
    : m_snapshot(snapshot), m_storey(storey)
{
    kind = kindCode(ECommandKind::CreateComment);
}

void CreateCommentCommand::redo()
{
    UndoCommandGroup::redo();
    // m_created is set only while the comment made by the last redo stands; undo clears it so that
    // it does not point to a destroyed comment.
    m_created = m_storey ? m_storey->createCommentWithoutCommand(m_snapshot) : nullptr;
}

void CreateCommentCommand::undo()
{
    if (Comment* comment = lookUp(m_storey, &Storey::getComment, m_snapshot.id, "comment", "CreateComment"))
        m_storey->destroyCommentWithoutCommand(comment);
    m_created = nullptr;
    UndoCommandGroup::undo();
}

DestroyCommentCommand::DestroyCommentCommand(Comment* comment, Storey* storey)
    : m_snapshot(*comment), m_storey(storey), m_comment(comment)
{
    kind = kindCode(ECommandKind::DestroyComment);
}

void DestroyCommentCommand::redo()
{
    UndoCommandGroup::redo();
    // As with wires, the pointer given at construction is used once, and later passes go by id.
    Comment* comment =
        m_comment ? m_comment : lookUp(m_storey, &Storey::getComment, m_snapshot.id, "comment", "DestroyComment");
    m_comment = nullptr;
    if (comment && m_storey)
        m_storey->destroyCommentWithoutCommand(comment);
}

void DestroyCommentCommand::undo()
{
    UndoCommandGroup::undo();
    if (m_storey)
        m_storey->createCommentWithoutCommand(m_snapshot);
}

DestroyNodeCommand::DestroyNodeCommand(Node* node, Storey* storey) : m_snapshot(*node), m_storey(storey)
{
    kind = kindCode(ECommandKind::DestroyNode);
    // The snapshot drops the control point's id, so undo makes the node again without naming a
    // point. The link, with the node's place in the point's list, is what UnregisterNodeCommand
    // puts back.
    m_snapshot.controlPointId = Id();
}

void DestroyNodeCommand::redo()
{
    UndoCommandGroup::redo();
    if (Node* node = lookUp(m_storey, &Storey::getNode, m_snapshot.id, "node", "DestroyNode"))
        m_storey->destroyNodeWithoutCommand(node);
}

void DestroyNodeCommand::undo()
{
    // The node is made before the base undo, so that nested commands looking it up by id can find
    // it.
    if (m_storey)
        m_storey->createNodeWithoutCommand(m_snapshot);
    UndoCommandGroup::undo();
}

// --- node-list chains ------------------------------------------------------------------------

AddNodeAfterCommand::AddNodeAfterCommand(Id listId, Id nodeId, Id previousId, Storey* storey)
    : m_listId(listId), m_nodeId(nodeId), m_previousId(previousId), m_storey(storey)
{
    kind = kindCode(ECommandKind::NodeLink);
}

void AddNodeAfterCommand::redo()
{
    UndoCommandGroup::redo();
    NodeList* list = lookUp(m_storey, &Storey::getNodeList, m_listId, "node list", "AddNodeAfter");
    Node* node = lookUp(m_storey, &Storey::getNode, m_nodeId, "node", "AddNodeAfter");
    // An invalid previous id is a legal request for no predecessor, so it skips the lookup and
    // logs no error. A valid id that finds nothing is logged, and the node is still added, with a
    // null predecessor.
    Node* previous = m_previousId.isValid() ? lookUp(m_storey, &Storey::getNode, m_previousId, "node", "AddNodeAfter")
                                            : nullptr;
    // A node belongs to one list at a time, so one that already has a list is left where it is.
    if (list && node && !node->nodeList())
        list->addNodeAfterWithoutCommand(node, previous);
}

void AddNodeAfterCommand::undo()
{
    NodeList* list = lookUp(m_storey, &Storey::getNodeList, m_listId, "node list", "AddNodeAfter");
    Node* node = lookUp(m_storey, &Storey::getNode, m_nodeId, "node", "AddNodeAfter");
    // Only a node that is in this very list is taken out, so one that redo left in another list
    // stays there.
    if (list && node && node->nodeList() == list)
        list->removeNodeWithoutCommand(node);
    UndoCommandGroup::undo();
}

RemoveNodeCommand::RemoveNodeCommand(Id listId, Id nodeId, Storey* storey)
    : m_listId(listId), m_nodeId(nodeId), m_storey(storey)
{
    kind = kindCode(ECommandKind::RemoveNode);
}

void RemoveNodeCommand::redo()
{
    UndoCommandGroup::redo();
    NodeList* list = lookUp(m_storey, &Storey::getNodeList, m_listId, "node list", "RemoveNode");
    Node* node = lookUp(m_storey, &Storey::getNode, m_nodeId, "node", "RemoveNode");
    if (!list || !node || node->nodeList() != list)
        return;
    // The neighbour and the entry point have to be read while the node is still linked. In a ring
    // A, B, C entered at A, removing A stores C as previous and sets m_wasFirst; undo inserts A
    // after C, which leaves the ring entered at B, and then restarts it at A. A node that is its
    // own predecessor, alone in its ring, is stored as having none.
    Node* previous = node->previousNode();
    m_previousId = previous && previous != node ? previous->getId() : Id();
    m_wasFirst = list->firstNode() == node;
    list->removeNodeWithoutCommand(node);
}

void RemoveNodeCommand::undo()
{
    NodeList* list = lookUp(m_storey, &Storey::getNodeList, m_listId, "node list", "RemoveNode");
    Node* node = lookUp(m_storey, &Storey::getNode, m_nodeId, "node", "RemoveNode");
    // The node may have joined a list since; it is put back only while it has none.
    if (list && node && !node->nodeList()) {
        // The storey is asked directly here, so a predecessor that is gone gives null without an
        // error in the log.
        Node* previous = m_previousId.isValid() ? m_storey->getNode(m_previousId) : nullptr;
        list->addNodeAfterWithoutCommand(node, previous);
        // A ring entered at the removed node is entered there again.
        if (m_wasFirst && list->isClosed() && list->firstNode() != node)
            list->restartRingAt(node);
    }
    UndoCommandGroup::undo();
}

OpenAfterNodeListCommand::OpenAfterNodeListCommand(Id listId, Id nodeId, Storey* storey)
    : m_listId(listId), m_nodeId(nodeId), m_storey(storey)
{
    kind = kindCode(ECommandKind::OpenNodeList);
}

void OpenAfterNodeListCommand::redo()
{
    UndoCommandGroup::redo();
    NodeList* list = lookUp(m_storey, &Storey::getNodeList, m_listId, "node list", "OpenAfterNodeList");
    Node* node = lookUp(m_storey, &Storey::getNode, m_nodeId, "node", "OpenAfterNodeList");
    if (!list || !node || node->nodeList() != list)
        return;
    // Opening changes where the list begins and can take it from its room's holes, so both facts
    // are stored first. A ring A, B, C, D entered at A and opened after B runs C, D, A, B.
    m_firstId = list->firstNode() ? list->firstNode()->getId() : Id();
    Room* room = list->getRoom();
    m_holeOfRoomId = room && room->isHole(list) ? room->getId() : Id();
    list->openAfterWithoutCommand(node);
}

void OpenAfterNodeListCommand::undo()
{
    NodeList* list = lookUp(m_storey, &Storey::getNodeList, m_listId, "node list", "OpenAfterNodeList");
    if (list) {
        // The order matters: the list must be a ring again before it can be restarted at its old
        // first node. For C, D, A, B that restart moves the entry from C back to A.
        list->closeWithoutCommand();
        if (Node* first = m_firstId.isValid() ? m_storey->getNode(m_firstId) : nullptr)
            list->restartRingAt(first);
        Room* room = m_holeOfRoomId.isValid() ? m_storey->getRoom(m_holeOfRoomId) : nullptr;
        // The hole is given back only when the list has no room at present, which avoids adding it
        // twice or giving it to a second room.
        if (room && !room->isHole(list) && !list->getRoom())
            room->addHole(list);
    }
    UndoCommandGroup::undo();
}

CloseNodeListCommand::CloseNodeListCommand(Id listId, Storey* storey) : m_listId(listId), m_storey(storey)
{
    kind = kindCode(ECommandKind::CloseNodeList);
}

void CloseNodeListCommand::redo()
{
    UndoCommandGroup::redo();
    NodeList* list = lookUp(m_storey, &Storey::getNodeList, m_listId, "node list", "CloseNodeList");
    if (!list)
        return;
    // Both values describe the list before closing. For a list that was closed already m_changed
    // is false, and undo leaves it closed.
    m_changed = !list->isClosed();
    m_lastId = list->lastNode() ? list->lastNode()->getId() : Id();
    list->closeWithoutCommand();
}

void CloseNodeListCommand::undo()
{
    NodeList* list = lookUp(m_storey, &Storey::getNodeList, m_listId, "node list", "CloseNodeList");
    if (list && m_changed) {
        Node* last = m_lastId.isValid() ? m_storey->getNode(m_lastId) : nullptr;
        // Opening after the old last node puts the gap back where it was: A, B, C closed and
        // undone is cut between C and A. With a single node, or when the last node is not found,
        // there is no such link to cut, and the list is just set open.
        if (last && last != list->firstNode())
            list->openAfterWithoutCommand(last);
        else
            list->setOpenWithoutCommand();
    }
    UndoCommandGroup::undo();
}

// --- nodes and node lists --------------------------------------------------------------------

void CreateNodeCommand::redo()
{
    UndoCommandGroup::redo();
    if (m_storey)
        m_storey->createNodeWithoutCommand(m_snapshot);
}

void CreateNodeCommand::undo()
{
    // Finding the node by id keeps undo valid however often the node has been destroyed and made
    // again.
    if (Node* node = lookUp(m_storey, &Storey::getNode, m_snapshot.id, "node", "CreateNode"))
        m_storey->destroyNodeWithoutCommand(node);
    UndoCommandGroup::undo();
}

void CreateNodeListCommand::redo()
{
    UndoCommandGroup::redo();
    if (m_storey)
        m_storey->createNodeListWithoutCommand(m_snapshot);
}

void CreateNodeListCommand::undo()
{
    // Like nodes, the list is found by the id that redo created it from.
    if (NodeList* list = lookUp(m_storey, &Storey::getNodeList, m_snapshot.id, "node list", "CreateNodeList"))
        m_storey->destroyNodeListWithoutCommand(list);
    UndoCommandGroup::undo();
}

namespace {

// Copies the list's own data but not its nodes. A list made again from this snapshot gets its
// chain back only through other commands, such as the undo of RemoveNodeCommand.
ShallowNodeList snapshotOf(const NodeList& list)
{
    ShallowNodeList snapshot;
    snapshot.id = list.getId();
    snapshot.storey = list.storey();
    snapshot.generated = list.isGenerated();
    snapshot.closed = list.isClosed();
    return snapshot;
}

// Ends and rooms are stored as ids, so the snapshot stays usable when those elements are destroyed
// and made again. An end without a control point becomes an empty id; the room pointers are used
// without a test and must not be null.
ShallowWall snapshotOf(const Wall& wall)
{
    ShallowWall snapshot;
    snapshot.id = wall.getId();
    snapshot.storey = wall.storey();
    snapshot.generated = wall.isGenerated();
    snapshot.startControlPointId = wall.controlPoint(0) ? wall.controlPoint(0)->getId() : Id();
    snapshot.endControlPointId = wall.controlPoint(1) ? wall.controlPoint(1)->getId() : Id();
    for (Room* room : wall.rooms())
        snapshot.roomIds.push_back(room->getId());
    return snapshot;
}

} // namespace

// The snapshot is built in the initializer, before the base exists, so the list must not be null.
DestroyNodeListCommand::DestroyNodeListCommand(NodeList* list, Storey* storey)
    : SnapshotCommand(snapshotOf(*list), storey, ECommandKind::DestroyNodeList)
{
}

void DestroyNodeListCommand::redo()
{
    UndoCommandGroup::redo();
    if (NodeList* list = lookUp(m_storey, &Storey::getNodeList, m_snapshot.id, "node list", "DestroyNodeList"))
        m_storey->destroyNodeListWithoutCommand(list);
}

void DestroyNodeListCommand::undo()
{
    // The empty list has to exist before the base undo, since commands that put nodes back look
    // the list up by id and skip their step without it.
    if (m_storey)
        m_storey->createNodeListWithoutCommand(m_snapshot);
    UndoCommandGroup::undo();
}

// --- walls -----------------------------------------------------------------------------------

void CreateWallCommand::redo()
{
    UndoCommandGroup::redo();
    if (m_storey)
        m_storey->createWall(m_snapshot);
}

void CreateWallCommand::undo()
{
    // The wall is found by the snapshot's id, not by what createWall returned in redo.
    if (Wall* wall = lookUp(m_storey, &Storey::getWall, m_snapshot.id, "wall", "CreateWall"))
        m_storey->destroyWallWithoutCommand(wall);
    UndoCommandGroup::undo();
}

DestroyWallCommand::DestroyWallCommand(Wall* wall, Storey* storey)
    : SnapshotCommand(snapshotOf(*wall), storey, ECommandKind::DestroyWall), m_wall(wall)
{
}

void DestroyWallCommand::redo()
{
    UndoCommandGroup::redo();
    // The pointer is good for one redo, as the wall it names is destroyed right after. Clearing it
    // sends later passes to the lookup, which finds the wall that undo made.
    Wall* wall = m_wall ? m_wall : lookUp(m_storey, &Storey::getWall, m_snapshot.id, "wall", "DestroyWall");
    m_wall = nullptr;
    if (wall && m_storey)
        m_storey->destroyWallWithoutCommand(wall);
}

void DestroyWallCommand::undo()
{
    UndoCommandGroup::undo();
    // The wall is made from its ids alone, so its control points and rooms should be registered by
    // the time this runs.
    if (m_storey)
        m_storey->createWall(m_snapshot);
}

// --- rooms -----------------------------------------------------------------------------------

void CreateRoomCommand::redo()
{
    UndoCommandGroup::redo();
    if (m_storey)
        m_storey->createRoomWithoutCommand(m_snapshot);
}

void CreateRoomCommand::undo()
{
    if (Room* room = lookUp(m_storey, &Storey::getRoom, m_snapshot.id, "room", "CreateRoom"))
        m_storey->destroyRoomWithoutCommand(room);
    UndoCommandGroup::undo();
}

// ShallowRoom copies the room before the command stores anything, so the room must be alive and
// not null here.
DestroyRoomCommand::DestroyRoomCommand(Room* room, Storey* storey) : SnapshotCommand(ShallowRoom(*room), storey, ECommandKind::DestroyRoom) {}

void DestroyRoomCommand::redo()
{
    UndoCommandGroup::redo();
    if (Room* room = lookUp(m_storey, &Storey::getRoom, m_snapshot.id, "room", "DestroyRoom"))
        m_storey->destroyRoomWithoutCommand(room);
}

void DestroyRoomCommand::undo()
{
    // The room returns before the base undo, so nested steps can find it by id, for example the
    // one in OpenAfterNodeListCommand that gives a hole back to its room.
    if (m_storey)
        m_storey->createRoomWithoutCommand(m_snapshot);
    UndoCommandGroup::undo();
}

// --- objects ---------------------------------------------------------------------------------

CreateObjectCommand::CreateObjectCommand(const ShallowObject& snapshot, Storey* storey)
    : utilities::UndoCommand(kindCode(ECommandKind::CreateObject)), m_snapshot(snapshot), m_storey(storey)
{
}

void CreateObjectCommand::redo()
{
    Object* object = m_storey ? m_storey->createObjectWithoutCommand(m_snapshot) : nullptr;
    // The id is taken from the object actually made, not from the snapshot, so undo destroys the
    // right one even if the two differ. When nothing was made the id is empty, and undo logs the
    // failed lookup and does nothing more.
    m_createdId = object ? object->getId() : Id();
}

void CreateObjectCommand::undo()
{
    if (Object* object = lookUp(m_storey, &Storey::getObject, m_createdId, "object", "CreateObject"))
        m_storey->destroyObjectWithoutCommand(object);
    // Cleared so that no id of a destroyed object is kept; the next redo sets it again.
    m_createdId = Id();
}

DestroyObjectCommand::DestroyObjectCommand(Object* object, Storey* storey)
    : utilities::UndoCommand(kindCode(ECommandKind::DestroyObject)), m_id(object->getId()), m_snapshot(*object), m_storey(storey)
{
}

void DestroyObjectCommand::redo()
{
    // After an undo this looks for the object under its first id, so making it from the snapshot
    // has to give that id back.
    if (Object* object = lookUp(m_storey, &Storey::getObject, m_id, "object", "DestroyObject"))
        m_storey->destroyObjectWithoutCommand(object);
}

void DestroyObjectCommand::undo()
{
    if (m_storey)
        m_storey->createObjectWithoutCommand(m_snapshot);
}

// --- plans -----------------------------------------------------------------------------------

CreatePlanCommand::CreatePlanCommand(const ShallowPlan& snapshot, Storey* storey)
    : utilities::UndoCommand(kindCode(ECommandKind::CreatePlan)), m_snapshot(snapshot), m_storey(storey)
{
}

void CreatePlanCommand::redo()
{
    if (m_storey)
        m_storey->createPlanWithoutCommand(m_snapshot);
}

void CreatePlanCommand::undo()
{
    // Plans are not looked up by id: the storey has one current plan, and undo destroys whichever
    // that is at the time.
    if (m_storey)
        m_storey->destroyPlanWithoutCommand(m_storey->getPlan());
}

// The plan given is used for the snapshot only. Redo destroys the storey's current plan, so the
// two must be the same for undo to bring back what was destroyed.
DestroyPlanCommand::DestroyPlanCommand(Plan* plan, Storey* storey)
    : utilities::UndoCommand(kindCode(ECommandKind::DestroyPlan)), m_snapshot(*plan), m_storey(storey)
{
}

void DestroyPlanCommand::redo()
{
    if (m_storey)
        m_storey->destroyPlanWithoutCommand(m_storey->getPlan());
}

void DestroyPlanCommand::undo()
{
    if (m_storey)
        m_storey->createPlanWithoutCommand(m_snapshot);
}

} // namespace arch
