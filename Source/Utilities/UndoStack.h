#pragma once

#include <cstdint>
#include <vector>

#include "Utilities/UndoCommand.h"

namespace utilities {

class UndoStackListener {
public:
    virtual void onUndoStackChanged(std::int32_t /*index*/) {}

protected:
    ~UndoStackListener() = default;
};

// The one history of the application: a group whose children are the top-level commands, oldest
// first. Commands 0..index are executed; those after index are undone and can be redone.
class UndoStack : public UndoCommandGroup {
public:
    static constexpr std::size_t MaxCommands = 250;

    UndoStack() = default;
    ~UndoStack() override;

    // Drops the redo tail, executes the command, keeps at most MaxCommands; listeners hear.
    void push(UndoCommand* command) override;
    // Takes a command of the history back (undone when it was executed) without telling the
    // listeners; a command the stack does not hold is refused with an error.
    void pop(UndoCommand* command) override;
    void undo() override;
    void redo() override;
    bool isLive() const override { return true; }
    // Forgets every command without undoing it; listeners are not told.
    void clear() override;
    // Undoes the executed commands, newest first (the redo tail is undone already), then
    // forgets them all; listeners hear the empty history.
    void undoAndClear() override;

    // Undoes or redoes one command at a time until `target` (clamped to the history) is reached.
    void goToIndex(std::int32_t target);
    bool canUndo() const { return index >= 0; }
    bool canRedo() const { return index < static_cast<std::int32_t>(children.size()) - 1; }
    std::int32_t getIndex() const { return index; }

    void addListener(UndoStackListener* listener);
    // Erases the first equal entry; during a broadcast it only nulls it.
    void removeListener(UndoStackListener* listener);

private:
    void notifyListeners();

    std::vector<UndoStackListener*> listeners;
    std::int32_t index = -1;
    int m_broadcasting = 0;
};

} // namespace utilities
