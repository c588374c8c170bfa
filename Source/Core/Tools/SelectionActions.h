#pragma once

namespace core {

class Entity;

// What the tools and the context menu ask of the selection's owner (the selection tool).
class SelectionActions {
public:
    virtual void clearSelection() = 0;
    virtual void deleteSelection() = 0;
    // Clears the selection first, with notification.
    virtual void select(Entity* entity) = 0;

protected:
    ~SelectionActions() = default;
};

} // namespace core
