/*
 * Draws a free wall in a single drag. The press fixes the start and the storey, and the first move
 * that is long enough opens the transaction and builds a wall of two nodes. Each later move undoes
 * the solver's open frame and replays it with the end at the pointer; the release keeps the last
 * frame, creates rooms and closes the transaction. A valid m_nodeListId means that a wall is being
 * drawn, a null m_storey that no usable drag is under way. cancel() leads back to idle from any of
 * these stages.
 */
#include "Core/Tools/WallTracer.h"

#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Tools/AutomaticRoomCreator.h"
#include "Core/Entities/MergeSolver.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Tools/ToolGestures.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

namespace tg = toolGestures;

namespace {

std::vector<arch::Id> wallIdsOf(const arch::NodeList* list)
{
    std::vector<arch::Wall*> walls;
    list->getSegmentElements(walls);
    std::vector<arch::Id> ids;
    for (const arch::Wall* wall : walls)
        if (wall)
            ids.push_back(wall->getId());
    return ids;
}

} // namespace

WallTracer::WallTracer(EditorContext& context, int kind) : m_context(context), m_kind(kind) {}

WallTracer::~WallTracer() { cancel(); }

bool WallTracer::onTap(const engine3D::GUIGestureState& gesture)
{
    if (!tg::isPrimary(gesture))
        return false;
    m_context.resetSelectedTool();
    return true;
}

bool WallTracer::onDragBegin(const engine3D::GUIGestureState& gesture)
{
    if (!tg::isSingleDrag(gesture))
        return false;
    // The drag is taken even when there is no active storey; its moves are then refused.
    m_storey = tg::beginTrace(m_context, gesture, m_start);
    return true;
}

bool WallTracer::onDragMove(const engine3D::GUIGestureState& gesture)
{
    if (!tg::isSingleDrag(gesture))
        return false;
    tg::scrollAtBorder(m_context, gesture.current);
    if (!m_storey)
        return false;
    const math::Vector2f end = tg::planAt(m_context, gesture.current);
    if (!m_nodeListId.isValid()) {
        const float length = (end - m_start).length();
        // The larger limit decides: a view 10 wide gives 0.15, so 0.2 applies, while a view 40
        // wide asks for more than 0.6. The move still counts as taken, so the drag stays with this
        // tool.
        if (length <= kMinimumLength || length <= tg::orthoViewWidth(m_context) * kViewShare)
            return true;
        createWall(end);
        return true;
    }
    // Looked up by id on each move instead of keeping a pointer; if the list is gone, the move
    // changes nothing.
    if (arch::NodeList* list = m_storey->getNodeList(m_nodeListId))
        runFrame(list, true, &end);
    return true;
}

bool WallTracer::onDragEnd(const engine3D::GUIGestureState& gesture)
{
    if (!tg::isSingleDrag(gesture) || !m_storey)
        return false;
    // endTrace runs this after keeping the last frame and before ending the transaction, so the
    // rooms belong to the same undo step as the wall. It is not run when no wall was created.
    tg::endTrace(m_context, gesture, m_storey, m_solver.get(), m_trace, m_nodeListId.isValid(), [this] {
        arch::NodeList* list = m_storey->getNodeList(m_nodeListId);
        if (!list)
            return;
        std::vector<arch::Node*> nodes;
        list->getNodes(nodes);
        std::vector<arch::Id> pointIds;
        for (const arch::Node* node : nodes)
            if (node && node->controlPoint())
                pointIds.push_back(node->controlPoint()->getId());
        AutomaticRoomCreator(m_storey, m_context.getServices().localizer)
            .createRoomsFromWalls(pointIds, "", "", false, true);
    });
    // Back to idle; the transaction is closed already.
    cancel();
    return true;
}

void WallTracer::cancel()
{
    // Also reached while idle, from the destructor and whenever the tool manager handles a tool
    // request, so it must work without an open trace.
    m_trace.cancel();
    m_nodeListId = arch::Id();
    m_storey = nullptr;
    m_solver.reset();
}

void WallTracer::createWall(const math::Vector2f& end)
{
    // Opened before the first change to the storey, so that cancelling takes back the list, the
    // nodes and the wall together.
    m_trace = m_context.getSession().begin("Draw wall");
    const tg::WallSize size = tg::defaultWallSize(m_storey);
    arch::NodeList* list = m_storey->createNodeList();
    arch::Node* first = m_storey->createNodeAt(m_start, 1);
    arch::Node* second = first ? m_storey->createNodeAt(end, 1) : nullptr;
    // cancel() also clears m_storey, so the remaining moves and the release of this drag are
    // refused and creation is not tried again.
    if (!list || !first || !second || !first->controlPoint() || !second->controlPoint()) {
        // Nothing half-built stays behind.
        cancel();
        return;
    }
    tg::shapeNodeSides(first, size, false);
    tg::shapeNodeSides(second, size, false);
    // The order matters: runFrame moves the list's last node, so the start has to go in first.
    list->appendNode(first);
    list->appendNode(second);
    m_storey->createWallBetween(first->controlPoint(), second->controlPoint());
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance())
        p->analyticsLogEvent("Add new free wall", false);
    m_nodeListId = list->getId();
    selectNewWalls(list);

    m_solver = std::make_unique<MergeSolver>(m_storey, &m_context.getServices());
    m_solver->openFrame();
    // Merges the start point where it lies, and the frame is then kept. Otherwise the first move's
    // undoFrame would take that merge back too. The frame opened afterwards is the one that moves
    // undo and replay.
    runFrame(list, false, nullptr);
    m_solver->keepFrame();
    m_solver->openFrame();
}

void WallTracer::runFrame(arch::NodeList* list, bool lastNode, const math::Vector2f* moveTo)
{
    if (!m_solver)
        return;
    // Each frame starts from the wall as createWall left it, so merges made at earlier pointer
    // positions do not pile up along the drag.
    m_solver->undoFrame();
    m_solver->beginFrame();
    // The undone frame may have taken nodes back out of the list.
    arch::Node* node = lastNode ? list->lastNode() : list->firstNode();
    arch::ControlPoint* point = node ? node->controlPoint() : nullptr;
    std::vector<arch::Id> pointIds;
    if (point)
        pointIds.push_back(point->getId());
    m_solver->beginMove(pointIds, wallIdsOf(list));
    if (point && moveTo)
        point->moveNodes(*moveTo);
    m_solver->endMove(true, {}, false);
    // endTrace decides by the storey's invalid elements, so validity has to match the frame just
    // solved.
    m_solver->updateValidity();
}

void WallTracer::selectNewWalls(arch::NodeList* list)
{
    std::vector<arch::Wall*> walls;
    list->getSegmentElements(walls);
    StoreyNode* node = tg::activeStoreyNode(m_context);
    // Reading the wall entities once makes the new wall's entity at once.
    tg::selectOnly(m_context.getSelection(), node ? node->getWallEntities() : StoreyNode::EntityList(),
                   std::vector<const arch::Element*>(walls.begin(), walls.end()));
}

} // namespace core
