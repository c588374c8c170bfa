/*
 * Carries out one frame of dragging walls and rooms in a storey: snaps the moved control points to
 * axes and nearby geometry, merges what meets, and then rebuilds walls and validity flags. solve()
 * shows the order: a frame's undo group is opened, beginMove() records what moves and parts it
 * from what stays, endMove() changes the plan, updateValidity() judges the result, and keepFrame()
 * lets the group stand. Ids are kept beside pointers, because merging and collapsing can remove
 * points, lists and walls halfway. The touched walls and rooms pass from endMove() to
 * updateValidity(), which empties them.
 */
#include "Core/Entities/MergeSolver.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Structure.h"
#include "Architecture/Wall.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/AxisSnap.h"
#include "Core/Entities/Grid.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/Services.h"
#include "Math/AABB2.h"
#include "Math/PlanLines.h"
#include "Math/PolygonPredicates.h"
#include "Math/Segment2.h"
#include "Platform/Profiler.h"
#include "Utilities/UndoCommand.h"

namespace core {

namespace {

// Lengths and offsets up to this count as nothing; it is also the reach within which
// attachToSegments() takes a node to lie on a segment.
constexpr float kZeroOffset = 0.001f;
constexpr float kEdgeTolerance = 1.1920929e-7f;

template <typename T> bool contains(const std::vector<T>& v, const T& x)
{
    return std::find(v.begin(), v.end(), x) != v.end();
}

// Keeps the order of first insertion, which a set of pointers would not; the linear search suits
// the short lists it is used on.
template <typename T> void appendOnce(std::vector<T>& v, const T& x)
{
    if (!contains(v, x))
        v.push_back(x);
}

// Tested per axis, not by length: (0.0009, 0.0009) is zero here although it is about 0.0013 long,
// so unitOrZero() still gives it a direction.
bool isZero(const math::Vector2f& d) { return std::fabs(d.x) <= kZeroOffset && std::fabs(d.y) <= kZeroOffset; }

// The zero vector stands for "no direction", which spares the division by a tiny length; callers
// must expect it. For example (3, 4) gives (0.6, 0.8).
math::Vector2f unitOrZero(const math::Vector2f& d)
{
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    return length <= kZeroOffset ? math::Vector2f(0, 0) : math::Vector2f(d.x / length, d.y / length);
}

// By id, not by address: candidate order decides ties, and a replayed drag must choose alike.
struct ById {
    // Relies on ids being unique among lists: two lists with the same id would count as one in a
    // ListSet.
    bool operator()(const arch::NodeList* a, const arch::NodeList* b) const { return a->getId() < b->getId(); }
};
using ListSet = std::set<arch::NodeList*, ById>;

// The lists that belong to the moved walls and rooms themselves. Other kinds of element add none,
// and a list shared by two elements appears once.
ListSet movedListsOf(const std::vector<arch::Element*>& elements)
{
    ListSet lists;
    for (arch::Element* element : elements) {
        std::vector<arch::NodeList*> own;
        if (arch::Wall* wall = element->asWall())
            wall->collectNodeLists(own);
        else if (arch::Room* room = element->asRoom())
            room->collectNodeLists(own);
        lists.insert(own.begin(), own.end());
    }
    return lists;
}

math::AABB2f boxAround(const math::Vector2f& p, float r) { return {{p.x - r, p.y - r}, {p.x + r, p.y + r}}; }

// The foot of the point on a segment of the list, strictly between the segment's ends.
bool footOnSegment(const arch::NodeList* list, const math::Vector2f& point, float reach, math::Vector2f& foot)
{
    // The search yields the segment's first node and fills in the foot; null means no segment lies
    // within reach.
    arch::Node* start = list->findNearestSegment(point, &foot, reach);
    if (!start || !start->nextNode())
        return false;
    const math::Vector2f a = start->position(), b = start->nextNode()->position();
    const math::Vector2f da = foot - a, db = foot - b;
    // A foot within a millimetre of an end is refused, since there the nodes themselves should
    // meet and no T-junction is needed. On a segment from (0, 0) to (4, 0), the point (1, 0.02)
    // has its foot at (1, 0) and passes, while a foot at (0.0005, 0) does not.
    return std::sqrt(da.x * da.x + da.y * da.y) > kZeroOffset && std::sqrt(db.x * db.x + db.y * db.y) > kZeroOffset;
}

// Nodes of moved lists near a segment of a list left in place, and nodes of lists left in
// place near a moved segment; each offset closes the gap when applied to the moving side.
void collectSegmentCandidates(arch::Storey* storey, const ListSet& moved, std::vector<math::Vector2f>& out)
{
    // The same reach as for merging control points, so nodes are drawn to segments from no farther
    // away than to one another.
    const float reach = arch::ControlPoint::MergeDistance;
    for (arch::NodeList* list : moved) {
        std::vector<arch::Node*> nodes;
        list->getNodes(nodes);
        for (arch::Node* node : nodes) {
            std::vector<arch::NodeList*> near;
            // The box only narrows the search; footOnSegment() makes the exact decision. The moved
            // lists themselves turn up here too and are skipped below, or the drag would snap to
            // itself.
            storey->findNodeListsInBox(boxAround(node->position(), reach), near);
            for (arch::NodeList* other : near) {
                math::Vector2f foot;
                // A moving node at (2, 0.05) over a resting segment on y = 0 has its foot at (2,
                // 0) and adds the offset (0, -0.05).
                if (!moved.count(other) && footOnSegment(other, node->position(), reach, foot))
                    out.push_back(foot - node->position());
            }
        }
        math::AABB2f box;
        for (arch::Node* node : nodes)
            box.extend(node->position());
        // A list without nodes leaves the box unset, and there is nothing to query.
        if (!box.isValid())
            continue;
        std::vector<arch::Node*> near;
        storey->queryNodesInBox({box.minimum - math::Vector2f(reach, reach), box.maximum + math::Vector2f(reach, reach)},
                                near);
        for (arch::Node* node : near) {
            if (!node->nodeList() || moved.count(node->nodeList()))
                continue;
            math::Vector2f foot;
            // The roles are swapped, so the sign is too: here the foot lies on the moving segment
            // and has to travel to the resting node.
            if (footOnSegment(list, node->position(), reach, foot))
                out.push_back(node->position() - foot);
        }
    }
}

// Where a node of one side lies on a segment of the other, the segment gets a node on that
// node's control point (a T-junction).
void attachToSegments(arch::Storey* storey, const ListSet& moved)
{
    // Looks for the segment twice on purpose: footOnSegment() rules out feet at the segment's
    // ends, but returns no start node, which attachToSegment() needs.
    auto insertOn = [](arch::NodeList* list, arch::Node* onto) {
        math::Vector2f foot;
        if (!footOnSegment(list, onto->position(), kZeroOffset, foot))
            return;
        // The new node carries the segment's faces and takes over the objects on its halves:
        // a bare node would give the wall no thickness at the junction.
        if (arch::Node* start = list->findNearestSegment(onto->position(), nullptr, kZeroOffset))
            onto->attachToSegment(start, false);
    };
    // Both directions are needed: first moved nodes on resting segments, then resting nodes on
    // moved segments. The node lists are copied out beforehand, because inserting adds nodes to
    // the lists.
    for (arch::NodeList* list : moved) {
        std::vector<arch::Node*> nodes;
        list->getNodes(nodes);
        for (arch::Node* node : nodes) {
            std::vector<arch::NodeList*> near;
            storey->findNodeListsInBox(boxAround(node->position(), kZeroOffset), near);
            for (arch::NodeList* other : near)
                if (!moved.count(other))
                    insertOn(other, node);
        }
        math::AABB2f box;
        for (arch::Node* node : nodes)
            box.extend(node->position());
        if (!box.isValid())
            continue;
        std::vector<arch::Node*> near;
        // Needs no margin, unlike the search for snap candidates: by now the sides have been moved
        // together, and only nodes lying on the segment matter.
        storey->queryNodesInBox(box, near);
        for (arch::Node* node : near)
            if (node->nodeList() && !moved.count(node->nodeList()))
                insertOn(list, node);
    }
}

// Whether a wall joins the two points; the point's own walls answer without a storey scan.
bool joined(const arch::ControlPoint* a, const arch::ControlPoint* b)
{
    for (const arch::Wall* wall : a->walls())
        if (wall->hasControlPoint(b))
            return true;
    return false;
}

// Two segments overlap when identical either way, or parallel with an end strictly inside
// the other.
bool segmentsOverlap(const math::Segment2f& a, const math::Segment2f& b, float eps)
{
    // Compared exactly, without tolerance. Identical segments need this test of their own because
    // their ends coincide and none lies strictly inside the other.
    if ((a.start == b.start && a.end == b.end) || (a.start == b.end && a.end == b.start))
        return true;
    const math::Vector2f da = unitOrZero(a.end - a.start), db = unitOrZero(b.end - b.start);
    // The cross product of unit vectors is the sine of the angle between them, so the tolerance
    // does not depend on the segments' lengths. A segment without length has direction zero and
    // passes as parallel.
    if (std::fabs(math::cross(da, db)) > eps)
        return false;
    // (0, 0)-(4, 0) and (3, 0)-(6, 0) overlap because (3, 0) lies inside the first; (4, 0)-(6, 0)
    // would only share an end with it.
    return math::isPointOnSegment(a, b.start, eps) || math::isPointOnSegment(a, b.end, eps)
           || math::isPointOnSegment(b, a.start, eps) || math::isPointOnSegment(b, a.end, eps);
}

// Compares each pair of edges once. An empty polygon counts as overlapping, which makes
// badOutline() reject it; so does one of two points, whose two edges are the same segment run both
// ways.
bool hasOverlappingEdges(const math::Polygon2f& polygon, float eps)
{
    const std::size_t n = polygon.size();
    if (n == 0)
        return true;
    for (std::size_t i = 0; i < n; ++i) {
        // Edge i runs from point i - 1 to point i, so edge 0 is the closing one. With four points
        // it is 3-0 and is compared with 0-1, 1-2 and 2-3; j starts above i, so j - 1 needs no
        // wrapping.
        const math::Segment2f a(polygon[(i + n - 1) % n], polygon[i]);
        for (std::size_t j = i + 1; j < n; ++j)
            if (segmentsOverlap(a, math::Segment2f(polygon[j - 1], polygon[j]), eps))
                return true;
    }
    return false;
}

} // namespace

MergeSolver::MergeSolver(arch::Storey* storey, const Services* services) : m_storey(storey), m_services(services) {}

MergeSolver::~MergeSolver() = default;

// A storey given at construction wins; otherwise the active one is looked up anew at each call, so
// it can change between calls and can be null.
arch::Storey* MergeSolver::storey() const { return m_storey ? m_storey : activeStorey(m_services); }

// Null as soon as one link of the chain is missing: services, sites, current site or active storey
// node.
arch::Storey* MergeSolver::activeStorey(const Services* services)
{
    ArchitectureSiteManager* sites = services ? services->sites : nullptr;
    ArchitectureSite* site = sites ? sites->getCurrentArchitectureSite() : nullptr;
    StoreyNode* node = site ? site->getActiveStoreyNode() : nullptr;
    return node ? node->getStorey() : nullptr;
}

// Adds an empty group under the current one without making it current, so commands do not go into
// it. It gives a following undoFrame() something to remove; in solve() that happens at once,
// before beginFrame() adds the group that does collect the commands.
void MergeSolver::openFrame()
{
    arch::Storey* s = storey();
    if (!s || !s->getArchitecture() || !s->getArchitecture()->getCurrentCommandGroup())
        return;
    m_frameGroup = new utilities::UndoCommandGroup();
    s->getArchitecture()->getCurrentCommandGroup()->push(m_frameGroup);
}

// Does nothing to the groups when no frame is open, as after keepFrame().
void MergeSolver::undoFrame()
{
    if (arch::Storey* s = storey())
        s->getArchitecture()->debugLog("========= undoFrame ==========");
    if (!m_frameGroup)
        return;
    // Taken out of the parent before it is deleted, so that the parent keeps no pointer to a
    // deleted group.
    if (utilities::UndoCommandGroup* parent = m_frameGroup->getParent())
        parent->pop(m_frameGroup);
    delete m_frameGroup;
    m_frameGroup = nullptr;
}

// From here until updateValidity() restores the parent, the frame's own group is the current one,
// so what the move records can be removed as a unit. Without a current group there is nothing to
// nest in, and no frame is opened.
void MergeSolver::beginFrame()
{
    arch::Storey* s = storey();
    if (!s)
        return;
    arch::Architecture* architecture = s->getArchitecture();
    architecture->debugLog("========= beginFrame ==========");
    utilities::UndoCommandGroup* parent = architecture->getCurrentCommandGroup();
    if (!parent)
        return;
    m_frameGroup = new utilities::UndoCommandGroup();
    parent->push(m_frameGroup);
    architecture->setCurrentCommandGroup(m_frameGroup);
    // Clears the snap marks set by the last axisSnap(). Points are looked up by id because one may
    // have been merged away since; those are passed over.
    for (const arch::Id& id : m_alignedControlPointIds)
        if (arch::ControlPoint* point = s->getControlPoint(id)) {
            point->setSnappedX(false);
            point->setSnappedY(false);
        }
    m_alignedControlPointIds.clear();
}

// Ends the frame for good. The pointer is dropped without deleting the group, which now belongs to
// its parent, so a later undoFrame() can no longer reach it.
void MergeSolver::keepFrame()
{
    if (arch::Storey* s = storey())
        for (const arch::Id& id : m_alignedControlPointIds)
            if (arch::ControlPoint* point = s->getControlPoint(id)) {
                point->setSnappedX(false);
                point->setSnappedY(false);
            }
    m_alignedControlPointIds.clear();
    m_frameGroup = nullptr;
}

// Records what the drag moves and cuts shared control points apart. Must run before endMove(),
// which works on the ids, points and node lists gathered here.
void MergeSolver::beginMove(const std::vector<arch::Id>& controlPointIds, const std::vector<arch::Id>& elementIds)
{
    arch::Storey* s = storey();
    if (!s)
        return;
    s->getArchitecture()->debugLog("========= beginMove ==========");
    m_movingControlPointIds = controlPointIds;
    m_movedElementIds = elementIds;
    m_movedElements.clear();
    for (const arch::Id& id : elementIds)
        if (arch::Element* element = s->getElement(id))
            m_movedElements.push_back(element);
    m_movingControlPoints.clear();
    // Ids that are not found stay in as null, so that indices match those of controlPointIds and
    // m_movedNodes.
    for (const arch::Id& id : controlPointIds)
        m_movingControlPoints.push_back(s->getControlPoint(id));

    // Which lists move along. A wall without rooms brings only its own lists; a wall that borders
    // rooms brings all the lists meeting at its two control points, as the rooms' outlines must
    // follow it; a room brings its own lists.
    std::vector<arch::NodeList*> movedLists;
    for (arch::Element* element : m_movedElements) {
        if (arch::Wall* wall = element->asWall()) {
            if (wall->rooms().empty()) {
                wall->collectNodeLists(movedLists);
            } else {
                for (int end = 0; end < 2; ++end)
                    if (arch::ControlPoint* point = wall->controlPoint(end))
                        point->appendNodeListsTo(movedLists);
            }
        } else if (arch::Room* room = element->asRoom()) {
            room->collectNodeLists(movedLists);
        }
    }

    // Built in step with m_movingControlPoints: one entry per point, empty for a null one.
    m_movedNodes.clear();
    m_nodeListIds.clear();
    // Starts from the positions before endMove() shifts anything. gatherNeighbourhood() grows its
    // box from this one, so the walls and rooms at the place left behind are looked at again too.
    m_startBox = math::AABB2f();
    for (arch::ControlPoint* point : m_movingControlPoints) {
        m_movedNodes.emplace_back();
        if (!point)
            continue;
        std::vector<arch::NodeList*> lists;
        point->appendNodeListsTo(lists);
        for (arch::NodeList* list : lists) {
            // Every list at a moving point is noted, also those that stay, since dissolving and
            // collapsing nodes can affect them as well.
            appendOnce(m_nodeListIds, list->getId());
            std::vector<arch::Node*> listNodes;
            list->getNodes(listNodes);
            for (const arch::Node* node : listNodes)
                m_startBox.extend(node->position());
        }
        m_startBox.extend(point->position());
        std::vector<arch::Node*> nodes;
        point->appendNodesTo(nodes);
        for (arch::Node* node : nodes)
            if (contains(movedLists, node->nodeList()))
                m_movedNodes.back().push_back(node);
    }
    // Runs after the gathering loop, so that splitting one point cannot change the nodes still
    // being collected for another.
    for (std::size_t i = 0; i < m_movingControlPoints.size(); ++i) {
        arch::ControlPoint* point = m_movingControlPoints[i];
        // Splits only where some but not all of the point's nodes move. With four nodes of which
        // two move, the point is divided; with all four moving it stays whole, and with none there
        // is nothing to part.
        if (point && !m_movedNodes[i].empty() && point->nodeCount() != m_movedNodes[i].size()) {
            std::vector<arch::ControlPoint*> created;
            point->splitNodes(m_movedNodes[i], created);
        }
    }
}

// Clears the entry instead of erasing it, since m_movingControlPoints and m_movedNodes share their
// indices. axisSnap() skips the null.
void MergeSolver::dropMovingPoint(const arch::ControlPoint* point)
{
    for (std::size_t i = 0; i < m_movingControlPoints.size(); ++i)
        if (m_movingControlPoints[i] == point) {
            m_movingControlPoints[i] = nullptr;
            m_movedNodes[i].clear();
        }
}

// Removes control points that no longer form a corner, in the lists noted by beginMove().
// endMove() runs it before snapping, so such points do not attract, and again after merging, which
// can create new ones.
void MergeSolver::dissolveStraightJoints()
{
    arch::Storey* s = storey();
    for (const arch::Id& id : m_nodeListIds) {
        // Looked up per turn, because dissolving a joint may have removed a list that comes later.
        arch::NodeList* list = s->getNodeList(id);
        if (!list)
            continue;
        std::vector<arch::Node*> nodes;
        list->getNodes(nodes);
        std::vector<arch::Node*> removed;
        for (arch::Node* node : nodes) {
            // One dissolved joint can take several nodes with it. The copied list still holds
            // their addresses, so this check must come before the node is used.
            if (contains(removed, node))
                continue;
            arch::ControlPoint* point = node->controlPoint();
            if (!point)
                continue;
            if (point->dissolveIfStraight(removed))
                dropMovingPoint(point);
        }
    }
}

// Takes no storey, so only the given candidates count, the same as axisSnap() does with the grid's
// snapping off.
AxisSnap MergeSolver::computeAxisSnap(const math::Vector2f& point, float tolerance,
                                      const std::vector<arch::ControlPoint*>& candidates,
                                      const std::vector<arch::ControlPoint*>& excluded)
{
    return alignOnAxes(nullptr, candidates, excluded, point, tolerance);
}

// Shifts the whole selection by one offset, which keeps its shape. The points are looked up again
// by id at each call, as earlier steps may have removed some.
void MergeSolver::moveAll(const math::Vector2f& offset)
{
    arch::Storey* s = storey();
    std::vector<arch::ControlPoint*> points;
    for (const arch::Id& id : m_movingControlPointIds)
        points.push_back(s->getControlPoint(id));
    arch::ControlPoint::moveAllBy(points, offset);
}

// Works in two stages: first each point's alignment is computed with nothing moved yet, then the
// points are moved. Moving within the first loop would change the positions that later points
// align to.
void MergeSolver::axisSnap(const std::vector<arch::ControlPoint*>& extraExcluded, bool force)
{
    const CameraManager* camera = m_services ? m_services->camera : nullptr;
    // One hundredth of the visible width, so that the pull feels alike at any zoom: a view 20 wide
    // gives a tolerance of 0.2.
    const float tolerance = camera ? camera->getOrthoViewWidth() * 0.01f : kDefaultAxisTolerance;
    // The moving points themselves are excluded, or the selection would align with its own points.
    // extraExcluded adds those the caller rules out.
    std::vector<arch::ControlPoint*> excluded = m_movingControlPoints;
    excluded.insert(excluded.end(), extraExcluded.begin(), extraExcluded.end());
    float bestDx = FLT_MAX, bestDy = FLT_MAX;
    bool haveX = false, haveY = false;
    std::vector<AxisSnap> records;
    // With the grid's snapping on the storey's other points count too, as they do for a
    // tracer's start point.
    arch::Storey* const snapStorey
        = Grid::isSnapEnabled(m_services ? m_services->settings : nullptr) ? storey() : nullptr;
    for (arch::ControlPoint* point : m_movingControlPoints) {
        AxisSnap record;
        if (point) {
            std::vector<arch::ControlPoint*> candidates;
            point->neighbourControlPoints(candidates);
            record = alignOnAxes(snapStorey, candidates, excluded, point->position(), tolerance);
            const float dx = record.snapped.x - point->position().x;
            const float dy = record.snapped.y - point->position().y;
            if (record.xFound && (dx < bestDx || force)) {
                haveX = true;
                bestDx = dx;
                record.offset.x = dx;
            }
            if (record.yFound && (dy < bestDy || force)) {
                haveY = true;
                bestDy = dy;
                record.offset.y = dy;
            }
        }
        // Also added for a null point, to keep the records in step with the points.
        records.push_back(record);
    }
    for (std::size_t i = 0; i < m_movingControlPoints.size(); ++i) {
        arch::ControlPoint* point = m_movingControlPoints[i];
        if (!point)
            continue;
        // Marked per point and not for the whole selection: a point that only moves along with an
        // aligned one gets no mark.
        point->setSnappedX(haveX && records[i].xFound);
        point->setSnappedY(haveY && records[i].yFound);
        // Remembered so that beginFrame() or keepFrame() can clear the marks.
        if (point->snappedX() || point->snappedY())
            m_alignedControlPointIds.push_back(point->getId());
    }
    if (!haveX && !haveY)
        return;
    for (std::size_t i = 0; i < m_movingControlPoints.size(); ++i) {
        arch::ControlPoint* point = m_movingControlPoints[i];
        if (!point)
            continue;
        // Without force the selection moves rigidly: with an x offset of 0.05 and no y alignment,
        // each point shifts by (0.05, 0). With force each point takes its own offset, so the shape
        // may change.
        const math::Vector2f offset =
            force ? records[i].offset : math::Vector2f(haveX ? bestDx : 0.0f, haveY ? bestDy : 0.0f);
        point->moveNodes(point->position() + offset);
    }
}

// Closes the smallest gap to nearby geometry, then a second one at right angles to it, so that a
// corner can settle against two walls. It only moves points; joining them is left to merge().
void MergeSolver::mergeSnap()
{
    arch::Storey* s = storey();
    // Computed once for both rounds, since moving changes positions but not which lists belong to
    // the moved elements.
    const ListSet moved = movedListsOf(m_movedElements);
    // Offsets from two sources, all meant for the moving side: control points near a moving one,
    // and nodes near segments.
    auto collect = [&] {
        std::vector<math::Vector2f> offsets;
        for (const arch::Id& id : m_movingControlPointIds)
            if (arch::ControlPoint* point = s->getControlPoint(id)) {
                std::vector<arch::MergeCandidate> near;
                point->collectNearby(near);
                for (const arch::MergeCandidate& c : near)
                    offsets.push_back(c.displacement);
            }
        collectSegmentCandidates(s, moved, offsets);
        return offsets;
    };
    // Offsets of a millimetre or less count as already in place.
    const std::vector<math::Vector2f> first = collect();
    const math::Vector2f* best = nullptr;
    // Squared lengths suffice for comparing. Of equally short offsets the first wins, which is why
    // the order of candidates has to be repeatable.
    for (const math::Vector2f& d : first)
        if (!isZero(d) && (!best || d.x * d.x + d.y * d.y < best->x * best->x + best->y * best->y))
            best = &d;
    if (!best)
        return;
    const math::Vector2f bestOffset = *best;
    s->getArchitecture()->debugLog("best merge snap control point %d", 0);
    moveAll(bestOffset);

    const math::Vector2f d = unitOrZero(bestOffset);
    // Gathered again because the first shift changed each distance.
    const std::vector<math::Vector2f> second = collect();
    const math::Vector2f* next = nullptr;
    for (const math::Vector2f& c : second) {
        const math::Vector2f u = unitOrZero(c);
        // The product of the unit vectors is the cosine of the angle between them, and only near
        // zero passes, so the second shift does not reopen the first gap. After (0, -0.02), an
        // offset of (0.03, 0) qualifies, while (0.01, 0.01) gives about 0.71 and is refused.
        if (isZero(u) || std::fabs(u.x * d.x + u.y * d.y) > kZeroOffset)
            continue;
        if (!next || c.x * c.x + c.y * c.y < next->x * next->x + next->y * next->y)
            next = &c;
    }
    if (next) {
        s->getArchitecture()->debugLog("second best merge snap control point %d", 0);
        moveAll(*next);
    }
}

// Joins what mergeSnap() brought together. The points taken over by others are collected in
// absorbed, which collapse() goes on using.
void MergeSolver::merge(std::vector<arch::ControlPoint*>& absorbed)
{
    arch::Storey* s = storey();
    auto mergeEach = [&] {
        // The lookup per id matters: a moving point absorbed during an earlier turn is no longer
        // found and is skipped.
        for (const arch::Id& id : m_movingControlPointIds)
            if (arch::ControlPoint* point = s->getControlPoint(id))
                point->mergeNearby(absorbed);
    };
    mergeEach();
    // Fetched by id after the first pass and not taken from m_movedElements, so the lists are
    // those the elements have now.
    std::vector<arch::Element*> elements;
    for (const arch::Id& id : m_movedElementIds)
        if (arch::Element* element = s->getElement(id))
            elements.push_back(element);
    attachToSegments(s, movedListsOf(elements));
    // A second pass, because the nodes put on segments at T-junctions were not there during the
    // first.
    mergeEach();
}

// Folds nodes that now coincide, list by list. A list can vanish in the process, so each id is
// checked again afterwards and only those still found are kept for the next
// dissolveStraightJoints().
void MergeSolver::collapse(std::vector<arch::ControlPoint*>& absorbed)
{
    arch::Storey* s = storey();
    std::vector<arch::Id> kept;
    for (const arch::Id& id : m_nodeListIds) {
        arch::NodeList* list = s->getNodeList(id);
        if (!list)
            continue;
        list->collapseCoincidentNodes(absorbed);
        if (s->getNodeList(id))
            kept.push_back(id);
    }
    m_nodeListIds = kept;
}

// Makes sure that each pair of neighbouring nodes around the near points has a wall between its
// control points. Needs m_nearPoints from gatherNeighbourhood() and the walls without side nodes
// that endMove() puts in m_orphanWalls.
void MergeSolver::reconcileWalls()
{
    arch::Storey* s = storey();
    auto provide = [&](arch::ControlPoint* from, arch::ControlPoint* to) {
        // The joined() test prevents duplicates, as each stretch is met from both of its ends: A
        // asks for A-B, and B asks for it again once the wall exists.
        if (!from || !to || from == to || joined(from, to))
            return;
        arch::Wall* wall = nullptr;
        // Walls that lost their place are reused before new ones are made, taken from the back;
        // endMove() destroys those left over.
        if (!m_orphanWalls.empty()) {
            wall = m_orphanWalls.back();
            m_orphanWalls.pop_back();
            wall->setControlPoints(from, to);
        } else {
            wall = s->createWallBetween(from, to);
        }
        // Reused and new walls alike must be judged by updateValidity().
        if (wall)
            m_touchedWalls.push_back(wall);
    };
    // A copy: creating walls may add control points' walls, never control points.
    const std::vector<arch::ControlPoint*> points = m_nearPoints;
    for (arch::ControlPoint* point : points) {
        // A copy, since connecting walls may alter the point while its nodes are walked.
        const std::vector<arch::Node*> nodes = point->nodes();
        for (arch::Node* node : nodes) {
            if (arch::Node* next = node->nextNode()) {
                if (next->controlPoint() == point)
                    continue;
                provide(point, next->controlPoint());
            }
            if (arch::Node* previous = node->previousNode())
                provide(previous->controlPoint(), point);
        }
    }
}

// Fills the near points, walls and rooms, either with the whole storey or with what lies around
// the move. It reads the touched walls and rooms, so dropGoneTouched() must have run before, as
// both callers see to. It starts by clearing, because it runs twice per frame.
void MergeSolver::gatherNeighbourhood()
{
    arch::Storey* s = storey();
    m_nearPoints.clear();
    m_nearWalls.clear();
    m_nearRooms.clear();
    if (!m_neighbourhoodOnly) {
        for (const auto& entry : s->getControlPoints())
            m_nearPoints.push_back(entry.second);
        m_nearWalls = s->getWalls();
        m_nearRooms = s->getRooms();
        return;
    }
    math::AABB2f box = m_startBox;
    // Null and elements that are not structures pass through the cast as null and leave the box
    // alone, so callers need not check the result of a lookup.
    auto include = [&box](const arch::Element* element) {
        if (const arch::Structure* structure = dynamic_cast<const arch::Structure*>(element)) {
            std::vector<arch::NodeList*> lists;
            structure->collectNodeLists(lists);
            for (const arch::NodeList* list : lists) {
                std::vector<arch::Node*> nodes;
                list->getNodes(nodes);
                for (const arch::Node* node : nodes)
                    box.extend(node->position());
            }
        }
    };
    for (const arch::Id& id : m_movingControlPointIds)
        if (arch::ControlPoint* point = s->getControlPoint(id)) {
            box.extend(point->position());
            // A moving point pulls on the walls attached to it, so their far ends belong to the
            // neighbourhood as well.
            for (const arch::Wall* wall : point->walls())
                include(wall);
        }
    for (const arch::Id& id : m_movedElementIds)
        include(s->getElement(id));
    for (const arch::Id& id : m_nodeListIds)
        if (const arch::NodeList* list = s->getNodeList(id)) {
            std::vector<arch::Node*> nodes;
            list->getNodes(nodes);
            for (const arch::Node* node : nodes)
                box.extend(node->position());
        }
    for (const arch::Wall* wall : m_touchedWalls)
        include(wall);
    for (const arch::Room* room : m_touchedRooms)
        include(room);
    const math::Vector2f margin(kNeighbourhoodMargin, kNeighbourhoodMargin);
    // With nothing to enclose, no points are found, and only the walls and rooms picked by their
    // flags below remain.
    if (box.isValid())
        s->queryControlPointsInBox({box.minimum - margin, box.maximum + margin}, m_nearPoints);
    // The storey's order, so that both forms make the same choices.
    std::sort(m_nearPoints.begin(), m_nearPoints.end(),
              [](const arch::ControlPoint* a, const arch::ControlPoint* b) { return a->getId() < b->getId(); });
    // unique() removes adjacent duplicates only and so depends on the sort above.
    m_nearPoints.erase(std::unique(m_nearPoints.begin(), m_nearPoints.end()), m_nearPoints.end());
    // Ordered by address, which differs from run to run; these sets are therefore only asked for
    // membership, and the loops below follow the storey's order.
    std::set<arch::Wall*> walls;
    std::set<arch::Room*> rooms;
    for (const arch::ControlPoint* point : m_nearPoints)
        for (arch::Wall* wall : point->walls()) {
            walls.insert(wall);
            rooms.insert(wall->rooms().begin(), wall->rooms().end());
        }
    rooms.insert(m_touchedRooms.begin(), m_touchedRooms.end());
    // Walls this frame detached hang on no control point, and elements left invalid elsewhere
    // are reset as the storey-wide pass would: flag tests find both.
    for (arch::Wall* wall : s->getWalls())
        if (walls.count(wall) || !wall->controlPoint(0) || !wall->controlPoint(1) || !wall->isValid())
            m_nearWalls.push_back(wall);
    for (arch::Room* room : s->getRooms())
        if (rooms.count(room) || !room->isValid())
            m_nearRooms.push_back(room);
}

// Removes touched walls and rooms that the storey no longer has. The stored pointers may be
// dangling, so they are compared by address and never followed.
void MergeSolver::dropGoneTouched()
{
    arch::Storey* s = storey();
    if (m_touchedWalls.empty() && m_touchedRooms.empty())
        return;
    // The few touched ones looked up while walking the storey once: no set of the whole storey
    // is built on every call.
    const std::set<const arch::Wall*> touchedWalls(m_touchedWalls.begin(), m_touchedWalls.end());
    const std::set<const arch::Room*> touchedRooms(m_touchedRooms.begin(), m_touchedRooms.end());
    std::set<const arch::Wall*> walls;
    std::set<const arch::Room*> rooms;
    for (const arch::Wall* wall : s->getWalls())
        if (touchedWalls.count(wall))
            walls.insert(wall);
    for (const arch::Room* room : s->getRooms())
        if (touchedRooms.count(room))
            rooms.insert(room);
    // remove_if keeps the order of the remaining ones, and with it the order in which
    // updateValidity() examines them.
    m_touchedWalls.erase(std::remove_if(m_touchedWalls.begin(), m_touchedWalls.end(),
                                        [&](const arch::Wall* wall) { return !walls.count(wall); }),
                         m_touchedWalls.end());
    m_touchedRooms.erase(std::remove_if(m_touchedRooms.begin(), m_touchedRooms.end(),
                                        [&](const arch::Room* room) { return !rooms.count(room); }),
                         m_touchedRooms.end());
}

// Widens the moved elements to what their move can affect, as input for updateValidity(): a room's
// segment walls, the rooms beside the walls, and the walls at their ends.
void MergeSolver::collectTouched()
{
    arch::Storey* s = storey();
    for (const arch::Id& id : m_movedElementIds) {
        arch::Element* element = s->getElement(id);
        if (!element)
            continue;
        if (arch::Wall* wall = element->asWall()) {
            appendOnce(m_touchedWalls, wall);
        } else if (arch::Room* room = element->asRoom()) {
            appendOnce(m_touchedRooms, room);
            std::vector<arch::Element*> segments;
            room->collectSegmentElements(segments);
            for (arch::Element* segment : segments)
                if (arch::Wall* wall = segment->asWall())
                    appendOnce(m_touchedWalls, wall);
        }
    }
    // A copy, both because the loop appends to the member and to stop after one step: a wall V
    // meeting a moved wall W is added, but the walls beyond V are not.
    const std::vector<arch::Wall*> walls = m_touchedWalls;
    for (arch::Wall* wall : walls) {
        for (arch::Room* room : wall->rooms())
            appendOnce(m_touchedRooms, room);
        for (int end = 0; end < 2; ++end) {
            std::vector<arch::Wall*> atEnd;
            wall->wallsAtEnd(end, atEnd);
            for (arch::Wall* other : atEnd)
                appendOnce(m_touchedWalls, other);
        }
    }
}

// Applies the move. Positions are settled first, by axis and then by gap; only then are points
// merged and nodes collapsed, and walls are matched last, since they depend on which nodes remain.
void MergeSolver::endMove(bool snap, const std::vector<arch::ControlPoint*>& extraExcluded, bool force)
{
    arch::Storey* s = storey();
    if (!s)
        return;
    s->getArchitecture()->debugLog("========= endMove ==========");
    // Touched entries stay until updateValidity() clears them, so some may be left from an earlier
    // call and be gone by now.
    dropGoneTouched();
    dissolveStraightJoints();
    if (snap)
        axisSnap(extraExcluded, force);
    mergeSnap();
    std::vector<arch::ControlPoint*> absorbed;
    merge(absorbed);
    collapse(absorbed);
    dissolveStraightJoints();
    // Again, because merging and collapsing may have removed walls or rooms, and
    // gatherNeighbourhood() is about to follow these pointers.
    dropGoneTouched();

    gatherNeighbourhood();
    m_orphanWalls.clear();
    for (arch::Wall* wall : m_nearWalls) {
        std::vector<arch::Node*> sides;
        wall->collectSideNodes(sides);
        // A wall without side nodes is no longer part of an outline and can serve elsewhere.
        if (sides.empty())
            m_orphanWalls.push_back(wall);
    }
    reconcileWalls();
    for (arch::Wall* wall : m_orphanWalls) {
        // Must precede the destruction, or m_touchedWalls would keep a pointer to a wall that is
        // gone.
        m_touchedWalls.erase(std::remove(m_touchedWalls.begin(), m_touchedWalls.end(), wall), m_touchedWalls.end());
        s->destroyWall(wall);
    }
    m_orphanWalls.clear();
    // The ids of the moved points and elements are kept, unlike these, because collectTouched()
    // and updateValidity() still look things up by them.
    m_nodeListIds.clear();
    m_movedNodes.clear();
    m_movedElements.clear();
    collectTouched();
}

namespace {

bool roomsOverlap(const arch::Room* a, const arch::Room* b)
{
    for (const math::Polygon2f& pa : a->getGeometry().contours)
        for (const math::Polygon2f& pb : b->getGeometry().contours)
            if (math::polygonsOverlap(pa, pb))
                return true;
    return false;
}

// Each contour of the inner room has to lie within some contour of the outer one, not all within
// the same. A room without contours lies within nothing.
bool roomWithin(const arch::Room* inner, const arch::Room* outer)
{
    for (const math::Polygon2f& pi : inner->getGeometry().contours) {
        bool inside = false;
        for (const math::Polygon2f& po : outer->getGeometry().contours)
            inside = inside || math::isWithin(pi, po);
        if (!inside)
            return false;
    }
    return !inner->getGeometry().contours.empty();
}

// A missing list, crossing edges and overlapping edges are all bad; an empty polygon is caught by
// the overlap test.
bool badOutline(const arch::NodeList* list)
{
    return !list || math::hasCrossingEdges(list->polygon(), kEdgeTolerance)
           || hasOverlappingEdges(list->polygon(), kEdgeTolerance);
}

// Footprints that are not disjoint, or a wall without a fitted footprint.
bool wallsIntersect(const arch::Wall* a, const arch::Wall* b)
{
    const math::Polygon2f* ra = a->footprintRing();
    const math::Polygon2f* rb = b->footprintRing();
    return !ra || !rb || ra->empty() || rb->empty() || !math::polygonsDisjoint(*ra, *rb);
}

// The rooms beside a wall share its fate, since it is part of their boundary.
void invalidateWithRooms(arch::Wall* wall)
{
    wall->setValid(false);
    for (arch::Room* room : wall->rooms())
        room->setValid(false);
}

// The corners of the box around the rings; empty without points.
std::vector<math::Vector2f> boxRingAround(const std::vector<math::Polygon2f>& rings)
{
    // Points (0, 0) and (2, 1) give the ring (0, 0), (2, 0), (2, 1), (0, 1). It serves as a coarse
    // search area; the exact tests come afterwards.
    math::AABB2f box;
    for (const math::Polygon2f& ring : rings)
        for (const math::Vector2f& p : ring)
            box.extend(p);
    if (!box.isValid())
        return {};
    return {box.minimum, {box.maximum.x, box.minimum.y}, box.maximum, {box.minimum.x, box.maximum.y}};
}

} // namespace

// Judges the walls and rooms again after a move and updates the objects standing in them. Near
// elements are first declared valid and the checks below only take that away, so the resetting has
// to come first.
void MergeSolver::updateValidity()
{
    arch::Storey* s = storey();
    if (!s)
        return;
    // Paired with the end() on the last line, so a return added in between would leave the section
    // open.
    Profiler::begin("MergeSolver::updateValidity");
    dropGoneTouched();
    gatherNeighbourhood();
    for (arch::Wall* wall : m_nearWalls)
        wall->setValid(true);
    for (arch::Room* room : m_nearRooms)
        room->setValid(true);
    // A list with fewer than two nodes has no segment, and one such list is enough to mark the
    // point.
    for (arch::ControlPoint* point : m_nearPoints)
        for (arch::Node* node : point->nodes())
            if (node->nodeList() && node->nodeList()->nodeCount() < 2) {
                point->setValid(false);
                break;
            }

    for (arch::Wall* wall : m_touchedWalls) {
        std::vector<arch::Node*> sides;
        wall->collectSideNodes(sides);
        if (sides.empty() || !sides.front()->nodeList())
            continue;
        math::Polygon2f outline;
        sides.front()->nodeList()->computeSidePolygon(outline);
        // If the list yields no side polygon, the wall's own outline is used instead.
        if (outline.empty())
            wall->computeOutline(outline, 0.0f);
        const std::vector<math::Vector2f> ring = boxRingAround({outline});
        if (ring.empty())
            continue;
        std::vector<arch::Node*> near;
        s->findNodesNear(ring, near);
        for (arch::Node* node : near) {
            arch::Wall* other = node->getNextWall();
            // A pair is skipped only when both are already invalid, since the test could then
            // change nothing; with one still valid it must run.
            if (!other || other == wall || !(wall->isValid() || other->isValid()))
                continue;
            // Walls meeting at a control point touch by design.
            bool joined = false;
            for (int end = 0; end < 2; ++end)
                if (arch::ControlPoint* point = wall->controlPoint(end))
                    joined = joined || contains(point->walls(), other);
            if (!joined && wallsIntersect(wall, other)) {
                invalidateWithRooms(wall);
                invalidateWithRooms(other);
            }
        }
    }

    for (arch::Room* room : m_touchedRooms) {
        if (!room)
            continue;
        // A room's own shape is judged first, its contour and then each hole; one bad outline is
        // enough.
        bool invalid = badOutline(room->contour());
        for (arch::NodeList* hole : room->holes())
            invalid = invalid || badOutline(hole);
        if (invalid)
            room->setValid(false);
        const std::vector<math::Vector2f> ring = boxRingAround(room->getGeometry().contours);
        if (ring.empty())
            continue;
        std::vector<arch::NodeList*> near;
        s->findNodeListsNear(ring, near);
        for (arch::NodeList* list : near) {
            arch::Room* other = list->getRoom();
            // A node list that bounds no room says nothing about this room: the others are
            // still examined.
            if (!other || other == room || !(room->isValid() || other->isValid()))
                continue;
            // Equality is tested apart, because two identical rooms could each pass as lying
            // within the other. Otherwise containment is allowed: a 4 x 4 room wholly inside a 10
            // x 10 one stays valid, while one straddling its edge makes both invalid.
            const bool equal = room->getGeometry() == other->getGeometry();
            if (equal || (roomsOverlap(room, other) && !roomWithin(other, room) && !roomWithin(room, other))) {
                room->setValid(false);
                other->setValid(false);
            }
        }
    }

    // Built anew from the ids, as endMove() has already emptied m_movedElements.
    std::vector<arch::Element*> movedElements;
    for (const arch::Id& id : m_movedElementIds)
        if (arch::Element* element = s->getElement(id))
            movedElements.push_back(element);
    const ListSet moved = movedListsOf(movedElements);
    for (arch::Room* room : m_touchedRooms) {
        if (!room)
            continue;
        std::vector<arch::Object*> standing;
        // Objects that belonged to the room but are no longer inside it after the move have their
        // constraint worked out again.
        room->collectPlans(standing);
        for (arch::Object* object : standing)
            if (!object->isInside(room))
                object->updateConstraint(false, false);
        // Loose objects the room now covers stand on its floor.
        const std::vector<math::Vector2f> ring = boxRingAround(room->getIndoorGeometry().contours);
        if (ring.empty())
            continue;
        std::vector<arch::Object*> covered;
        // The ring is the box around the indoor area, so in an L-shaped room this also finds
        // objects in the notch; computeFloorConstraint() decides what each one stands on.
        s->findObjectsInPolygon(ring, covered);
        for (arch::Object* object : covered) {
            const arch::ObjectConstraint& held = object->getConstraint();
            // Objects held by a node, or by a list that moves along, keep their hold and are not
            // put on the floor.
            if (held.previousNode || (held.nodeList && moved.count(held.nodeList)))
                continue;
            const arch::ObjectConstraint floor = object->computeFloorConstraint();
            // Set only if it differs, so objects already placed correctly are left alone.
            if (floor != held)
                object->setConstraint(floor);
        }
    }

    // Undoes the redirection of beginFrame(). It comes after the constraint changes so that they
    // still fall into the frame's group. m_frameGroup itself stays set, so undoFrame() can remove
    // the frame until keepFrame() is called.
    if (m_frameGroup)
        s->getArchitecture()->setCurrentCommandGroup(m_frameGroup->getParent());
    m_touchedWalls.clear();
    m_touchedRooms.clear();
    Profiler::end("MergeSolver::updateValidity");
}

// Runs a complete move in one go. keepFrame() has to come last: it forgets m_frameGroup, which
// updateValidity() needs to find its way back to the parent group.
void MergeSolver::solve(bool snap, const std::vector<arch::Id>& controlPointIds,
                        const std::vector<arch::Id>& elementIds, bool force)
{
    openFrame();
    undoFrame();
    beginFrame();
    beginMove(controlPointIds, elementIds);
    endMove(snap, {}, force);
    updateValidity();
    keepFrame();
}

// Uses a temporary solver, so no touched elements or snap marks carry over from one call to the
// next.
void MergeSolver::solveOnce(bool snap, const std::vector<arch::Id>& controlPointIds,
                            const std::vector<arch::Id>& elementIds, bool force, arch::Storey* storey)
{
    MergeSolver(storey).solve(snap, controlPointIds, elementIds, force);
}

} // namespace core
