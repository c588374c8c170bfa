#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Math/Vector2.h"
#include "Math/AABB3.h"
#include "Math/Transform3.h"
#include "Math/Vector3.h"
#include "Utilities/UndoStack.h"

namespace arch {
class Architecture;
class ModelCatalogue;
class Storey;
class ControlPoint;
class Node;
class NodeList;
class Wall;
class Wire;
class Comment;
class Room;
class Object;
} // namespace arch

namespace dmvtest {

// Deterministic pseudo-random picks for edit sequences that must replay the same way.
class Picker {
public:
    explicit Picker(unsigned seed) : m_seed(seed) {}
    // A value in [0, n).
    unsigned operator()(unsigned n)
    {
        m_seed = m_seed * 1103515245u + 12345u;
        return (m_seed >> 16) % n;
    }

private:
    unsigned m_seed;
};

// A house built the way the editor builds one: an architecture with a storey at altitude 0
// and its environment, an undo stack, and command groups opened and closed as the
// application does, so every undoable change lands in the history. The builders open a group
// of their own unless one is open already.
class HouseFixture {
public:
    HouseFixture();
    // A house that asks the catalogue about its objects' models.
    explicit HouseFixture(const arch::ModelCatalogue& catalogue);
    ~HouseFixture();
    HouseFixture(const HouseFixture&) = delete;
    HouseFixture& operator=(const HouseFixture&) = delete;

    arch::Architecture& architecture() { return *m_architecture; }
    arch::Storey& storey() { return *m_storey; }
    // Later additions go to this storey (one of the architecture's).
    void useStorey(arch::Storey* storey);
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
    // A node at the position, registered (undoably) on the control point; the node itself is
    // made without command, so undoing the builder's group keeps it.
    arch::Node* addNode(arch::ControlPoint* point, const math::Vector2f& position);
    // A control point with one node at the position.
    arch::ControlPoint* addControlPointAt(const math::Vector2f& position);
    // The control point at exactly this position, made (with one node) when there is none.
    arch::ControlPoint* controlPointAt(const math::Vector2f& position);
    // A node list through the positions, each node on the control point at its position, every
    // face at `halfThickness` and `height`; a wall joins each pair of consecutive points that
    // has none yet. Nodes, lists and walls are made without command.
    arch::NodeList* addChain(const std::vector<math::Vector2f>& positions, bool closed, float halfThickness = 0.1f,
                             float height = 2.5f);
    // A free wall: its own two-node list from start to end.
    arch::Wall* addFreeWall(const math::Vector2f& start, const math::Vector2f& end, float halfThickness = 0.1f,
                            float height = 2.5f);
    // A room on the closed contour with the holes, made undoably.
    arch::Room* addRoom(arch::NodeList* contour, const std::vector<arch::NodeList*>& holes = {});
    // An object of the placement kind at (x, y), 1 m cube bounds, made undoably; with a node
    // list it is constrained to it (and to the segment from `previous` when given).
    arch::Object* addObject(int kind, const math::Vector2f& at, arch::NodeList* list = nullptr,
                            arch::Node* previous = nullptr);
    // An object of the kind and type name with the bounds, made undoably and constrained to the
    // list's first segment at `offset` from its midpoint (no altitude, as a bare constraint).
    arch::Object* addWallObject(int kind, const std::string& typeName, const math::AABB3f& bounds,
                                arch::NodeList* list, float offset);
    arch::Wire* addWire(const math::Vector3f& start, const math::Vector3f& end);
    arch::Comment* addComment(const math::Vector3f& position, const std::string& text);

    // The saved architecture, as bytes.
    std::string serialise() const;

private:
    utilities::UndoStack m_undoStack;
    std::unique_ptr<arch::Architecture> m_architecture;
    arch::Storey* m_storey = nullptr;
    std::vector<utilities::UndoCommandGroup*> m_open;
    std::map<std::pair<float, float>, arch::ControlPoint*> m_pointsAt;
};

// Wall footprints tile when their union is as large as their sum (no overlaps); the union's
// holes are the openings they leave.
struct FootprintTiling {
    double sum = 0.0;
    double unionArea = 0.0;
    std::vector<double> holeAreas;
};
FootprintTiling tileFootprints(const std::vector<arch::Wall*>& walls);

// Two storeys (the second at altitude 3): 20 walls, 5 rooms (one with a hole), 10 objects
// among them windows and ceiling lights, a plan, 3 comments and 4 wires.
void buildTwoStoreyHouse(HouseFixture& house);

} // namespace dmvtest
