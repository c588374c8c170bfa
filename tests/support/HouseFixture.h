#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Utilities/UndoStack.h"

namespace arch {
class Architecture;
class Storey;
class ControlPoint;
class Node;
class Wire;
class Comment;
} // namespace arch

namespace dmvtest {

// A house built the way the editor builds one: an architecture with a storey at altitude 0
// and its environment, an undo stack, and command groups opened and closed as the
// application does, so every undoable change lands in the history. The builders open a group
// of their own unless one is open already.
class HouseFixture {
public:
    HouseFixture();
    ~HouseFixture();
    HouseFixture(const HouseFixture&) = delete;
    HouseFixture& operator=(const HouseFixture&) = delete;

    arch::Architecture& architecture() { return *m_architecture; }
    arch::Storey& storey() { return *m_storey; }
    utilities::UndoStack& undoStack() { return m_undoStack; }

    // Nested groups go into the open one; only the outermost reaches the stack.
    void beginGroup();
    void endGroup();
    bool isGroupOpen() const { return !m_open.empty(); }
    template <typename Edit>
    void inGroup(Edit&& edit)
    {
        beginGroup();
        edit();
        endGroup();
    }

    arch::ControlPoint* addControlPoint();
    // A node at the position, registered (undoably) on the control point. Nodes have no
    // undoable creation of their own yet, so the node itself is made without command.
    arch::Node* addNode(arch::ControlPoint* point, const math::Vector2f& position);
    // A control point with one node at the position.
    arch::ControlPoint* addControlPointAt(const math::Vector2f& position);
    arch::Wire* addWire(const math::Vector3f& start, const math::Vector3f& end);
    arch::Comment* addComment(const math::Vector3f& position, const std::string& text);

    // The saved architecture, as bytes.
    std::string serialise() const;

private:
    utilities::UndoStack m_undoStack;
    std::unique_ptr<arch::Architecture> m_architecture;
    arch::Storey* m_storey = nullptr;
    std::vector<utilities::UndoCommandGroup*> m_open;
};

} // namespace dmvtest
