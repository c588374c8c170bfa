#pragma once

// Undoable changes. A command pushed into a group that is attached, through its parents, to the
// undo stack is executed at once: model code changes the model by pushing a command.

#include <cstdint>
#include <vector>

namespace utilities {

class UndoCommandGroup;

class UndoCommand {
public:
    explicit UndoCommand(std::int32_t kind = -1) : kind(kind) {}
    UndoCommand(const UndoCommand&) = delete;
    UndoCommand& operator=(const UndoCommand&) = delete;
    virtual ~UndoCommand() = default;

    virtual void undo() = 0;
    virtual void redo() = 0;

    void setParent(UndoCommandGroup* group) { parent = group; }
    UndoCommandGroup* getParent() const { return parent; }
    std::int32_t getKind() const { return kind; }

protected:
    std::int32_t kind;
    UndoCommandGroup* parent = nullptr;
};

// A command made of child commands, which it owns.
class UndoCommandGroup : public UndoCommand {
public:
    UndoCommandGroup() : UndoCommand(-1) {}
    // Deletes the children, last first, without undoing them.
    ~UndoCommandGroup() override;

    // The children's undo, last to first.
    void undo() override;
    // The children's redo, first to last.
    void redo() override;
    // Takes ownership; executes the command when this group is live.
    virtual void push(UndoCommand* command);
    // Takes ownership and puts the command before the others, unrun: for a command whose redo
    // changes nothing before the group's first child runs.
    void pushFront(UndoCommand* command);
    // Takes back the last child (undone when live); ownership returns to the caller. Anything
    // but the last child is refused with an error.
    virtual void pop(UndoCommand* command);
    // Attached, through its parents, to the undo stack.
    virtual bool isLive() const;
    // Deletes the children, last first, without undoing them.
    virtual void clear();
    // Undoes and deletes each child, last first.
    virtual void undoAndClear();

    const std::vector<UndoCommand*>& getChildren() const { return children; }
    std::size_t size() const { return children.size(); }
    bool empty() const { return children.empty(); }

protected:
    void deleteChildren();

    std::vector<UndoCommand*> children;
};

} // namespace utilities
