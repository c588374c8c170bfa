/*
 * Drags a fixed set of control points as one transaction. begin opens the transaction and a solver
 * frame, each move undoes that frame and replays the whole displacement, and end keeps the last
 * result, tries to close rooms, then commits or cancels. The base class reaches the editor context
 * and session through the selection tool, so those need one to be set.
 */
#include "Core/Tools/ElementTool.h"

#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Tools/AutomaticRoomCreator.h"
#include "Core/Entities/MergeSolver.h"
#include "Core/Tools/SelectionTool.h"
#include "Core/Tools/ToolGestures.h"

namespace core {

void ElementTool::cancel()
{
    if (m_selectionTool)
        m_selectionTool->cancel();
}

TranslateStructureTool::TranslateStructureTool(SelectionTool* selectionTool,
                                               const std::vector<arch::Id>& controlPointIds,
                                               const std::vector<arch::Id>& elementIds)
    : ElementTool(selectionTool), m_controlPointIds(controlPointIds), m_elementIds(elementIds),
      m_solver(std::make_unique<MergeSolver>(toolGestures::activeStorey(context()), &context().getServices()))
{
}

TranslateStructureTool::~TranslateStructureTool() = default;

EditorContext& ElementTool::context() const { return m_selectionTool->getContext(); }

EditSession& ElementTool::session() const { return context().getSession(); }

// Replaces the base version without calling it: only the transaction is cancelled, the selection
// tool is not told.
void TranslateStructureTool::cancel()
{
    m_move.cancel();
}

bool TranslateStructureTool::begin(const math::Vector3<float>& grabPoint)
{
    m_move = session().begin("Move structure");
    m_grab = toolGestures::planOf(grabPoint);
    m_solver->openFrame();
    return true;
}

bool TranslateStructureTool::move(const math::Vector3<float>& point)
{
    // Measured from the grab, not from the previous move: grabbed at x 1 and dragged to 3, then 4,
    // the deltas are 2, then 3. That is why the previous frame has to be undone first.
    const math::Vector2f delta = toolGestures::planOf(point) - m_grab;
    m_solver->undoFrame();
    m_solver->beginFrame();
    m_solver->beginMove(m_controlPointIds, m_elementIds);
    if (arch::Storey* storey = toolGestures::activeStorey(context())) {
        // Read after the undo, so the displacement always counts from the grab.
        std::vector<arch::ControlPoint*> points;
        for (const arch::Id& id : m_controlPointIds)
            points.push_back(storey->getControlPoint(id));
        arch::ControlPoint::moveAllBy(points, delta);
    }
    m_solver->endMove(true, {}, false);
    m_solver->updateValidity();
    return true;
}

bool TranslateStructureTool::end(const math::Vector3<float>&)
{
    arch::Storey* storey = toolGestures::activeStorey(context());
    if (!storey) {
        cancel();
        return false;
    }
    // Sampled before room creation; an element invalid before or after it rejects the drag.
    const bool invalidBefore = storey->hasInvalidElement();
    m_solver->keepFrame();
    bool allowed = true;
    bool terrain = true;
    bool anyVisible = false;
    for (const arch::Id& id : m_elementIds) {
        // A moved room, or a moved wall that already borders one, turns off room creation for the
        // whole drag.
        if (storey->getRoom(id)) {
            allowed = false;
            continue;
        }
        arch::Wall* wall = storey->getWall(id);
        if (!wall)
            continue;
        if (!wall->rooms().empty())
            allowed = false;
        anyVisible = anyVisible || wall->isVisible();
        // The left side's anchor is preferred, the right one stands in, and a wall with neither
        // counts as not for terrain.
        const arch::NodeAnchorSide* side = wall->nodeAnchorSide(0, arch::Wall::LeftSide);
        if (!side)
            side = wall->nodeAnchorSide(0, arch::Wall::RightSide);
        terrain = side ? side->forTerrain() : false;
    }
    if (allowed) {
        std::vector<arch::Id> pointIds = m_controlPointIds;
        AutomaticRoomCreator creator(storey, context().getServices().localizer);
        creator.createRoomsFromWalls(pointIds, "", "", terrain, anyVisible);
    }
    if (invalidBefore || storey->hasInvalidElement()) {
        // Drops the whole drag, along with rooms just created under the same transaction.
        cancel();
        return false;
    }
    m_move.end(true);
    return true;
}

} // namespace core
