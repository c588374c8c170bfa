#pragma once

#include "Architecture/Id.h"
#include "Architecture/Shallow.h"
#include "Utilities/UndoCommand.h"

namespace arch {

class Storey;
class Wire;
class Comment;
class ControlPoint;
class Node;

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

} // namespace arch
