/*
 * Turns one single-pointer drag into a rectangle of four nodes, a closed node list, four walls and
 * a room, all inside one transaction. The drag's begin only notes the storey and the start point;
 * the first move that is long enough on both axes builds the elements, and later moves just place
 * the corners again through the merge solver. Corners and room are kept as ids and the corners are
 * looked up on each use, so a node that has gone reads as null. The drag's end hands transaction
 * and solver to the shared trace code and then resets the tool through cancel.
 */
#include "Core/Tools/RoomTracer.h"

#include <cmath>
#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Entities/MergeSolver.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Tools/ToolGestures.h"
#include "Platform/PlatformSpecifications.h"
#include "Platform/Profiler.h"

namespace core {

namespace tg = toolGestures;

RoomTracer::RoomTracer(EditorContext& context, int kind) : m_context(context), m_kind(kind) {}

RoomTracer::~RoomTracer() = default;

bool RoomTracer::onTap(const engine3D::GUIGestureState&)
{
    m_context.resetSelectedTool();
    return true;
}

bool RoomTracer::onDragBegin(const engine3D::GUIGestureState& gesture)
{
    if (!tg::isSingleDrag(gesture))
        return false;
    // An invalid id means nothing is built yet; onDragMove reads it to choose between building and
    // only placing.
    m_roomId = arch::Id();
    // Also fills m_start. Without a storey the later move and end calls return false.
    m_storey = tg::beginTrace(m_context, gesture, m_start);
    return true;
}

bool RoomTracer::onDragMove(const engine3D::GUIGestureState& gesture)
{
    if (!tg::isSingleDrag(gesture) || !m_storey)
        return false;
    Profiler::begin("RoomTracer::update");
    const math::Vector2f end = tg::planAt(m_context, gesture.current);
    tg::scrollAtBorder(m_context, gesture.current);
    // From (2, 3), an end at (2.4, 9) builds nothing because the x side is only 0.4, while (2.6,
    // 9) does. The test is made only until the room exists, so the rectangle may shrink below the
    // minimum afterwards.
    if (!m_roomId.isValid() && std::fabs(end.x - m_start.x) > kMinimumSide
        && std::fabs(end.y - m_start.y) > kMinimumSide)
        createRectangle(end);
    // Asked again instead of an else, so the move that builds the rectangle also places it, and a
    // failed build is skipped.
    if (m_roomId.isValid())
        placeCorners(end);
    Profiler::end("RoomTracer::update");
    return true;
}

bool RoomTracer::onDragEnd(const engine3D::GUIGestureState& gesture)
{
    if (!tg::isSingleDrag(gesture) || !m_storey)
        return false;
    // Only createRectangle opens m_trace, so a drag too short to build anything passes false as
    // the last argument.
    tg::endTrace(m_context, gesture, m_storey, m_solver.get(), m_trace, m_trace.isOpen());
    // The rectangle is already a room: no automatic rooms here. Back to idle.
    cancel();
    return true;
}

void RoomTracer::cancel()
{
    m_trace.cancel();
    m_roomId = arch::Id();
    m_storey = nullptr;
    m_solver.reset();
}

// Null without a storey, a node or its point, which callers must check. The corner must lie in 0
// to 3.
arch::ControlPoint* RoomTracer::cornerPoint(int corner) const
{
    arch::Node* node = m_storey ? m_storey->getNode(m_cornerIds[static_cast<std::size_t>(corner)]) : nullptr;
    return node ? node->controlPoint() : nullptr;
}

void RoomTracer::createRectangle(const math::Vector2f& end)
{
    m_trace = m_context.getSession().begin("Draw room");
    const tg::WallSize size = tg::defaultWallSize(m_storey);
    // Neighbours in this order share a side: from (0, 0) to (4, 3) the corners are (0, 0), (0, 3),
    // (4, 3) and (4, 0).
    const math::Vector2f at[4] = {m_start, {m_start.x, end.y}, end, {end.x, m_start.y}};
    arch::NodeList* list = m_storey->createNodeList();
    arch::Node* corners[4] = {};
    for (int i = 0; i < 4 && list; ++i) {
        corners[i] = m_storey->createNodeAt(at[i], 1);
        if (!corners[i] || !corners[i]->controlPoint())
            break;
        tg::shapeNodeSides(corners[i], size, isTerrain(), !isTerrain());
        m_cornerIds[static_cast<std::size_t>(i)] = corners[i]->getId();
    }
    // The loop stops at the first failure, so a missing last corner stands for a failure at any
    // earlier one. After cancel m_storey is null, and the rest of the drag is refused.
    if (!list || !corners[3] || !corners[3]->controlPoint()) {
        // Nothing half-built stays behind.
        cancel();
        return;
    }
    list->appendNode(corners[0]);
    for (int i = 1; i < 4; ++i)
        list->addNodeAfter(corners[i], corners[i - 1]);
    list->close();
    // The modulo closes the ring: for i = 3 the wall runs from corner 3 back to corner 0.
    for (int i = 0; i < 4; ++i)
        m_storey->createWallBetween(corners[i]->controlPoint(), corners[(i + 1) % 4]->controlPoint());
    arch::ShallowRoom description;
    description.contourId = list->getId();
    description.name = RoomEntity::formatRoomLabel(m_context.getServices(), isTerrain());
    arch::Room* room = m_storey->createRoom(description);
    if (!room) {
        cancel();
        return;
    }
    room->setTerrain(isTerrain());
    room->setCeilingVisible(!isTerrain());
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance())
        p->analyticsLogEvent(isTerrain() ? "Add new terrain" : "Add new room", false);
    m_roomId = room->getId();
    selectRoom(room);

    // The start corner merges into what it touches once; that merge stays for the gesture.
    m_solver = std::make_unique<MergeSolver>(m_storey, &m_context.getServices());
    m_solver->openFrame();
    m_solver->undoFrame();
    m_solver->beginFrame();
    std::vector<arch::Id> first;
    if (arch::ControlPoint* point = cornerPoint(0))
        first.push_back(point->getId());
    m_solver->beginMove(first, {m_roomId});
    m_solver->endMove(true, {}, true);
    m_solver->updateValidity();
    m_solver->keepFrame();
    // This new frame is the one placeCorners undoes on each move; the start corner's merge lies
    // before it and so survives.
    m_solver->openFrame();
}

void RoomTracer::placeCorners(const math::Vector2f& end)
{
    if (!m_solver)
        return;
    // Every move starts over from the kept state, so the snaps of earlier moves do not pile up.
    m_solver->undoFrame();
    m_solver->beginFrame();
    auto position = [this](int corner) {
        arch::ControlPoint* point = cornerPoint(corner);
        return point ? point->position() : m_start;
    };
    // Each pass moves some corners and lets the solver snap them; the next pass squares the
    // outline again around where the snaps put them. The corners never align on each other.
    auto pass = [&](std::vector<int> moved, bool snap, auto place) {
        std::vector<arch::Id> ids;
        std::vector<arch::ControlPoint*> corners;
        for (int corner = 0; corner < 4; ++corner)
            if (arch::ControlPoint* point = cornerPoint(corner))
                corners.push_back(point);
        for (int corner : moved)
            if (arch::ControlPoint* point = cornerPoint(corner))
                ids.push_back(point->getId());
        m_solver->beginMove(ids, {m_roomId});
        place();
        m_solver->endMove(snap, corners, true);
    };
    auto moveCorner = [this](int corner, const math::Vector2f& to) {
        if (arch::ControlPoint* point = cornerPoint(corner))
            point->moveNodes(to);
    };
    // With corner 0 at (0, 0) and the end at (4, 3), suppose corner 2 snaps to (4.2, 3.1). The
    // next two passes then put corner 1 at (0, 3.1) and corner 3 at (4.2, 0), without snapping, so
    // the outline is square again.
    pass({1, 2, 3}, true, [&] {
        const math::Vector2f c0 = position(0);
        moveCorner(1, {c0.x, end.y});
        moveCorner(2, end);
        moveCorner(3, {end.x, c0.y});
    });
    pass({0, 1}, false, [&] { moveCorner(1, {position(0).x, position(2).y}); });
    pass({3, 0}, false, [&] { moveCorner(3, {position(2).x, position(0).y}); });
    pass({0}, true, [&] { moveCorner(0, {position(1).x, position(3).y}); });
    m_solver->updateValidity();
}

void RoomTracer::selectRoom(arch::Room* room)
{
    StoreyNode* node = tg::activeStoreyNode(m_context);
    tg::selectOnly(m_context.getSelection(), node ? node->getEntities() : StoreyNode::EntityList(), {room});
}

} // namespace core
