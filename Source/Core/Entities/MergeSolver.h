#pragma once

#include <vector>

#include "Architecture/Id.h"
#include "Core/Entities/AxisSnap.h"
#include "Math/AABB2.h"
#include "Math/Vector2.h"

namespace arch {
class ControlPoint;
class Element;
class Node;
class Room;
class Storey;
class Wall;
} // namespace arch

namespace utilities {
class UndoCommandGroup;
}

namespace core {

struct Services;

// Turns a drag of wall control points into one clean model change per drag frame: each frame
// drops the previous one and replays the move from the drag's start, then snaps, merges,
// dissolves straight joints, rebuilds the walls between control points and marks what became
// invalid. Every change goes through the storey's undoable commands into the frame's group.
class MergeSolver {
public:
    // Without a storey, the active storey of the current site of the services' sites; the
    // services' camera gives the axis tolerance and their settings the grid's snapping.
    explicit MergeSolver(arch::Storey* storey = nullptr, const Services* services = nullptr);
    virtual ~MergeSolver();
    MergeSolver(const MergeSolver&) = delete;
    MergeSolver& operator=(const MergeSolver&) = delete;

    virtual void emptySlot() {}
    virtual void openFrame();
    virtual void keepFrame();
    void undoFrame();
    void beginFrame();
    void beginMove(const std::vector<arch::Id>& controlPointIds, const std::vector<arch::Id>& elementIds);
    void endMove(bool snap, const std::vector<arch::ControlPoint*>& extraExcluded, bool force);
    void updateValidity();

    // One whole frame outside a drag, on this solver (its neighbourhood setting applies).
    void solve(bool snap, const std::vector<arch::Id>& controlPointIds, const std::vector<arch::Id>& elementIds,
               bool force);
    // The same on a solver of its own.
    static void solveOnce(bool snap, const std::vector<arch::Id>& controlPointIds,
                          const std::vector<arch::Id>& elementIds, bool force, arch::Storey* storey = nullptr);

    // The alignment query: the nearest candidate closer than `tolerance` on each axis, the
    // excluded points left out.
    static AxisSnap computeAxisSnap(const math::Vector2f& point, float tolerance,
                                    const std::vector<arch::ControlPoint*>& candidates,
                                    const std::vector<arch::ControlPoint*>& excluded);

    // The storey of the current site's active storey node, null without one.
    static arch::Storey* activeStorey(const Services* services);

    // Axis tolerance when no camera tells the width of the plan view.
    static constexpr float kDefaultAxisTolerance = 0.2f;

    // Limits the storey-wide phases (orphan walls, wall reconciliation, the validity reset) to
    // the control points within a metre of the moved structures, found through the spatial
    // index, at a cost that does not grow with the storey. The walls and rooms come out the
    // same, but an orphan wall may be reused for another missing wall than the whole-storey
    // walk would pick, so element ids can differ; off by default.
    void setNeighbourhoodOnly(bool on) { m_neighbourhoodOnly = on; }
    static constexpr float kNeighbourhoodMargin = 1.0f;

    utilities::UndoCommandGroup* getFrameGroup() const { return m_frameGroup; }
    const std::vector<arch::Id>& getAlignedControlPointIds() const { return m_alignedControlPointIds; }

private:
    arch::Storey* storey() const;
    void dissolveStraightJoints();
    void axisSnap(const std::vector<arch::ControlPoint*>& extraExcluded, bool force);
    void mergeSnap();
    void merge(std::vector<arch::ControlPoint*>& absorbed);
    void collapse(std::vector<arch::ControlPoint*>& absorbed);
    void reconcileWalls();
    void collectTouched();
    // Several moves may run before one validity pass (the room tracer makes four): what a
    // later one destroyed leaves the touched lists before they are read.
    void dropGoneTouched();
    void dropMovingPoint(const arch::ControlPoint* point);
    void moveAll(const math::Vector2f& offset);
    // The control points the storey-wide phases walk, in the storey's order, and their walls.
    void gatherNeighbourhood();

    arch::Storey* m_storey = nullptr;
    const Services* m_services = nullptr;
    std::vector<arch::Element*> m_movedElements;
    std::vector<arch::ControlPoint*> m_movingControlPoints;
    std::vector<arch::Id> m_movedElementIds;
    std::vector<arch::Id> m_movingControlPointIds;
    std::vector<arch::Id> m_nodeListIds;
    std::vector<arch::Id> m_alignedControlPointIds;
    utilities::UndoCommandGroup* m_frameGroup = nullptr;
    std::vector<std::vector<arch::Node*>> m_movedNodes;
    std::vector<arch::Wall*> m_orphanWalls;
    std::vector<arch::Wall*> m_touchedWalls;
    std::vector<arch::Room*> m_touchedRooms;
    bool m_neighbourhoodOnly = false;
    // Where the moving points and their node lists lay when the frame's move began.
    math::AABB2f m_startBox;
    std::vector<arch::ControlPoint*> m_nearPoints;
    std::vector<arch::Wall*> m_nearWalls;
    std::vector<arch::Room*> m_nearRooms;
};

} // namespace core
