/*
 * Derives a wall's shape and surroundings from its two control points and the node lists that run
 * along it. Bindings compute the results on demand and read one another: face records feed the
 * choice of a list for each face, that list gives the sides holding thickness and height, and
 * these shape the outline that the footprint falls back to. Control points change through one
 * method, which keeps the points' own wall lists in step. Outline rings have six corners (start,
 * start right, end right, end, end left, start left), and much of the geometry code indexes them
 * by number.
 */
#include "Architecture/Wall.h"

#include <algorithm>
#include <cmath>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/SetPropertyCommand.h"
#include "Architecture/Storey.h"
#include "Architecture/WallJunction.h"
#include "Architecture/architecture.pb.h"
#include "Math/PlanLines.h"
#include "Math/PolygonPredicates.h"
#include "Platform/Logger.h"

namespace arch {

namespace {

using math::cross;
using math::lineIntersection;
using math::ringCrossesItself;

// Bits 2, 4 and 8. buildFaces() emits the top only for bit 2 and the bottom only for bit 4, so a
// wall's volume has both.
constexpr std::int32_t WallVolumeKind = 14;

// Both counters are shared by all walls. resetBindingRuns() clears the first one and leaves the
// footprint count alone.
std::uint64_t g_bindingRuns = 0;
std::uint64_t g_footprintRuns = 0;

Id idOrInvalid(const Element* element)
{
    return element ? element->getId() : Id();
}

int otherCode(int code)
{
    return code == Wall::LeftSide ? Wall::RightSide : Wall::LeftSide;
}

// The node-list pick counts a lone candidate below every ordered one.
float pickKey(float key)
{
    return key == Wall::LoneKey ? -1000.0f : key;
}

} // namespace

template <typename Call>
void Wall::notifyWallListeners(Call call)
{
    // Walks a copy, since a callback may add or remove listeners. The hasListener() check skips
    // one that an earlier callback removed and that may be gone by now; one added meanwhile waits
    // for the next notification.
    const std::vector<WallListener*> copy = m_wallListeners;
    for (WallListener* listener : copy)
        if (hasListener(listener))
            call(listener);
}

void Wall::addListener(WallListener* listener)
{
    // Null and repeated listeners are ignored, so a single removeListener() call is enough to stop
    // the callbacks.
    if (listener && !hasListener(listener))
        m_wallListeners.push_back(listener);
}

void Wall::removeListener(WallListener* listener)
{
    auto it = std::find(m_wallListeners.begin(), m_wallListeners.end(), listener);
    if (it != m_wallListeners.end())
        m_wallListeners.erase(it);
}

bool Wall::hasListener(const WallListener* listener) const
{
    return std::find(m_wallListeners.begin(), m_wallListeners.end(), listener) != m_wallListeners.end();
}

std::uint64_t Wall::bindingRuns()
{
    return g_bindingRuns;
}

void Wall::resetBindingRuns()
{
    g_bindingRuns = 0;
}

Wall::Wall(ControlPoint* start, ControlPoint* end, Storey* storey, Id id) : Structure(storey, id)
{
    setKind(ElementType::Wall);
    setControlPointsWithoutCommand(start, end);
    setValidWithoutCommand(true);
}

Wall::Wall(Storey* storey) : Structure(storey, Id())
{
    // The wall has no control points and is not marked valid yet; loadFromProto() does both.
    setKind(ElementType::Wall);
}

Wall::~Wall()
{
    // Takes the wall off its control points' lists, which would otherwise keep a pointer to a
    // deleted wall. Listeners that are still registered hear of it too.
    setControlPointsWithoutCommand(nullptr, nullptr);
    // Uses the stored list because volumes() could run the binding and make new volumes during
    // destruction.
    for (Volume* volume : storedVolumes())
        delete volume;
}

void Wall::collectAnchorElements(std::vector<Element*>& out) const
{
    for (int end = 0; end < 2; ++end)
        if (ControlPoint* point = controlPoint(end))
            out.push_back(point);
}

// --- control points ------------------------------------------------------------------------------

bool Wall::hasControlPoint(const ControlPoint* point) const
{
    const ControlPointPair& pair = m_controlPoints.get();
    // The null test comes first so that a null argument does not match a missing end.
    return point && (pair[0] == point || pair[1] == point);
}

bool Wall::connects(const ControlPoint* a, const ControlPoint* b) const
{
    const ControlPointPair& pair = m_controlPoints.get();
    return (pair[0] == a && pair[1] == b) || (pair[0] == b && pair[1] == a);
}

ControlPoint* Wall::sharedControlPoint(const Wall* other) const
{
    // Two walls between the same pair of points share both; this wall's start is then the one
    // returned.
    for (int end = 0; end < 2; ++end)
        if (ControlPoint* point = controlPoint(end))
            if (other->hasControlPoint(point))
                return point;
    return nullptr;
}

ControlPoint* Wall::otherControlPoint(const ControlPoint* point) const
{
    // A null result means either that the point is not on this wall or that the opposite end is
    // missing.
    const ControlPointPair& pair = m_controlPoints.get();
    if (point && point == pair[0])
        return pair[1];
    if (point && point == pair[1])
        return pair[0];
    return nullptr;
}

math::Segment2f Wall::segment() const
{
    ControlPoint* start = controlPoint(0);
    ControlPoint* end = controlPoint(1);
    if (start && end)
        return {start->position(), end->position()};
    // With one point only, the segment has zero length there, and computeOutline() turns it into a
    // stub.
    if (start || end) {
        const math::Vector2f p = (start ? start : end)->position();
        return {p, p};
    }
    return {};
}

math::Segment2f Wall::reversedSegment() const
{
    const math::Segment2f s = segment();
    return {s.end, s.start};
}

void Wall::setControlPointsWithoutCommand(ControlPoint* start, ControlPoint* end)
{
    const ControlPointPair old = m_controlPoints.getStoredValue();
    // Listeners are told while the old points are still in place. The wall then leaves the old
    // points before it joins the new ones: in the reverse order, a point that stays on the wall
    // would be added first and removed afterwards, and so lose track of it.
    notifyWallListeners([&](WallListener* listener) { listener->onControlPointsAboutToChange(old[0], old[1]); });
    if (old[0])
        old[0]->removeWall(this);
    if (old[1])
        old[1]->removeWall(this);
    m_controlPoints.set(ControlPointPair{start, end});
    if (start)
        start->addWall(this);
    if (end)
        end->addWall(this);
    if (Architecture* architecture = getArchitecture())
        architecture->debugLog("setControlPointsWithoutCommand wall = %d startControlPoint = %d endControlPoint = %d",
                               m_id.value(), idOrInvalid(start).value(), idOrInvalid(end).value());
    notifyWallListeners([&](WallListener* listener) { listener->onControlPointsChanged(start, end); });
}

void Wall::setControlPoints(ControlPoint* start, ControlPoint* end)
{
    const ControlPointPair& old = m_controlPoints.get();
    // The command carries ids, not pointers, so applying either value looks the points up again in
    // the storey and does not depend on elements that may have been deleted since.
    pushSetProperty(getArchitecture(), m_id, &Wall::setControlPointIds,
                    std::make_pair(idOrInvalid(old[0]), idOrInvalid(old[1])),
                    std::make_pair(idOrInvalid(start), idOrInvalid(end)));
    // Both ends are reported, even one that kept its point.
    notifyWallListeners([&](WallListener* listener) { listener->onControlPointMoved(start); });
    notifyWallListeners([&](WallListener* listener) { listener->onControlPointMoved(end); });
}

void Wall::setControlPointIds(const std::pair<Id, Id>& ids)
{
    // An invalid id gives a null point, so a pair with a missing end can be restored as it was.
    ControlPoint* start = m_storey && ids.first.isValid() ? m_storey->getControlPoint(ids.first) : nullptr;
    ControlPoint* end = m_storey && ids.second.isValid() ? m_storey->getControlPoint(ids.second) : nullptr;
    setControlPointsWithoutCommand(start, end);
}

// --- nodes along the wall ------------------------------------------------------------------------

void Wall::collectNodesToward(int end, int anchor, std::vector<Node*>& out) const
{
    ControlPoint* here = controlPoint(end);
    // For end 1 this asks for index 2, so it relies on controlPoint() wrapping round to the start.
    ControlPoint* there = controlPoint(end + 1);
    if (!here || !there)
        return;
    out.reserve(out.size() + here->nodeCount());
    for (Node* node : here->nodes()) {
        // A node qualifies when its neighbour through the given anchor stands at the opposite
        // control point, which means the segment between them runs along this wall.
        Node* neighbour = node->neighbour(anchor);
        if (neighbour && neighbour->controlPoint() == there)
            out.push_back(node);
    }
}

void Wall::collectNodesFrom(int end, std::vector<Node*>& out) const
{
    collectNodesToward(end, 1, out);
}

void Wall::collectNodesBackFrom(int end, std::vector<Node*>& out) const
{
    collectNodesToward(end, 0, out);
}

void Wall::collectBackwardSideNodes(std::vector<Node*>& out) const
{
    collectNodesBackFrom(0, out);
    collectNodesBackFrom(1, out);
}

void Wall::collectSideNodes(std::vector<Node*>& out) const
{
    // A list is caught at the end where anchor 1 leads across the wall. Asking at both ends
    // therefore finds lists running in either direction.
    collectNodesFrom(0, out);
    collectNodesFrom(1, out);
}

void Wall::collectNodeLists(std::vector<NodeList*>& out) const
{
    std::vector<Node*> nodes;
    collectSideNodes(nodes);
    for (Node* node : nodes) {
        NodeList* list = node->nodeList();
        // A list that runs along both faces is met at both ends but kept once, and lists already
        // in out are not repeated. A null list is not filtered out here, so callers have to test
        // for it.
        if (std::find(out.begin(), out.end(), list) == out.end())
            out.push_back(list);
    }
}

std::size_t Wall::nodeListCount() const
{
    std::vector<NodeList*> lists;
    collectNodeLists(lists);
    return lists.size();
}

void Wall::wallsAtEnd(int end, std::vector<Wall*>& out) const
{
    ControlPoint* point = controlPoint(end);
    if (!point)
        return;
    out.reserve(out.size() + point->wallCount());
    // A wall that shares both points is reported at each end, so a caller walking the joints needs
    // its own record of visited walls, as isConnectedTo() has.
    for (Wall* wall : point->walls())
        if (wall != this)
            out.push_back(wall);
}

void Wall::attachedElements(std::vector<Object*>& out) const
{
    // An object hangs on the wall when its constraint starts at a node whose segment runs
    // along this wall.
    std::vector<NodeList*> lists;
    collectNodeLists(lists);
    for (NodeList* list : lists) {
        if (!list)
            continue;
        for (Object* object : list->getObjects()) {
            Node* previous = object->getConstraint().previousNode;
            if (previous && previous->getNextWall() == this
                && std::find(out.begin(), out.end(), object) == out.end())
                out.push_back(object);
        }
    }
}

std::size_t Wall::attachedElementCount() const
{
    std::vector<Object*> objects;
    attachedElements(objects);
    return objects.size();
}

// --- face records ----------------------------------------------------------------------------------

utilities::PropertyDirty& Wall::faceProperty(int end, int code)
{
    // Returns the base type, which is enough to ask about or change the state of a record without
    // evaluating it. faceRecord() maps end and code to the same four properties to read the value.
    if (end == 0)
        return code == LeftSide ? static_cast<utilities::PropertyDirty&>(m_startLeftNodeAnchorSides)
                                : static_cast<utilities::PropertyDirty&>(m_startRightNodeAnchorSides);
    return code == LeftSide ? static_cast<utilities::PropertyDirty&>(m_endLeftNodeAnchorSides)
                            : static_cast<utilities::PropertyDirty&>(m_endRightNodeAnchorSides);
}

const Wall::FaceRecord& Wall::faceRecord(int end, int code) const
{
    if (end == 0)
        return code == LeftSide ? m_startLeftNodeAnchorSides.get() : m_startRightNodeAnchorSides.get();
    return code == LeftSide ? m_endLeftNodeAnchorSides.get() : m_endRightNodeAnchorSides.get();
}

// Translates a face of the wall into a side of a node's anchor, which depends on whether the
// node's list runs with the wall or against it. A node at the start whose next node is at the end
// runs with it, so LeftSide gives ENodeAnchorSideLeft. A node at the end whose next node is at the
// start runs against it, and LeftSide gives ENodeAnchorSideRight.
int Wall::sideIndexFor(const Node* node, int code, const ControlPoint* start, const ControlPoint* end)
{
    const Node* next = node->nextNode();
    bool withWall;
    if (node->controlPoint() == start)
        withWall = next && next->controlPoint() == end;
    else
        withWall = !(next && next->controlPoint() == start);
    const int left = withWall ? ENodeAnchorSideLeft : ENodeAnchorSideRight;
    // Works only while the two side constants are 0 and 1.
    return code == LeftSide ? left : 1 - left;
}

// Lists the node sides lying on one face at one end, leading candidate first. Nodes along the wall
// are collected, ranked by the angle of the wall their list follows next, and, if the first two
// tie, ranked again by the neighbours' records. The result is empty when a control point is
// missing.
Wall::FaceRecord Wall::faceRecordBinding(int end, int code)
{
    ++g_bindingRuns;
    FaceRecord result;
    ControlPoint* here = controlPoint(end);
    ControlPoint* there = controlPoint(end + 1);
    if (!here || !there)
        return result;
    {
        // Only for its reads: the record follows the lists collected along the wall.
        std::vector<NodeList*> lists;
        collectNodeLists(lists);
    }

    struct Candidate {
        NodeAnchor* anchor;
        float key;
    };
    std::vector<Candidate> candidates;
    for (Node* node : here->nodes()) {
        // Anchor 1 is tried before anchor 0, and the break keeps a node from entering twice when
        // both its anchors lead to the opposite point.
        for (int a : {1, 0}) {
            NodeAnchor* linked = node->anchor(a)->linkedAnchor();
            if (linked && linked->node()->controlPoint() == there) {
                candidates.push_back({node->anchor(a), LoneKey});
                break;
            }
        }
    }

    // A single candidate needs no ranking and keeps LoneKey, which pickKey() later places below
    // the ranked ones.
    if (candidates.size() >= 2) {
        struct Neighbour {
            Wall* wall;
            float angle;
        };
        std::vector<Neighbour> neighbours;
        const math::Vector2f herePosition = here->position();
        // Points out of the wall past this end; the turn towards each neighbour is measured from
        // it.
        const math::Vector2f d = (herePosition - there->position()).normalizedOrZero();
        // At end 1 the left face keeps the measured angle and the right face negates it. At end 0
        // it is the reverse, because d points the other way along the wall. One descending sort
        // then serves all four records.
        const bool flip = (end == 0) != (code == RightSide);
        for (const Candidate& candidate : candidates) {
            // The candidate's other anchor leads away from this segment, and the control point
            // behind it tells which wall the list follows next.
            NodeAnchor* other = candidate.anchor->node()->anchor(1 - candidate.anchor->index());
            NodeAnchor* linked = other->linkedAnchor();
            if (!linked)
                continue;
            ControlPoint* beyond = linked->node()->controlPoint();
            // The wall itself can turn up here: when a list turns back at this end, beyond is the
            // wall's own far point.
            for (Wall* wall : here->walls()) {
                const bool known = std::any_of(neighbours.begin(), neighbours.end(),
                                               [wall](const Neighbour& n) { return n.wall == wall; });
                if (known || !beyond || !wall->hasControlPoint(beyond))
                    continue;
                const math::Vector2f towards = (beyond->position() - herePosition).normalizedOrZero();
                const float angle = math::Vector2f::signedAngle(d, towards);
                neighbours.push_back({wall, flip ? -angle : angle});
            }
        }
        std::sort(neighbours.begin(), neighbours.end(),
                  [](const Neighbour& a, const Neighbour& b) { return a.angle > b.angle; });

        std::vector<Candidate> placed;
        std::vector<bool> taken(candidates.size(), false);
        // Moves the untaken candidates of one list to the result, in their present order. The
        // first claim wins, so a list met again through a later neighbour keeps the key it was
        // given before.
        auto placeFromList = [&](const NodeList* list, float key, bool keepKey) {
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                if (!taken[i] && candidates[i].anchor->node()->nodeList() == list) {
                    taken[i] = true;
                    placed.push_back({candidates[i].anchor, keepKey ? candidates[i].key : key});
                }
            }
        };
        // Candidates that no neighbour claimed go to the back, so none is lost. The ranked list
        // then becomes the input of the next pass, with all marks cleared.
        auto placeRest = [&]() {
            for (std::size_t i = 0; i < candidates.size(); ++i)
                if (!taken[i])
                    placed.push_back({candidates[i].anchor, UnorderedKey});
            candidates.swap(placed);
            placed.clear();
            taken.assign(candidates.size(), false);
        };

        // Neighbours come in descending angle, so a list that runs along two of them takes the
        // larger angle as its key.
        for (const Neighbour& n : neighbours) {
            std::vector<NodeList*> lists;
            n.wall->collectNodeLists(lists);
            for (NodeList* list : lists)
                placeFromList(list, n.angle, false);
        }
        placeRest();

        // Equal leading keys mean the angles could not separate the first two candidates, for
        // instance when both lists follow the same neighbour. The neighbours' far ends are asked
        // instead, and a tie there can pass the question on to walls further along. Ties lower
        // down do not trigger this pass.
        if (candidates.size() >= 2 && candidates[0].key == candidates[1].key) {
            for (const Neighbour& n : neighbours) {
                const int away = n.wall->controlPoint(0) == here ? 1 : 0;
                // Take end 1 and LeftSide. A neighbour that starts here has away 1 and runs on in
                // the same direction, so its left face is the matching one. A neighbour that ends
                // here has away 0 and runs the opposite way, so its right face matches.
                const int sameFace = away == end ? code : otherCode(code);
                utilities::PropertyDirty& record = n.wall->faceProperty(away, sameFace);
                // Reading this record now would re-enter a binding that has not finished.
                if (record.isEvaluating()) {
                    // The neighbour is tie-breaking on this wall: order by its lists only.
                    std::vector<NodeList*> lists;
                    n.wall->collectNodeLists(lists);
                    // The last argument keeps each candidate's own key, so the 0 passed with it is
                    // not used.
                    for (NodeList* list : lists)
                        placeFromList(list, 0.0f, true);
                    continue;
                }
                if (record.getState() == utilities::PropertyDirty::Check)
                    record.markDirty();
                // The order and keys found at the neighbour's far end replace the tied ones.
                for (const NodeAnchorSideResult& entry : n.wall->faceRecord(away, sameFace))
                    placeFromList(entry.side->node()->nodeList(), entry.key, false);
            }
            placeRest();
        }
    }

    ControlPoint* start = controlPoint(0);
    ControlPoint* finish = controlPoint(1);
    result.reserve(candidates.size());
    for (const Candidate& candidate : candidates) {
        Node* node = candidate.anchor->node();
        // Lists can run along the wall in either direction, so the side index is worked out for
        // each node separately.
        result.push_back({candidate.anchor->side(sideIndexFor(node, code, start, finish)), candidate.key});
    }
    return result;
}

// Chooses the one list that stands for a face. The first visible entry of each end's record is
// compared and the larger key wins; the comparison is strict, so a draw goes to the end. A key of
// 0.5 at the start beats LoneKey at the end, which counts as -1000, while LoneKey at both picks
// the end. If nothing is visible, the leading entries are used in the same way. Null when both
// records are empty.
NodeList* Wall::nodeListPick(int code)
{
    ++g_bindingRuns;
    const FaceRecord& s = faceRecord(0, code);
    const FaceRecord& e = faceRecord(1, code);
    auto firstVisible = [](const FaceRecord& record) -> const NodeAnchorSideResult* {
        for (const NodeAnchorSideResult& entry : record)
            if (entry.side->visible())
                return &entry;
        return nullptr;
    };
    const NodeAnchorSideResult* sv = firstVisible(s);
    const NodeAnchorSideResult* ev = firstVisible(e);
    const NodeAnchorSideResult* pick = nullptr;
    if (sv && ev)
        pick = pickKey(sv->key) > pickKey(ev->key) ? sv : ev;
    else if (sv || ev)
        pick = sv ? sv : ev;
    else if (s.empty() != e.empty())
        pick = s.empty() ? &e.front() : &s.front();
    else if (!s.empty())
        pick = pickKey(s.front().key) > pickKey(e.front().key) ? &s.front() : &e.front();
    return pick ? pick->side->node()->nodeList() : nullptr;
}

NodeAnchorSide* Wall::nodeAnchorSide(int end, int side) const
{
    // Only a side belonging to the face's chosen list is returned, so both ends of a face describe
    // the same list. The result is null when the face has no list or that list has no entry at
    // this end.
    NodeList* list = side == LeftSide ? leftNodeList() : rightNodeList();
    if (!list)
        return nullptr;
    for (const NodeAnchorSideResult& entry : faceRecord(end, side))
        if (entry.side->node()->nodeList() == list)
            return entry.side;
    return nullptr;
}

// --- thickness and height ------------------------------------------------------------------------

float Wall::sideHalfThickness(int end, int side) const
{
    NodeAnchorSide* face = nodeAnchorSide(end, side);
    // The constant gives thickness() and computeOutline() a number to work with even where no list
    // runs along the face.
    return face ? face->thickness() : MissingFaceThickness;
}

float Wall::thickness() const
{
    // The mean of the widths at the two ends. Halves of 0.1 and 0.1 at the start and 0.15 and 0.15
    // at the end add up to 0.5 and give 0.25, midway between 0.2 and 0.3.
    return 0.5f * (sideHalfThickness(0, LeftSide) + sideHalfThickness(0, RightSide) + sideHalfThickness(1, LeftSide) +
                   sideHalfThickness(1, RightSide));
}

void Wall::setThickness(float thickness)
{
    // Each face takes half, so a thickness of 0.3 puts 0.15 on either side of the centre line.
    const float half = thickness * 0.5f;
    setSideThickness(0, LeftSide, half);
    setSideThickness(1, LeftSide, half);
    setSideThickness(0, RightSide, half);
    setSideThickness(1, RightSide, half);
}

void Wall::setSideThickness(int end, int side, float value)
{
    // A copy: each change re-evaluates the records on the next read.
    const FaceRecord record = faceRecord(end, side);
    // Writes to every entry of the record, not just the one from the chosen list, so the face
    // keeps its thickness if another list becomes the chosen one.
    for (const NodeAnchorSideResult& entry : record) {
        entry.side->setThickness(value);
        entry.side->node()->setFlags(Node::KeepFlag);
    }
}

void Wall::resetThickness()
{
    if (Architecture* architecture = getArchitecture())
        setThickness(architecture->getDefaultWallThickness());
}

void Wall::setHeight(float height)
{
    // Unlike setSideThickness(), this changes only the sides of the chosen lists, and ends without
    // such a side are passed over.
    for (const auto& face : {std::make_pair(0, LeftSide), std::make_pair(1, LeftSide), std::make_pair(0, RightSide),
                             std::make_pair(1, RightSide)}) {
        if (NodeAnchorSide* side = nodeAnchorSide(face.first, face.second)) {
            side->setHeight(height);
            side->node()->setFlags(Node::KeepFlag);
        }
    }
}

float Wall::maxFaceHeight() const
{
    // Takes in all four faces whether they are visible or not, and gives 0 when none exists.
    float top = 0.0f;
    for (const auto& face : {std::make_pair(0, RightSide), std::make_pair(0, LeftSide), std::make_pair(1, RightSide),
                             std::make_pair(1, LeftSide)})
        if (NodeAnchorSide* side = nodeAnchorSide(face.first, face.second))
            top = std::max(top, side->height());
    return top;
}

float Wall::heightBinding()
{
    ++g_bindingRuns;
    if (!m_visible.get())
        return 0.0f;
    // Only the faces at the start count, and both must exist. The volume is raised by
    // maxFaceHeight() instead, so it can be taller than this value and is not flattened when the
    // wall is hidden.
    NodeAnchorSide* left = nodeAnchorSide(0, LeftSide);
    NodeAnchorSide* right = nodeAnchorSide(0, RightSide);
    if (!left || !right)
        return 0.0f;
    return std::max(left->height(), right->height());
}

void Wall::onHeightChanged()
{
    // The stored value is read so that the callback does not ask for another evaluation.
    const float height = m_height.getStoredValue();
    notifyWallListeners([&](WallListener* listener) { listener->onHeightChanged(height); });
    std::vector<Object*> objects;
    attachedElements(objects);
    for (Object* object : objects)
        object->notifyAttachedWallHeightChanged(this, height);
}

bool Wall::visibleBinding()
{
    ++g_bindingRuns;
    // One visible face is enough to show the whole wall; a missing side counts as hidden.
    for (const auto& face : {std::make_pair(0, LeftSide), std::make_pair(0, RightSide), std::make_pair(1, LeftSide),
                             std::make_pair(1, RightSide)}) {
        NodeAnchorSide* side = nodeAnchorSide(face.first, face.second);
        if (side && side->visible())
            return true;
    }
    return false;
}

// --- outline -------------------------------------------------------------------------------------

math::Polygon2f Wall::virtualGeometryBinding()
{
    ++g_bindingRuns;
    math::Polygon2f out;
    computeOutline(out, 0.0f);
    return out;
}

void Wall::computeOutline(math::Polygon2f& out, float extraWidth) const
{
    const math::Segment2f s = segment();
    math::Vector2f a = s.start;
    math::Vector2f b = s.end;
    // Too short to have a direction: drawn as a 1 cm stub so it stays visible and pickable.
    if ((b - a).length() < StubLength)
        b = a + math::Vector2f(StubLength, 0.0f);
    const math::Vector2f u = (b - a).normalizedOrZero();
    // Points to the right when looking from start to end. For a wall from (0, 0) to (4, 0), u is
    // (1, 0) and n is (0, -1), so with halves of 0.1 and no extra width the ring is (0, 0), (0,
    // -0.1), (4, -0.1), (4, 0), (4, 0.1), (0, 0.1).
    const math::Vector2f n(u.y, -u.x);
    out.assign(6, math::Vector2f());
    out[0] = a;
    out[1] = a + n * (sideHalfThickness(0, RightSide) + extraWidth);
    out[2] = b + n * (sideHalfThickness(1, RightSide) + extraWidth);
    out[3] = b;
    out[4] = b - n * (sideHalfThickness(1, LeftSide) + extraWidth);
    out[5] = a - n * (sideHalfThickness(0, LeftSide) + extraWidth);
}

void Wall::faceEdge(int side, math::Vector2f& a, math::Vector2f& b) const
{
    const math::Polygon2f& outline = virtualGeometry();
    if (side == RightSide) {
        a = outline[1];
        b = outline[2];
    } else {
        // Read against the ring's order, so that a lies at the wall's start for both faces.
        a = outline[5];
        b = outline[4];
    }
}

// --- footprint -----------------------------------------------------------------------------------

PlanGeometry Wall::geometryBinding()
{
    ++g_bindingRuns;
    ++g_footprintRuns;
    PlanGeometry out;
    math::Polygon2f ring;
    computeJunctionFootprint(ring);
    const float area = ring.getSignedArea();
    // The footprint shaped by the junctions is used if it is not empty, covers more than the
    // minimum area and does not cross itself; a ring with negative area is reversed first, so
    // those accepted have positive area. In the other cases the plain outline takes its place, so
    // the result has one contour either way.
    if (!ring.empty() && std::fabs(area) > junction::kFootprintMinArea && !ringCrossesItself(ring, junction::kTolerance))
        out.addContour(area < -junction::kFootprintMinArea ? ring.reversed() : ring);
    else
        out.addContour(virtualGeometry());
    return out;
}

const math::Polygon2f* Wall::footprintRing() const
{
    const PlanGeometry& footprint = getGeometry();
    // The callers address corners by number, which has a meaning only for a ring of six. They have
    // to handle null for other footprints.
    if (footprint.contours.empty() || footprint.contours[0].size() != 6)
        return nullptr;
    return &footprint.contours[0];
}

bool Wall::hasSquareEnd() const
{
    const math::Polygon2f* p = footprintRing();
    if (!p)
        return false;
    const math::Polygon2f& r = *p;
    // Both halves of the end cap must lie in one line, and that line must stand at right angles to
    // the left face, the edge from corner 4 to corner 5.
    return junction::parallel(r[4] - r[3], r[3] - r[2]) && junction::perpendicular(r[4] - r[3], r[5] - r[4]);
}

bool Wall::hasSquareStart() const
{
    const math::Polygon2f* p = footprintRing();
    if (!p)
        return false;
    const math::Polygon2f& r = *p;
    // The same test as in hasSquareEnd(), with the cap made of the edges from corner 5 to 0 and
    // from 0 to 1.
    return junction::parallel(r[0] - r[5], r[1] - r[0]) && junction::perpendicular(r[0] - r[5], r[5] - r[4]);
}

math::Segment2f Wall::footprintEdge(int k) const
{
    const math::Polygon2f* p = footprintRing();
    return p ? junction::ringEdge(*p, k) : math::Segment2f();
}

math::Segment2f Wall::outlineEdge(int k) const
{
    math::Segment2f edge = footprintEdge(k);
    const math::Segment2f s = segment();
    // Turns the edge to run with the wall. Edge 4 goes from the end back to the start in an
    // ordinary ring and is swapped, while edge 1 stays; an edge at right angles to the wall gives
    // about 0 and may keep the ring's direction.
    if ((edge.end - edge.start).normalizedOrZero().dot((s.end - s.start).normalizedOrZero()) < 0.0f)
        std::swap(edge.start, edge.end);
    return edge;
}

void Wall::outlineSegments(std::vector<math::Vector2f>& out) const
{
    const math::Polygon2f* p = footprintRing();
    if (!isVisible() || !p)
        return;
    const math::Polygon2f& r = *p;
    // Points are added in pairs, one line for each pair. The cap's two halves are drawn only when
    // it is square, while the long faces are added in either case.
    if (hasSquareEnd())
        out.insert(out.end(), {r[3], r[4], r[2], r[3]});
    if (hasSquareStart())
        out.insert(out.end(), {r[5], r[0], r[0], r[1]});
    out.insert(out.end(), {r[4], r[5], r[1], r[2]});
}

bool Wall::edgeEndsAreSquare(int k) const
{
    // Edges 5 and 0 make up the start cap, 2 and 3 the end cap, and 1 and 4 are the long faces.
    // The default also protects edgeBand(), which uses k as an index only after this test.
    switch (k) {
    case 0:
    case 5:
        return hasSquareStart();
    case 2:
    case 3:
        return hasSquareEnd();
    case 1:
    case 4:
        return true;
    default:
        return false;
    }
}

// Adds a quad of the given width centred on edge k, with its ends slanted to meet the bands of the
// adjoining edges. Adds nothing for an edge that is not drawn or is no longer than 0.001.
void Wall::edgeBand(int k, std::vector<math::Vector2f>& out, float width) const
{
    const math::Polygon2f* p = footprintRing();
    if (!p || !edgeEndsAreSquare(k))
        return;
    const math::Polygon2f& r = *p;
    const math::Vector2f a = r[k];
    const math::Vector2f b = r[(k + 1) % 6];
    if (std::fabs((b - a).length()) <= 0.001f)
        return;
    const math::Vector2f d = (b - a).normalizedOrZero();
    const auto direction = [&](int i) { return (r[(i + 1) % 6] - r[i]).normalizedOrZero(); };
    const auto significant = [](const math::Vector2f& v) {
        return std::fabs(v.x) > 0.001f || std::fabs(v.y) > 0.001f;
    };
    // The nearest edge that is not degenerate, stepping one way round the ring.
    const auto neighbourEdge = [&](int step) {
        // Adding 6 keeps the remainder from going negative: one step back from edge 0 gives 5.
        // Reaching k again ends the loop when all other edges are degenerate.
        int i = (k + step + 6) % 6;
        while (i != k && !significant(direction(i)))
            i = (i + step + 6) % 6;
        return i;
    };
    // Finds the direction along which the band's end is cut. Next to an edge that is not drawn,
    // the cut follows that edge. Otherwise it halves the corner, and if the two edges run straight
    // on, their difference vanishes and the perpendicular is used.
    const auto mitre = [&](int i, const math::Vector2f& perpendicular) {
        const math::Vector2f di = direction(i);
        if (!edgeEndsAreSquare(i))
            return di;
        const math::Vector2f half = (di - d) * 0.5f;
        return significant(half) ? half : perpendicular;
    };
    const auto offset = [&](const math::Vector2f& m) {
        // The cross product measures how far m leads away from the edge, so the scaling below
        // makes the cut end exactly half the width from it. With d (1, 0), a next edge (0, 1) and
        // width 0.1, m is (-0.5, 0.5), c is -0.5 and the offset is (-0.05, 0.05).
        const float c = d.y * m.x - d.x * m.y;
        // A cut parallel to the edge never reaches the band's border, so the largest float is
        // returned in place of a division by zero.
        if (c == 0.0f)
            return math::Vector2f(3.4028235e38f, 3.4028235e38f);
        return m * (width / 2.0f / std::fabs(c));
    };
    const math::Vector2f o1 = offset(mitre(neighbourEdge(-1), math::Vector2f(d.y, -d.x)));
    const math::Vector2f o2 = offset(mitre(neighbourEdge(1), math::Vector2f(-d.y, d.x)));
    out.insert(out.end(), {a + o1, b - o2, b + o2, a - o1});
}

math::Segment2f Wall::axisSegment() const
{
    const math::Polygon2f* p = footprintRing();
    if (!p)
        return {};
    const math::Polygon2f& r = *p;
    const math::Segment2f s = segment();
    const math::Vector2f d = (s.end - s.start).normalizedOrZero();
    // Preset to the corners at the control points, because the results of the two intersection
    // calls are not checked.
    math::Segment2f out(r[0], r[3]);
    // The centre line is cut where it meets the line between corners 5 and 1, and at the other end
    // the line between corners 2 and 4. The axis therefore stops between the face corners, which
    // need not be at the control points.
    lineIntersection(s.start, d, r[5], (r[1] - r[5]).normalizedOrZero(), out.start, junction::kTolerance);
    lineIntersection(s.start, d, r[2], (r[4] - r[2]).normalizedOrZero(), out.end, junction::kTolerance);
    return out;
}

void Wall::buildFaces(int face, std::vector<std::vector<math::Vector3f>>& out, std::int32_t mask) const
{
    // Faces 0 to 5 are the upright sides over the ring's edges, 6 is the top and 7 the bottom.
    if (face < 0 || face > 7)
        return;
    // A plan point at a height becomes (y, h, x) in the scene's axes.
    auto at = [](const math::Vector2f& p, float h) { return math::Vector3f(p.y, h, p.x); };
    for (const Volume* volume : volumes()) {
        if ((volume->kind() & mask) != mask || volume->polygon().contours.empty())
            continue;
        const math::Polygon2f& r = volume->polygon().contours.front();
        if (r.size() != 6)
            continue;
        const float bottom = volume->bottom();
        const float top = volume->top();
        if (face < 6) {
            const math::Vector2f& a = r[face];
            const math::Vector2f& b = r[(face + 1) % 6];
            out.push_back({at(a, bottom), at(b, bottom), at(b, top), at(a, top)});
        } else if (face == 6 && (volume->kind() & 2)) {
            // The six corners are split into two quads along the line from corner 0 to corner 3,
            // which is the middle of the wall.
            out.push_back({at(r[0], top), at(r[1], top), at(r[2], top), at(r[3], top)});
            out.push_back({at(r[0], top), at(r[3], top), at(r[4], top), at(r[5], top)});
        } else if (face == 7 && (volume->kind() & 4)) {
            // The corners are listed in the opposite order to the top, so that this face looks
            // down.
            out.push_back({at(r[3], bottom), at(r[2], bottom), at(r[1], bottom), at(r[0], bottom)});
            out.push_back({at(r[5], bottom), at(r[4], bottom), at(r[3], bottom), at(r[0], bottom)});
        }
    }
}

bool Wall::segmentsEqual(const math::Segment2f& a, const math::Segment2f& b)
{
    // Direction is ignored but coordinates are compared exactly, so points that differ by rounding
    // are not equal.
    return (a.start == b.start && a.end == b.end) || (a.start == b.end && a.end == b.start);
}

bool Wall::geometryIntersects(const Structure* other) const
{
    // No other structure, or an empty geometry on either side, counts as an intersection.
    // Otherwise the first contours alone are compared, so holes play no part.
    if (!other)
        return true;
    const PlanGeometry& mine = getGeometry();
    const PlanGeometry& theirs = other->getGeometry();
    if (mine.contours.empty() || theirs.contours.empty())
        return true;
    return math::polygonsIntersect(mine.contours[0], theirs.contours[0], nullptr, math::kEpsilon);
}

std::uint64_t Wall::footprintRuns()
{
    return g_footprintRuns;
}

Structure::VolumeList Wall::volumesBinding()
{
    // The volumes of the last evaluation are owned here, so a pointer taken from volumes() is not
    // valid after the next one.
    for (Volume* volume : storedVolumes())
        delete volume;
    const PlanGeometry polygon = getGeometry();
    // With an altitude of 3 and a highest face of 2.7, the volume reaches from 3 to 5.7.
    const float bottom = m_storey ? m_storey->getAltitude() : 0.0f;
    // Bottom and top are altitudes, as for rooms.
    return VolumeList{new Volume(this, polygon, WallVolumeKind, bottom, bottom + maxFaceHeight())};
}

// --- rooms ---------------------------------------------------------------------------------------

std::vector<Room*> Wall::roomsBinding()
{
    ++g_bindingRuns;
    std::vector<Room*> out;
    std::vector<Node*> nodes;
    collectSideNodes(nodes);
    for (Node* node : nodes) {
        // A room whose list runs along both faces is met through nodes at both ends, hence the
        // search before adding.
        Room* room = node->nodeList() ? node->nodeList()->getRoom() : nullptr;
        if (room && std::find(out.begin(), out.end(), room) == out.end())
            out.push_back(room);
    }
    return out;
}

bool Wall::isFree() const
{
    std::vector<NodeList*> lists;
    collectNodeLists(lists);
    // A wall without any lists counts as free too.
    return std::none_of(lists.begin(), lists.end(), [](NodeList* list) { return list && list->getRoom(); });
}

bool Wall::roomHolds(const Room* room, const math::Vector2f& point) const
{
    // Its area less its holes and the lists nested in it.
    return room && room->containsPoint(point);
}

int Wall::getSideFacing(const Room* room) const
{
    math::Vector2f a, b;
    faceEdge(LeftSide, a, b);
    // Tests the middle of the left face. For a left edge from (0, 0.1) to (4, 0.1) that is (2,
    // 0.1), so a room containing this point is on the left. Right is the answer in all other
    // cases, including a null room.
    return roomHolds(room, (a + b) * 0.5f) ? LeftSide : RightSide;
}

int Wall::getSideAway(const Room* room) const
{
    return getSideFacing(room) == LeftSide ? RightSide : LeftSide;
}

Room* Wall::getRoomOnSide(int side) const
{
    for (Room* room : rooms())
        if (getSideFacing(room) == side)
            return room;
    return nullptr;
}

Room* Wall::getRoomBehindSide(int side) const
{
    // A room behind a side is one that lies across the wall from it, on the opposite face.
    for (Room* room : rooms())
        if (getSideAway(room) == side)
            return room;
    return nullptr;
}

bool Wall::isSideBackedByRoom(int side) const
{
    // Without rooms along the wall both sides get the same answer, which is true unless
    // getSideRoom() finds a room around it.
    if (rooms().empty())
        return getSideRoom() == nullptr;
    return getRoomBehindSide(side) != nullptr;
}

bool Wall::isAnySideBackedByRoom() const
{
    return isSideBackedByRoom(LeftSide) || isSideBackedByRoom(RightSide);
}

Room* Wall::getSideRoom() const
{
    // Only for a wall that bounds no room itself: the room comes from the parent of the first
    // list's constraint, the list it is nested in.
    if (!isFree())
        return nullptr;
    std::vector<NodeList*> lists;
    collectNodeLists(lists);
    if (lists.empty() || !lists.front())
        return nullptr;
    NodeList* parent = lists.front()->constraint().parent;
    return parent ? parent->getRoom() : nullptr;
}

bool Wall::sideHasRoom(int side) const
{
    // As in isSideBackedByRoom(), a wall without rooms gives one answer for both sides; otherwise
    // a room must face the side asked for.
    const std::vector<Room*>& own = rooms();
    if (own.empty())
        return getSideRoom() == nullptr;
    for (const Room* room : own)
        if (getSideFacing(room) == side)
            return true;
    return false;
}

Room* Wall::findSideRoom(int side) const
{
    ControlPoint* finish = controlPoint(1);
    for (const NodeAnchorSideResult& entry : faceRecord(0, side)) {
        Node* node = entry.side->node();
        NodeList* list = node->nodeList();
        if (!list)
            continue;
        Node* next = node->nextNode();
        const bool forward = next && next->controlPoint() == finish;
        // Tells from the direction and winding of the list whether its inside lies on the asked
        // side, without testing a point. A counterclockwise list running from start to end has its
        // inside on the left: for LeftSide the inner comparison is false, it differs from true,
        // and the room is returned. For RightSide both are true and the entry is passed over. An
        // area of 0.001 or less is treated as clockwise.
        const bool counterClockwise = list->unorderedPolygon().getSignedArea() > 0.001f;
        if (((side == LeftSide) != forward) != counterClockwise && list->getRoom())
            return list->getRoom();
    }
    return nullptr;
}

Room* Wall::getRoomAroundEnd(int end) const
{
    ControlPoint* point = controlPoint(end);
    // Meant for a wall standing loose inside a room, so one that already bounds a room gets null.
    // The first room of the storey that contains the end point is returned.
    if (!point || !rooms().empty() || !m_storey)
        return nullptr;
    const math::Vector2f at = point->position();
    for (Room* room : m_storey->getRooms())
        if (room->containsPoint(at))
            return room;
    return nullptr;
}

Room* Wall::findRoomThroughNodes() const
{
    for (int end = 0; end < 2; ++end) {
        std::vector<Node*> nodes;
        // Nodes at the start are searched before those at the end, and the first list with a room
        // decides.
        collectNodesFrom(end, nodes);
        for (Node* node : nodes)
            if (node->nodeList() && node->nodeList()->getRoom())
                return node->nodeList()->getRoom();
    }
    return nullptr;
}

// --- notifications -------------------------------------------------------------------------------

void Wall::onSideThicknessChanged(ControlPoint* point, int side, float thickness)
{
    // A point that is not the wall's start is taken to be its end, without a check.
    const int end = controlPoint(0) == point ? 0 : 1;
    notifyWallListeners([&](WallListener* listener) { listener->onSideThicknessChanged(end, side, thickness); });
    std::vector<Object*> objects;
    attachedElements(objects);
    for (Object* object : objects)
        object->notifyAttachedWallSideThicknessChanged(this, point, side, thickness);
}

void Wall::notifyNodeAttached()
{
    notifyWallListeners([&](WallListener* listener) { listener->onNodeAttached(this); });
}

void Wall::notifyControlPointMoved(ControlPoint* point)
{
    notifyWallListeners([&](WallListener* listener) { listener->onControlPointMoved(point); });
}

// --- save and load -------------------------------------------------------------------------------

bool Wall::saveToProto(proto::arch::Wall* message) const
{
    const ControlPointPair& pair = m_controlPoints.getStoredValue();
    // Both points are tested before anything is written, so a failed save leaves the message as it
    // was. When both are missing, the log names the start.
    if (!pair[0] || !pair[1]) {
        LOG_ERROR("Wall %u not saved: its %s control point is missing", m_id.value(), pair[0] ? "end" : "start");
        return false;
    }
    toProto(message->mutable_super());
    pair[0]->getId().save(message->mutable_start_control_point_id());
    pair[1]->getId().save(message->mutable_end_control_point_id());
    return true;
}

void Wall::loadFromProto(const proto::arch::Wall& message)
{
    fromProto(message.super());
    // Set after the base load, so the type is Wall whatever that call left in it.
    m_type = static_cast<std::int32_t>(ElementType::Wall);
    // The deprecated field wins when it is present, so messages that carry the id there still
    // load.
    const Id startId = message.has_deprecated_start_control_point_id() ? Id(message.deprecated_start_control_point_id())
                                                                       : Id(message.start_control_point_id().value());
    const Id endId = message.has_deprecated_end_control_point_id() ? Id(message.deprecated_end_control_point_id())
                                                                   : Id(message.end_control_point_id().value());
    Architecture* architecture = getArchitecture();
    // Points are looked up at once, so they must be in the architecture before the wall is loaded.
    // An id that is unknown or belongs to another kind of element leaves that end null.
    auto look = [architecture](Id id) -> ControlPoint* {
        if (!architecture || !id.isValid())
            return nullptr;
        return dynamic_cast<ControlPoint*>(architecture->findElement(id));
    };
    setControlPointsWithoutCommand(look(startId), look(endId));
    setValidWithoutCommand(true);
}

} // namespace arch
