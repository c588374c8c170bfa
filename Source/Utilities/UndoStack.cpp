/*
 * Keeps the linear undo history as a list of owned commands and an index to the last executed one,
 * -1 when none is. Pushing, undoing and redoing move that index and then tell the listeners its
 * new value. Single steps go through the same clamped jump as longer ones.
 */
#include "Utilities/UndoStack.h"

#include <algorithm>

#include "Platform/Logger.h"

namespace utilities {

UndoStack::~UndoStack()
{
    listeners.clear();
    // The group destructor deletes the commands, newest first.
}

void UndoStack::push(UndoCommand* command)
{
    DMV_CHECK(command, , "Null command pushed on the undo stack");
    // With 5 commands and index 2, the commands at 4 and 3 are deleted, newest first. They are
    // already undone, so the model does not change.
    while (static_cast<std::int32_t>(children.size()) > index + 1) {
        UndoCommand* undone = children.back();
        children.pop_back();
        delete undone;
    }
    children.push_back(command);
    command->setParent(this);
    command->redo();
    ++index;
    // A push onto 250 executed commands gives 251 and index 250; the oldest is deleted and the
    // index returns to 249. Its change stays in the model but can no longer be undone.
    while (children.size() > MaxCommands) {
        UndoCommand* oldest = children.front();
        children.erase(children.begin());
        delete oldest;
        --index;
    }
    notifyListeners();
}

void UndoStack::pop(UndoCommand* command)
{
    const auto found = std::find(children.begin(), children.end(), command);
    if (!command || found == children.end()) {
        LOG_ERROR("Undo stack asked to pop a command it does not hold");
        return;
    }
    const auto position = static_cast<std::int32_t>(found - children.begin());
    children.erase(found);
    // With index 3, taking position 1 lowers the index to 2, as the later commands have moved down
    // by one; taking position 4 leaves it at 3.
    const bool executed = position <= index;
    if (executed)
        --index;
    // A command of the redo tail is already undone.
    if (executed)
        command->undo();
    command->setParent(nullptr);
}

void UndoStack::undo()
{
    if (index >= 0)
        goToIndex(index - 1);
}

void UndoStack::redo()
{
    if (canRedo())
        goToIndex(index + 1);
}

void UndoStack::clear()
{
    deleteChildren();
    index = -1;
}

void UndoStack::undoAndClear()
{
    while (index >= 0) {
        UndoCommand* command = children[static_cast<std::size_t>(index)];
        // Lowered before the undo, so the command already counts as undone while it runs. The loop
        // ends with the index at -1, which fits the list emptied below.
        --index;
        command->undo();
    }
    deleteChildren();
    notifyListeners();
}

void UndoStack::goToIndex(std::int32_t target)
{
    // With 4 commands, 9 becomes 3 and -5 becomes -1. An empty history has -1 as its upper bound
    // too, so nothing is run.
    target = std::max(-1, std::min(target, static_cast<std::int32_t>(children.size()) - 1));
    if (target == index)
        return;
    while (index < target) {
        ++index;
        children[static_cast<std::size_t>(index)]->redo();
    }
    while (index > target) {
        UndoCommand* command = children[static_cast<std::size_t>(index)];
        --index;
        command->undo();
    }
    // One call for the whole jump, however many commands it ran.
    notifyListeners();
}

void UndoStack::addListener(UndoStackListener* listener)
{
    listeners.push_back(listener);
}

void UndoStack::removeListener(UndoStackListener* listener)
{
    const auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found == listeners.end())
        return;
    // Erasing during a broadcast would move the later listeners down and make the loop pass over
    // one; the null entry keeps their positions.
    if (m_broadcasting)
        *found = nullptr;
    else
        listeners.erase(found);
}

void UndoStack::notifyListeners()
{
    // Those present when the broadcast starts hear it, unless they leave during it.
    ++m_broadcasting;
    // Listeners added during the broadcast land at or after this count and wait for the next one.
    const std::size_t count = listeners.size();
    for (std::size_t i = 0; i < count && i < listeners.size(); ++i) {
        if (UndoStackListener* listener = listeners[i])
            listener->onUndoStackChanged(index);
    }
    // A listener may change the history and so start a nested broadcast; the counter leaves the
    // removal of null entries to the outermost, when no loop is still using positions.
    if (--m_broadcasting == 0)
        listeners.erase(std::remove(listeners.begin(), listeners.end(), nullptr), listeners.end());
}

} // namespace utilities
