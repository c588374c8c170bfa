/*
 * Finds the smallest closed ring of free walls through given control points and builds a room or
 * terrain on it. createRoomsFromWalls stores the seed ids and tries the nodes at those points
 * until one yields a room. Each try rebuilds a graph of control points, lists the rings through
 * the node, filters them by seeds, area and overlap, and copies the wall settings of the winner
 * into a new contour. Objects on the free walls are moved to that contour before the merge solver
 * runs and the used-up node lists are cleaned. The seeds and the nodes to clean up pass between
 * these steps as members.
 */
#include "Core/Tools/AutomaticRoomCreator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Entities/MergeSolver.h"
#include "Math/PolygonPredicates.h"
#include "Platform/PlatformSpecifications.h"
#include "Platform/Profiler.h"

namespace core {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Compared with a squared distance, so points less than about 0.001 apart count as one: a gap of
// 0.0005 gives 2.5e-7 and passes, a gap of 0.002 gives 4e-6 and does not.
constexpr float kSamePosition = 1.0000001e-6f;
// Rings below this area are skipped, which also drops those whose corners lie on one line and
// enclose nothing.
constexpr float kMinimumArea = 0.001f;

bool samePosition(const math::Vector2f& a, const math::Vector2f& b)
{
    const math::Vector2f d = a - b;
    return d.x * d.x + d.y * d.y < kSamePosition;
}

// The last wall of a's walls that b also holds.
arch::Wall* joiningWall(const arch::ControlPoint* a, const arch::ControlPoint* b)
{
    if (!a || !b)
        return nullptr;
    arch::Wall* found = nullptr;
    for (arch::Wall* wall : a->walls())
        if (wall->hasControlPoint(b))
            found = wall;
    return found;
}

// An edge stays usable until rooms lie on both sides of its wall; a wall with a room on one side
// can still bound another on its free side. Nodes without control points, or without a common
// wall, count as free too.
bool isFreeEdge(const arch::Node* a, const arch::Node* b)
{
    if (!a->controlPoint() || !b->controlPoint())
        return true;
    const arch::Wall* wall = joiningWall(a->controlPoint(), b->controlPoint());
    return !wall || !(wall->findSideRoom(arch::Wall::RightSide) && wall->findSideRoom(arch::Wall::LeftSide));
}

template <typename T> void appendOnce(std::vector<T>& v, const T& x)
{
    if (std::find(v.begin(), v.end(), x) == v.end())
        v.push_back(x);
}

struct AnchorSide {
    float thickness = 0.1f;
    float height = 2.7f;
    std::string material;
    bool visible = true;
    bool forTerrain = false;
};

// Falls back to the defaults of AnchorSide when the node is null or has no such side, so callers
// can pass a neighbour without testing it first.
AnchorSide readAnchorSide(const arch::Node* node, int anchor, int side)
{
    AnchorSide out;
    if (const arch::NodeAnchorSide* s = node ? node->anchorSide(anchor, side) : nullptr) {
        out.thickness = s->thickness();
        out.height = s->height();
        out.material = s->material();
        out.visible = s->visible();
        out.forTerrain = s->forTerrain();
    }
    return out;
}

void writeAnchorSide(arch::Node* node, int anchor, int side, const AnchorSide& value)
{
    arch::NodeAnchorSide* s = node->anchorSide(anchor, side);
    // A node without this side is left as it is, and the value is dropped.
    if (!s)
        return;
    s->setThickness(value.thickness);
    s->setHeight(value.height);
    s->setMaterial(value.material);
    s->setVisible(value.visible);
    s->setForTerrain(value.forTerrain);
}

// The predicates take counter-clockwise rings.
math::Polygon2f counterClockwise(const math::Polygon2f& ring)
{
    return ring.getSignedArea() < 0 ? ring.reversed() : ring;
}

// A ring read from its smallest vertex in the direction whose second vertex is smaller:
// two rings are the same loop (same cyclic order, either way) exactly when these are equal.
std::vector<std::size_t> canonicalLoop(const std::vector<std::size_t>& ring)
{
    const std::size_t n = ring.size();
    const std::size_t start = static_cast<std::size_t>(std::min_element(ring.begin(), ring.end()) - ring.begin());
    std::vector<std::size_t> forwards(n), backwards(n);
    for (std::size_t i = 0; i < n; ++i) {
        forwards[i] = ring[(start + i) % n];
        // Adding n keeps the unsigned index from dropping below zero. For the ring {5, 2, 7} start
        // is 1, forwards becomes {2, 7, 5} and backwards {2, 5, 7}; the smaller, {2, 5, 7}, is
        // also what {7, 2, 5} gives.
        backwards[i] = ring[(start + n - i) % n];
    }
    return std::min(forwards, backwards);
}

} // namespace

AutomaticRoomCreator::AutomaticRoomCreator(arch::Storey* storey, const Localizer* localizer)
    : m_storey(storey), m_localizer(localizer)
{
}

arch::Storey* AutomaticRoomCreator::storey() const { return m_storey; }

std::string AutomaticRoomCreator::defaultRoomName(const arch::Storey& storey, bool terrain) const
{
    const char* key = terrain ? "2D_VIEW_TERRAIN" : "2D_VIEW_ROOM";
    const std::string base = m_localizer ? m_localizer->translate(key) : "<" + std::string(key) + ">";
    std::vector<std::string> taken;
    // Names are compared across all storeys of the architecture, or within this storey alone when
    // it belongs to none. Rooms and terrains are numbered apart, since only names of the same kind
    // are collected.
    if (const arch::Architecture* architecture = storey.getArchitecture()) {
        for (const auto& entry : architecture->getStoreys())
            for (const arch::Room* room : entry.second->getRooms())
                if (room->isTerrain() == terrain)
                    taken.push_back(room->name());
    } else {
        for (const arch::Room* room : storey.getRooms())
            if (room->isTerrain() == terrain)
                taken.push_back(room->name());
    }
    // Gaps are filled first: with numbers 1 and 3 taken, the new name gets 2.
    for (int n = 1;; ++n) {
        const std::string name = base + " " + std::to_string(n);
        if (std::find(taken.begin(), taken.end(), name) == taken.end())
            return name;
    }
}

// Makes one vertex per control point and links two of them where a node and its next or previous
// node are joined by a free edge. The vertices hold raw pointers into the storey, so the graph is
// good only until nodes or control points change.
void AutomaticRoomCreator::buildGraph()
{
    arch::Storey* s = storey();
    m_vertices.clear();
    Profiler::begin("AutoRoomCreation::generateNodeGraphAndFindBestPath::generateGraph");
    for (const auto& entry : s->getControlPoints()) {
        Vertex v;
        v.point = entry.second;
        v.nodes = entry.second->nodes();
        m_vertices.push_back(v);
    }
    Profiler::end("AutoRoomCreation::generateNodeGraphAndFindBestPath::generateGraph");
    Profiler::begin("AutoRoomCreation::generateNodeGraphAndFindBestPath::generateNeighbours");
    for (std::size_t i = 0; i < m_vertices.size(); ++i)
        for (arch::Node* n : m_vertices[i].nodes)
            for (arch::Node* m : {n->nextNode(), n->previousNode()}) {
                if (!m || !isFreeEdge(n, m))
                    continue;
                // The neighbour is looked up by position, not by its control point, so a node
                // without one still links to the vertex at its place.
                const std::size_t j = vertexAt(m->position());
                // An edge whose two ends fall on the same vertex has no length to walk and would
                // link the vertex to itself.
                if (j == kNone || j == i)
                    continue;
                // Linked both ways and once only: the same wall comes up again from its other end
                // and from the nodes along its other side, and a double entry would make findRings
                // walk the same ring twice.
                appendOnce(m_vertices[i].neighbours, j);
                appendOnce(m_vertices[j].neighbours, i);
            }
    Profiler::end("AutoRoomCreation::generateNodeGraphAndFindBestPath::generateNeighbours");
}

// Returns the first vertex within the tolerance, so where control points nearly coincide they all
// resolve to the one listed first.
std::size_t AutomaticRoomCreator::vertexAt(const math::Vector2f& position) const
{
    for (std::size_t i = 0; i < m_vertices.size(); ++i)
        if (samePosition(m_vertices[i].point->position(), position))
            return i;
    return kNone;
}

// Every simple ring through the root, shortest first (iterative deepening): when the bound
// stops a large search, the rings it has seen are the short ones, where the small rooms are.
void AutomaticRoomCreator::findRings(std::size_t root, std::vector<Ring>& rings)
{
    // Marks the vertices on the current path only, which keeps a ring from crossing itself while
    // other branches can still use them.
    std::vector<bool> visited(m_vertices.size(), false);
    Ring path;
    m_ringsExamined = 0;
    const std::vector<std::size_t>& rootNeighbours = m_vertices[root].neighbours;
    // Counted over all depths together, not per pass. With the default bound of 20000 rings the
    // search ends after 200000 calls of explore, even if few of the paths close.
    std::size_t steps = 0;
    bool stopped = false;
    std::size_t depth = 0;
    bool deeper = false;
    std::function<void(std::size_t)> explore = [&](std::size_t v) {
        // Tested before the vertex is marked or added, so giving up here leaves visited and path
        // as the caller had them.
        if (m_ringsExamined >= m_ringBound || ++steps > m_ringBound * kStepsPerRing) {
            stopped = true;
            return;
        }
        visited[v] = true;
        path.push_back(v);
        // Only paths of exactly this length are recorded, as shorter rings were found in earlier
        // passes. In a square 0-1-2-3 with root 0, depth 3 records nothing and depth 4 records {0,
        // 1, 2, 3} and {0, 3, 2, 1}: a ring turns up once in each direction, and both count
        // towards the bound.
        if (path.size() == depth) {
            if (std::find(rootNeighbours.begin(), rootNeighbours.end(), v) != rootNeighbours.end()) {
                rings.push_back(path);
                ++m_ringsExamined;
            }
            deeper = deeper || !m_vertices[v].neighbours.empty();
        } else {
            for (std::size_t next : m_vertices[v].neighbours)
                if (!visited[next] && !stopped)
                    explore(next);
        }
        // Undone on the way back, so that the next branch starts from the same path.
        path.pop_back();
        visited[v] = false;
    };
    // Three corners are the least a ring can have, and a path that visits no vertex twice can't be
    // longer than the number of vertices.
    for (depth = 3; depth <= m_vertices.size() && !stopped; ++depth) {
        deeper = false;
        explore(root);
        // No path reached this length: none reaches a longer one.
        if (!deeper)
            break;
    }
}

// Turns a ring of vertices into the wall nodes along it, beginning at the vertex that holds start.
// It returns false only if no vertex of the ring holds start; walls that can't be resolved are
// left out of the path, so the caller still has to check what came back.
bool AutomaticRoomCreator::buildNodePath(arch::Node* start, const Ring& ring, std::vector<arch::Node*>& out) const
{
    const std::size_t k = ring.size();
    std::size_t first = kNone;
    for (std::size_t i = 0; i < k && first == kNone; ++i) {
        const std::vector<arch::Node*>& nodes = m_vertices[ring[i]].nodes;
        if (std::find(nodes.begin(), nodes.end(), start) != nodes.end())
            first = i;
    }
    if (first == kNone)
        return false;
    // The walk turns backwards when the vertex before start holds a neighbour of start in its node
    // list. The first wall walked is then one that start itself belongs to, which lets the path
    // begin with start, as createRoomIfPossible demands.
    bool backwards = false;
    for (arch::Node* n : m_vertices[ring[(first + k - 1) % k]].nodes)
        backwards = backwards || n == start->nextNode() || n == start->previousNode();
    for (std::size_t step = 0; step < k; ++step) {
        // With four vertices and first at 1, walking backwards visits 1, 0, 3, 2; adding k before
        // subtracting keeps the unsigned index in range.
        const std::size_t at = backwards ? (first + k - step) % k : (first + step) % k;
        const std::size_t to = backwards ? (at + k - 1) % k : (at + 1) % k;
        const Vertex& here = m_vertices[ring[at]];
        const Vertex& there = m_vertices[ring[to]];
        if (here.nodes.empty() || there.nodes.empty())
            continue;
        const arch::Wall* wall = joiningWall(here.nodes.front()->controlPoint(), there.nodes.front()->controlPoint());
        if (!wall)
            continue;
        // The new contour goes on the side that has no room yet. When both sides are free, the
        // right one is taken.
        const int side = wall->findSideRoom(arch::Wall::RightSide) ? arch::Wall::LeftSide : arch::Wall::RightSide;
        const arch::NodeAnchorSide* a = wall->nodeAnchorSide(0, side);
        const arch::NodeAnchorSide* b = wall->nodeAnchorSide(1, side);
        if (!a || !b)
            continue;
        arch::Node* na = a->node();
        arch::Node* nb = b->node();
        // The wall's own direction may be opposite to the walk, so the two nodes are swapped to
        // put the one at this vertex first.
        if (std::find(here.nodes.begin(), here.nodes.end(), na) == here.nodes.end())
            std::swap(na, nb);
        // Walls that share a node at a corner add it once; walls with separate nodes there add
        // both. The closing node is not compared with the first, so a triangle of shared nodes
        // gives A, B, C, A, which createRoomIfPossible folds by position.
        if (out.empty() || out.back() != na)
            out.push_back(na);
        out.push_back(nb);
    }
    return true;
}

// Rooms without a contour are passed over. The ring may run either way round, since findRings
// follows both directions, so both outlines are turned counter-clockwise before the test.
bool AutomaticRoomCreator::overlapsExistingRoom(const std::vector<math::Vector2f>& polygon) const
{
    for (const arch::Room* room : storey()->getRooms()) {
        if (!room->contour())
            continue;
        std::vector<arch::Node*> nodes;
        room->contour()->getNodes(nodes);
        math::Polygon2f contour;
        for (const arch::Node* n : nodes)
            contour.push_back(n->position());
        if (math::polygonsOverlap(counterClockwise(contour), counterClockwise(math::Polygon2f(polygon))))
            return true;
    }
    return false;
}

bool AutomaticRoomCreator::generateNodeGraphAndFindBestPath(arch::Node* node, std::vector<arch::Node*>& outPath)
{
    outPath.clear();
    arch::Storey* s = storey();
    if (!s || !node)
        return false;
    // Built anew for each search, because an earlier attempt may have destroyed nodes the old
    // graph points to.
    buildGraph();
    const std::size_t root = vertexAt(node->position());
    if (root == kNone)
        return false;
    std::vector<Ring> rings;
    Profiler::begin("AutoRoomCreation::generateNodeGraphAndFindBestPath::parseHierarchy");
    findRings(root, rings);
    Profiler::end("AutoRoomCreation::generateNodeGraphAndFindBestPath::parseHierarchy");

    Profiler::begin("AutoRoomCreation::generateNodeGraphAndFindBestPath::buildPath");
    std::vector<Ring> unique;
    std::set<Ring> seen;
    // Each loop was found in both directions; one is kept, so that the overlap test and the node
    // path are worked out once per loop.
    for (const Ring& ring : rings)
        if (seen.insert(canonicalLoop(ring)).second)
            unique.push_back(ring);

    std::vector<arch::ControlPoint*> seeds;
    // Ids whose control point no longer exists are passed over, which also lowers the count the
    // filter below goes by.
    for (const arch::Id& id : m_seedControlPoints)
        if (arch::ControlPoint* point = s->getControlPoint(id))
            seeds.push_back(point);
    float bestArea = 1e10f;
    for (const Ring& ring : unique) {
        math::Polygon2f polygon;
        for (std::size_t v : ring)
            polygon.push_back(m_vertices[v].point->position());
        std::size_t seedCount = 0;
        for (const arch::ControlPoint* seed : seeds)
            if (std::any_of(ring.begin(), ring.end(),
                            [&](std::size_t v) { return samePosition(m_vertices[v].point->position(), seed->position()); }))
                ++seedCount;
        // A ring must pass through a seed, and through at least two when two or more exist: with
        // three seeds, a ring touching one is skipped. Without seeds no ring qualifies, so the
        // search depends on createRoomsFromWalls having filled m_seedControlPoints.
        if (seedCount == 0 || (seedCount == 1 && seeds.size() >= 2))
            continue;
        // The area first: it is cheap, and a ring that could not win needs no overlay.
        const float area = std::fabs(polygon.getSignedArea());
        // Only a strictly smaller area wins, so of two equal rings the one found first stays,
        // which is the one with fewer or as many corners.
        if (area < kMinimumArea || area >= bestArea || overlapsExistingRoom(polygon))
            continue;
        std::vector<arch::Node*> nodes;
        // The path takes the nodes on the free side of each wall, and the given node may lie on
        // the other side. Such a ring is passed over for this node and can still be found from
        // another one.
        if (!buildNodePath(node, ring, nodes) || std::find(nodes.begin(), nodes.end(), node) == nodes.end())
            continue;
        bestArea = area;
        outPath = nodes;
    }

    // Marks the nodes of roomless lists whose edge to the next node has both ends on the chosen
    // ring. The new contour takes over these edges, so their objects are moved and their lists
    // cleaned later. Ids are stored, since nodes may be gone by then.
    for (const arch::Node* p : outPath) {
        const std::size_t v = vertexAt(p->position());
        if (v == kNone)
            continue;
        for (arch::Node* n : m_vertices[v].point->nodes()) {
            arch::Node* next = n->nextNode();
            if (!next || !n->nodeList() || n->nodeList()->getRoom())
                continue;
            if (std::any_of(outPath.begin(), outPath.end(),
                            [&](const arch::Node* q) { return samePosition(q->position(), next->position()); }))
                appendOnce(m_nodesToCleanUp, n->getId());
        }
    }
    Profiler::end("AutoRoomCreation::generateNodeGraphAndFindBestPath::buildPath");
    return !outPath.empty();
}

// Moves the objects on the edge that starts at freeNode to the contour edge between the same two
// positions. The contour must already hold its corners, because they are looked up by position.
void AutomaticRoomCreator::rehangObjects(arch::Node* freeNode, arch::NodeList* contour)
{
    arch::NodeList* list = freeNode->nodeList();
    if (!list)
        return;
    // A copy, so that changing constraints below can't disturb the loop.
    const std::vector<arch::Object*> objects = list->getObjects();
    for (arch::Object* object : objects) {
        arch::ObjectConstraint constraint = object->getConstraint();
        // Objects on other edges of the list are handled when the node that starts their edge
        // comes up, if it was marked.
        if (constraint.previousNode != freeNode)
            continue;
        arch::Node* a = contour->findNodeNear(freeNode->position(), 0.001f);
        arch::Node* b = freeNode->nextNode() ? contour->findNodeNear(freeNode->nextNode()->position(), 0.001f) : nullptr;
        if (!a || !b) {
            // Without both ends on the contour there is no edge to hang on, so the object is left
            // with an empty constraint.
            object->setConstraint(arch::ObjectConstraint());
            continue;
        }
        constraint.nodeList = contour;
        if (a->nextNode() == b) {
            constraint.previousNode = a;
        } else {
            // The contour runs the other way along this wall.
            constraint.previousNode = b;
            // Seen from the opposite direction the sides trade places and the offset from the
            // centre changes sign: side 0 with x = 0.4 becomes side 1 with x = -0.4, the same spot
            // on the wall.
            constraint.nodeAnchorSide ^= 1u;
            constraint.positionFromCentre.x = -constraint.positionFromCentre.x;
        }
        object->setConstraint(constraint);
    }
}

arch::Room* AutomaticRoomCreator::createRoomIfPossible(arch::Node* node, std::vector<arch::ControlPoint*>& outControlPoints,
                                                       const std::string& floorMaterial,
                                                       const std::string& ceilingMaterial, bool terrain,
                                                       bool ceilingVisible)
{
    Profiler::begin("AutoRoomCreation::createRoomIfPossible");
    std::vector<arch::Node*> ring;
    arch::Storey* s = storey();
    const bool found = generateNodeGraphAndFindBestPath(node, ring);
    Profiler::end("AutoRoomCreation::createRoomIfPossible");
    // The path has to begin at the node asked for; otherwise this attempt is given up and the
    // caller goes on to its next candidate.
    if (!found || ring.front() != node)
        return nullptr;

    Profiler::begin("AutoRoomCreation::createRoom");
    std::vector<arch::Node*> corners;
    for (arch::Node* n : ring) {
        // Filled for each node of the ring, so a point can appear more than once. The list also
        // stays filled when a later step returns null, so it counts only together with a room.
        if (n->controlPoint())
            outControlPoints.push_back(n->controlPoint());
        // Nodes at the same position become a single corner, which also folds the closing node
        // into the first.
        if (std::none_of(corners.begin(), corners.end(),
                         [&](const arch::Node* c) { return samePosition(c->position(), n->position()); }))
            corners.push_back(n);
    }
    arch::NodeList* contour = s->createNodeList();
    if (!contour) {
        Profiler::end("AutoRoomCreation::createRoom");
        return nullptr;
    }
    float maxHeight = 0.0f;
    const std::size_t k = corners.size();
    for (std::size_t i = 0; i < k; ++i) {
        const math::Vector2f at = corners[i]->position();
        const math::Vector2f previous = corners[(i + k - 1) % k]->position();
        const math::Vector2f next = corners[(i + 1) % k]->position();
        std::vector<arch::Node*> here;
        for (arch::Node* n : ring)
            if (samePosition(n->position(), at))
                appendOnce(here, n);
        // One node means a list that runs through the corner, two mean the ends of two lists. With
        // three or more there is no clear pair of walls to copy from, so the unfinished contour is
        // destroyed together with its nodes.
        if (here.size() >= 3) {
            s->destroyNodeListRecursive(contour);
            Profiler::end("AutoRoomCreation::createRoom");
            return nullptr;
        }
        // Indexed by anchor, then side. Anchor 0 belongs to the wall towards the previous corner,
        // anchor 1 to the wall towards the next. Entries that find no matching wall below keep the
        // defaults.
        AnchorSide sides[2][2];
        auto at2 = [](const arch::Node* n, const math::Vector2f& p) { return n && samePosition(n->position(), p); };
        if (here.size() == 1) {
            const arch::Node* n = here.front();
            if (at2(n->nextNode(), next) || at2(n->previousNode(), previous)) {
                sides[0][0] = readAnchorSide(n, 0, 0);
                sides[0][1] = readAnchorSide(n, 0, 1);
                sides[1][0] = readAnchorSide(n, 1, 0);
                sides[1][1] = readAnchorSide(n, 1, 1);
            } else if (at2(n->previousNode(), next) || at2(n->nextNode(), previous)) {
                // The free list runs against the contour here, so anchor and side both flip:
                // anchor 0 side 0 of the new corner is read from anchor 1 side 1.
                sides[0][0] = readAnchorSide(n, 1, 1);
                sides[0][1] = readAnchorSide(n, 1, 0);
                sides[1][0] = readAnchorSide(n, 0, 1);
                sides[1][1] = readAnchorSide(n, 0, 0);
            }
        } else {
            // Each of the two nodes supplies the wall it leads to. The values are read from the
            // node at the far end, at the anchor that faces back to this corner: 0 when reached by
            // nextNode, 1 by previousNode. The sides are swapped when the list runs against the
            // contour.
            for (const arch::Node* m : here) {
                if (at2(m->nextNode(), previous)) {
                    sides[0][0] = readAnchorSide(m->nextNode(), 0, 1);
                    sides[0][1] = readAnchorSide(m->nextNode(), 0, 0);
                }
                if (at2(m->nextNode(), next)) {
                    sides[1][0] = readAnchorSide(m->nextNode(), 0, 0);
                    sides[1][1] = readAnchorSide(m->nextNode(), 0, 1);
                }
                if (at2(m->previousNode(), previous)) {
                    sides[0][0] = readAnchorSide(m->previousNode(), 1, 0);
                    sides[0][1] = readAnchorSide(m->previousNode(), 1, 1);
                }
                if (at2(m->previousNode(), next)) {
                    sides[1][0] = readAnchorSide(m->previousNode(), 1, 1);
                    sides[1][1] = readAnchorSide(m->previousNode(), 1, 0);
                }
            }
        }
        arch::ShallowNode snapshot;
        snapshot.position = at;
        arch::Node* corner = s->createNode(snapshot);
        if (!corner)
            continue;
        for (int anchor = 0; anchor < 2; ++anchor)
            for (int side = 0; side < 2; ++side)
                writeAnchorSide(corner, anchor, side, sides[anchor][side]);
        // A corner the user closed stays when the merge solver looks for straight joints.
        corner->setFlags(1);
        contour->appendNode(corner);
        // The room becomes as high as the tallest wall around it, measured on side 0 of both
        // anchors: corners of 2.5 and 2.7 give 2.7.
        maxHeight = std::max({maxHeight, sides[0][0].height, sides[1][0].height});
    }
    contour->close();

    // Done while the free lists still exist, since an object is found through the list of its old
    // node; marked nodes that are already gone are skipped.
    for (const arch::Id& id : m_nodesToCleanUp)
        if (arch::Node* freeNode = s->getNode(id))
            rehangObjects(freeNode, contour);

    arch::ShallowRoom snapshot;
    snapshot.contourId = contour->getId();
    snapshot.name = defaultRoomName(*s, terrain);
    arch::Room* room = s->createRoom(snapshot);
    if (room) {
        // A terrain is not given the wall height.
        if (!terrain)
            room->setHeight(maxHeight);
        room->setTerrain(terrain, true);
        room->setCeilingVisible(ceilingVisible, true);
        room->setFloorMaterial(floorMaterial, true);
        room->setCeilingMaterial(ceilingMaterial, true);
        if (platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance())
            platform->analyticsLogEvent(terrain ? "Create new terrain from free walls" : "Create new room from free walls",
                                        false);
    }
    Profiler::end("AutoRoomCreation::createRoom");
    return room;
}

arch::Room* AutomaticRoomCreator::createRoomsFromWalls(std::vector<arch::Id>& controlPointIds,
                                                       const std::string& floorMaterial,
                                                       const std::string& ceilingMaterial, bool terrain,
                                                       bool ceilingVisible)
{
    // Cleared once per call and not per attempt, so the marks of the search that succeeds are
    // still there for the clean-up at the end.
    m_nodesToCleanUp.clear();
    arch::Storey* s = storey();
    if (controlPointIds.empty() || !s)
        return nullptr;
    // Kept apart from controlPointIds, which grows by the contour's points further down, while the
    // ring filter must go by the points the caller touched.
    m_seedControlPoints = controlPointIds;
    std::vector<arch::Node*> candidates;
    // A control point can hold several nodes, for different walls or sides, and each is a possible
    // start because the ring is traced from one node.
    for (const arch::Id& id : m_seedControlPoints)
        if (arch::ControlPoint* point = s->getControlPoint(id))
            for (arch::Node* n : point->nodes())
                appendOnce(candidates, n);
    arch::Room* created = nullptr;
    // Ids, not pointers: a failed attempt may destroy nodes.
    std::vector<arch::Id> candidateIds;
    for (arch::Node* n : candidates)
        candidateIds.push_back(n->getId());
    for (const arch::Id& id : candidateIds) {
        arch::Node* n = s->getNode(id);
        if (!n)
            continue;
        // Fresh for each attempt, as a failed one may leave points behind.
        std::vector<arch::ControlPoint*> points;
        created = createRoomIfPossible(n, points, floorMaterial, ceilingMaterial, terrain, ceilingVisible);
        if (created) {
            // Added before the merge, so that the solver below is given the corners of the new
            // room along with the caller's points.
            for (arch::ControlPoint* p : points)
                controlPointIds.push_back(p->getId());
            break;
        }
    }
    m_seedControlPoints.clear();
    // Runs whether or not a room was created. The seeds are no longer needed by then and have been
    // cleared.
    MergeSolver::solveOnce(false, controlPointIds, {}, true, s);

    if (created && s->getRoom(created->getId()) == created) {
        for (arch::Object* object : s->getObjects()) {
            // Objects already tied to a node list, such as those rehangObjects has just moved,
            // keep their constraint; only loose ones are updated.
            if (object->getConstraint().nodeList)
                continue;
            const math::AABB3f box = object->getAABB();
            // The middle of the box in plan decides: x from 1 to 3 and y from 2 to 4 gives (2, 3).
            // An object that merely reaches into the room with its edge is left alone.
            const math::Vector2f at((box.minimum.x + box.maximum.x) / 2, (box.minimum.y + box.maximum.y) / 2);
            if (math::MultiPolygonf::hitTest(created->getIndoorGeometry(), at, 1.1920929e-7f))
                object->updateConstraint(false, false);
        }
    }
    std::vector<arch::Node*> cleanUp;
    // Looked up again by id, because the merge may have removed some of the marked nodes.
    for (const arch::Id& id : m_nodesToCleanUp)
        if (arch::Node* n = s->getNode(id))
            cleanUp.push_back(n);
    if (!cleanUp.empty())
        s->cleanUpNodeLists(cleanUp);
    return created && s->getRoom(created->getId()) == created ? created : nullptr;
}

} // namespace core
