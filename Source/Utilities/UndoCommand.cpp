/*
 * Implements a command made of owned child commands, undone in the reverse of the order they are
 * redone in. Whether a pushed child runs at once depends on isLive(), which climbs the parent
 * chain until a group answers for itself. A group not yet attached thus only collects its
 * children, and they run when its own redo is called.
 */
#include "Utilities/UndoCommand.h"

#include "Platform/Logger.h"

namespace utilities {

UndoCommandGroup::~UndoCommandGroup()
{
    deleteChildren();
}

void UndoCommandGroup::deleteChildren()
{
    // Popped one at a time so that a child's destructor never sees a dangling sibling.
    while (!children.empty()) {
        UndoCommand* child = children.back();
        children.pop_back();
        delete child;
    }
}

void UndoCommandGroup::undo()
{
    // The index is tested before it is lowered: three children are visited as 2, 1, 0, and an
    // empty group ends at once without the unsigned value wrapping.
    for (std::size_t i = children.size(); i-- > 0;)
        children[i]->undo();
}

void UndoCommandGroup::redo()
{
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->redo();
}

void UndoCommandGroup::push(UndoCommand* command)
{
    DMV_CHECK(command, , "Null command pushed on a command group");
    children.push_back(command);
    // Set before redo(), so that the command can already reach its group while it runs.
    command->setParent(this);
    if (isLive())
        command->redo();
}

void UndoCommandGroup::pushFront(UndoCommand* command)
{
    DMV_CHECK(command, , "Null command pushed on a command group");
    children.insert(children.begin(), command);
    command->setParent(this);
}

void UndoCommandGroup::pop(UndoCommand* command)
{
    if (!command || children.empty() || children.back() != command) {
        LOG_ERROR("Command group asked to pop a command that is not its last one");
        return;
    }
    // Undone while it is still in the list and still has its parent.
    if (isLive())
        command->undo();
    children.pop_back();
    command->setParent(nullptr);
}

bool UndoCommandGroup::isLive() const
{
    // A group without a parent is not live; the chain ends in true only at a group that overrides
    // this.
    return parent ? parent->isLive() : false;
}

void UndoCommandGroup::clear()
{
    deleteChildren();
}

void UndoCommandGroup::undoAndClear()
{
    while (!children.empty()) {
        UndoCommand* child = children.back();
        // Each child is undone before the next older one, so it meets the model as it was right
        // after it ran.
        child->undo();
        children.pop_back();
        delete child;
    }
}

} // namespace utilities
