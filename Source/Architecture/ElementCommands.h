#pragma once

#include <cstdint>

#include "Architecture/Id.h"
#include "Architecture/Shallow.h"
#include "Utilities/UndoCommand.h"

namespace arch {

class Storey;
class Wire;
class Comment;
class ControlPoint;
class Node;
class NodeList;
class Wall;
class Room;
class Object;
class Plan;

// The kind code each command stores (`utilities::UndoCommand::getKind`); the editor tells
// commands apart by it, so the values are fixed.
enum class ECommandKind : std::int32_t {
    ControlPoint = 0, // creation and destruction alike
    CreateRoom = 1,
    DestroyRoom = 2,
    CreateNodeList = 3,
    DestroyNodeList = 4,
    CreateNode = 5,
    DestroyNode = 6,
    CreateWall = 7,
    DestroyWall = 8,
    CreateObject = 9,
    DestroyObject = 10,
    CreatePlan = 11,
    DestroyPlan = 12,
    NodeLink = 16, // node registration, unregistration and insertion into a list
    RemoveNode = 17,
    CloseNodeList = 19,
    OpenNodeList = 20,
    CreateWire = 22,
    DestroyWire = 23,
    CreateComment = 24,
    DestroyComment = 25,
};

constexpr std::int32_t kindCode(ECommandKind kind)
{
    return static_cast<std::int32_t>(kind);
}

// Creation, destruction and node-registration commands. They hold the storey, identifiers and
// snapshots, never an element beyond their first run; an element that cannot be found is
// logged as an ERROR and that step is skipped.

class RegisterNodeCommand : public utilities::UndoCommandGroup {
public:
    RegisterNodeCommand(Id controlPointId, Id nodeId, Storey* storey);
    void redo() override;
    void undo() override;

private:
    Id m_controlPointId;
    Id m_nodeId;
    Storey* m_storey;
};

class UnregisterNodeCommand : public utilities::UndoCommandGroup {
public:
    UnregisterNodeCommand(Id controlPointId, Id nodeId, Storey* storey);
    void redo() override;
    void undo() override;

private:
    Id m_controlPointId;
    Id m_nodeId;
    Storey* m_storey;
    // Where the node was in the control point's list: undo puts it back there.
    std::size_t m_index = static_cast<std::size_t>(-1);
};

class CreateControlPointCommand : public utilities::UndoCommandGroup {
public:
    CreateControlPointCommand(Storey* storey, const ShallowControlPoint& snapshot);
    void redo() override;
    void undo() override;

private:
    Storey* m_storey;
    ShallowControlPoint m_snapshot;
};

class DestroyControlPointCommand : public utilities::UndoCommand {
public:
    DestroyControlPointCommand(ControlPoint* point, Storey* storey);
    void redo() override;
    void undo() override;

private:
    Storey* m_storey;
    Id m_id;
    ShallowControlPoint m_snapshot;
};

class CreateWireCommand : public utilities::UndoCommandGroup {
public:
    CreateWireCommand(const ShallowWire& snapshot, Storey* storey);
    void redo() override;
    void undo() override;

private:
    ShallowWire m_snapshot;
    Storey* m_storey;
};

class DestroyWireCommand : public utilities::UndoCommandGroup {
public:
    DestroyWireCommand(Wire* wire, Storey* storey);
    void redo() override;
    void undo() override;

private:
    ShallowWire m_snapshot;
    Storey* m_storey;
    Wire* m_wire;
};

class CreateCommentCommand : public utilities::UndoCommandGroup {
public:
    CreateCommentCommand(const ShallowComment& snapshot, Storey* storey);
    void redo() override;
    void undo() override;

    Comment* getCreatedComment() const { return m_created; }

private:
    Comment* m_created = nullptr;
    ShallowComment m_snapshot;
    Storey* m_storey;
};

class DestroyCommentCommand : public utilities::UndoCommandGroup {
public:
    DestroyCommentCommand(Comment* comment, Storey* storey);
    void redo() override;
    void undo() override;

private:
    ShallowComment m_snapshot;
    Storey* m_storey;
    Comment* m_comment;
};

// Destroys a node already detached from its list and control point; undo makes it again
// from its snapshot under the same identifier.
class DestroyNodeCommand : public utilities::UndoCommandGroup {
public:
    DestroyNodeCommand(Node* node, Storey* storey);
    void redo() override;
    void undo() override;

private:
    ShallowNode m_snapshot;
    Storey* m_storey;
};

// Node-list chain changes, replayed by identifier.
class AddNodeAfterCommand : public utilities::UndoCommandGroup {
public:
    AddNodeAfterCommand(Id listId, Id nodeId, Id previousId, Storey* storey);
    void redo() override;
    void undo() override;

private:
    Id m_listId;
    Id m_nodeId;
    Id m_previousId;
    Storey* m_storey;
};

class RemoveNodeCommand : public utilities::UndoCommandGroup {
public:
    RemoveNodeCommand(Id listId, Id nodeId, Storey* storey);
    void redo() override;
    void undo() override;

private:
    Id m_listId;
    Id m_nodeId;
    Storey* m_storey;
    // Where the node was: after this node, and whether it started the chain.
    Id m_previousId;
    bool m_wasFirst = false;
};

class OpenAfterNodeListCommand : public utilities::UndoCommandGroup {
public:
    OpenAfterNodeListCommand(Id listId, Id nodeId, Storey* storey);
    void redo() override;
    void undo() override;

private:
    Id m_listId;
    Id m_nodeId;
    Storey* m_storey;
    Id m_firstId;
    // The room the list was a hole of: an opened hole leaves it, and comes back with the undo.
    Id m_holeOfRoomId;
};

class CloseNodeListCommand : public utilities::UndoCommandGroup {
public:
    CloseNodeListCommand(Id listId, Storey* storey);
    void redo() override;
    void undo() override;

private:
    Id m_listId;
    Storey* m_storey;
    Id m_lastId;
    bool m_changed = false;
};

// Creation and destruction of nodes, node lists, walls, rooms, objects and plans. A created
// element comes back under the snapshot's identifier every time; a destruction finds its
// element by identifier after its first run.
template <typename Snapshot>
class SnapshotCommand : public utilities::UndoCommandGroup {
public:
    SnapshotCommand(const Snapshot& snapshot, Storey* storey, ECommandKind code) : m_snapshot(snapshot), m_storey(storey)
    {
        kind = kindCode(code);
    }
    const Snapshot& snapshot() const { return m_snapshot; }

protected:
    Snapshot m_snapshot;
    Storey* m_storey;
};

class CreateNodeCommand : public SnapshotCommand<ShallowNode> {
public:
    CreateNodeCommand(const ShallowNode& snapshot, Storey* storey) : SnapshotCommand(snapshot, storey, ECommandKind::CreateNode) {}
    void redo() override;
    void undo() override;
};

class CreateNodeListCommand : public SnapshotCommand<ShallowNodeList> {
public:
    CreateNodeListCommand(const ShallowNodeList& snapshot, Storey* storey) : SnapshotCommand(snapshot, storey, ECommandKind::CreateNodeList) {}
    void redo() override;
    void undo() override;
};

class DestroyNodeListCommand : public SnapshotCommand<ShallowNodeList> {
public:
    DestroyNodeListCommand(NodeList* list, Storey* storey);
    void redo() override;
    void undo() override;
};

class CreateWallCommand : public SnapshotCommand<ShallowWall> {
public:
    CreateWallCommand(const ShallowWall& snapshot, Storey* storey) : SnapshotCommand(snapshot, storey, ECommandKind::CreateWall) {}
    void redo() override;
    void undo() override;
};

class DestroyWallCommand : public SnapshotCommand<ShallowWall> {
public:
    DestroyWallCommand(Wall* wall, Storey* storey);
    void redo() override;
    void undo() override;

private:
    Wall* m_wall;
};

class CreateRoomCommand : public SnapshotCommand<ShallowRoom> {
public:
    CreateRoomCommand(const ShallowRoom& snapshot, Storey* storey) : SnapshotCommand(snapshot, storey, ECommandKind::CreateRoom) {}
    void redo() override;
    void undo() override;
};

class DestroyRoomCommand : public SnapshotCommand<ShallowRoom> {
public:
    DestroyRoomCommand(Room* room, Storey* storey);
    void redo() override;
    void undo() override;
};

class CreateObjectCommand : public utilities::UndoCommand {
public:
    CreateObjectCommand(const ShallowObject& snapshot, Storey* storey);
    void redo() override;
    void undo() override;

private:
    Id m_createdId;
    ShallowObject m_snapshot;
    Storey* m_storey;
};

class DestroyObjectCommand : public utilities::UndoCommand {
public:
    DestroyObjectCommand(Object* object, Storey* storey);
    void redo() override;
    void undo() override;

private:
    Id m_id;
    ShallowObject m_snapshot;
    Storey* m_storey;
};

// A storey holds one plan: both act on whichever plan it holds at the time.
class CreatePlanCommand : public utilities::UndoCommand {
public:
    CreatePlanCommand(const ShallowPlan& snapshot, Storey* storey);
    void redo() override;
    void undo() override;

private:
    ShallowPlan m_snapshot;
    Storey* m_storey;
};

class DestroyPlanCommand : public utilities::UndoCommand {
public:
    DestroyPlanCommand(Plan* plan, Storey* storey);
    void redo() override;
    void undo() override;

private:
    ShallowPlan m_snapshot;
    Storey* m_storey;
};

} // namespace arch
