/*
 * Answers box, point, segment and radius queries from R-trees that are brought up to date only
 * when a query runs. Marking an element dirty just stores its pointer; the query then has
 * refreshAll call the refresh function for each stored pointer, and the element answers through
 * update, which ends in IndexTree::put. Beside each tree a map keeps the geometry every key was
 * filed under. Results are sorted by identifier before they reach the caller.
 */
#include "Architecture/SpatialIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "Architecture/ControlPoint.h"
#include "Architecture/Element.h"

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace arch {

namespace {

using BPoint = bg::model::point<float, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;

BBox toBox(const math::AABB2f& box)
{
    return BBox(BPoint(box.minimum.x, box.minimum.y), BPoint(box.maximum.x, box.maximum.y));
}

bool isFinite(const math::Vector2f& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Boxes with a NaN or infinite bound never enter a tree: they would break its ordering.
bool isIndexable(const math::AABB3f& box)
{
    // The z bounds may be infinite: only the x-y extent goes into the tree.
    return box.isValid() && std::isfinite(box.minimum.x) && std::isfinite(box.minimum.y) &&
           std::isfinite(box.maximum.x) && std::isfinite(box.maximum.y);
}

// Query results in identifier order: the tree's own order follows insertion and packing.
template <typename Key>
void appendInOrder(std::vector<Key*>& found, std::vector<Key*>& out)
{
    // Only the new finds are sorted; what the caller's vector already holds keeps its place in
    // front.
    std::sort(found.begin(), found.end(), ElementOrder());
    out.insert(out.end(), found.begin(), found.end());
}

} // namespace

template <>
bool ElementOrder::operator()(const ControlPoint* a, const ControlPoint* b) const
{
    return (*this)(static_cast<const Element*>(a), static_cast<const Element*>(b));
}

bool ElementOrder::operator()(const Element* a, const Element* b) const
{
    const std::uint32_t ia = a->getId().value(), ib = b->getId().value();
    if (ia != ib)
        return ia < ib;
    // std::less gives a total order even for unrelated pointers, which the built-in comparison
    // does not promise.
    return std::less<const Element*>()(a, b);
}

math::AABB2f boundsOf(const std::vector<math::Vector2f>& points)
{
    math::AABB2f box;
    for (const math::Vector2f& p : points)
        box.extend(p);
    return box;
}

// ---------------------------------------------------------------------------------------------

// When many entries move at once, the tree is packed anew from the entries instead of
// taking one removal and one insertion per entry.
constexpr std::size_t RebuildShare = 4;

// The tree and the map must describe the same entries whenever no batch is running, because the
// tree can remove a value only when given the very geometry it was inserted with.
template <typename Key, typename Geometry>
struct IndexTree {
    using Value = std::pair<Geometry, Key*>;
    // A tree node holds at most 16 values and is split by the quadratic algorithm.
    bgi::rtree<Value, bgi::quadratic<16>> tree;
    std::unordered_map<const Key*, Geometry> entries;
    // While set, put changes the map alone and the tree is out of date until refreshAll has
    // rebuilt it.
    bool batching = false;

    // Inserts, moves or, for a null geometry, removes the entry of a key. Removing an unknown key
    // does nothing, so remove may be called twice for one element, as Storey does around a
    // deletion.
    void put(Key* key, const Geometry* geometry)
    {
        auto it = entries.find(key);
        if (it != entries.end()) {
            // The old value has to leave the tree before the map's geometry is overwritten below;
            // afterwards it could no longer be found.
            if (!batching)
                tree.remove(Value(it->second, key));
            if (!geometry) {
                entries.erase(it);
                return;
            }
            it->second = *geometry;
        } else if (geometry) {
            entries.emplace(key, *geometry);
        } else {
            return;
        }
        if (!batching)
            tree.insert(Value(*geometry, key));
    }

    template <typename Refresh>
    void refreshAll(std::unordered_set<Key*>& dirty, Refresh refresh)
    {
        utilities::ScopedCaptureOff off;
        // Repeats because a refresh may mark further entries dirty. The set is emptied before the
        // refreshes, so such marks wait for the next round instead of being lost.
        while (!dirty.empty()) {
            // Refreshed in identifier order; the set itself is keyed by address only, so an
            // entry can be dropped after its element is gone.
            std::vector<Key*> pending(dirty.begin(), dirty.end());
            dirty.clear();
            std::sort(pending.begin(), pending.end(), ElementOrder());
            // With 400 entries the quarter is 100, so 101 dirty ones cause a rebuild and 100 do
            // not; with 40 entries the second test still asks for at least 65.
            batching = pending.size() > entries.size() / RebuildShare && pending.size() > 64;
            for (Key* key : pending)
                refresh(key);
            if (batching) {
                std::vector<Value> values;
                values.reserve(entries.size());
                for (const auto& entry : entries)
                    values.emplace_back(entry.second, const_cast<Key*>(entry.first));
                // The map's order depends on addresses; sorting gives the packing the same input
                // for the same content.
                std::sort(values.begin(), values.end(),
                          [](const Value& a, const Value& b) { return ElementOrder()(a.second, b.second); });
                tree = bgi::rtree<Value, bgi::quadratic<16>>(values.begin(), values.end());
                batching = false;
            }
        }
    }
};

struct ElementBoxIndex::Tree : IndexTree<Element, BBox> {};

ElementBoxIndex::ElementBoxIndex(Refresh refresh) : m_tree(new Tree), m_refresh(refresh) {}

// Defined here because the unique_ptr can delete a Tree only where that type is complete.
ElementBoxIndex::~ElementBoxIndex() = default;

void ElementBoxIndex::refreshBox(Element* element)
{
    element->getAABB();
}

void ElementBoxIndex::markDirty(Element* element)
{
    ++m_version.getMutable();
    m_version.notify();
    m_dirty.insert(element);
}

void ElementBoxIndex::update(Element* element, const math::AABB3f& box)
{
    // An element whose box turns invalid loses its old entry as well, and returns with the next
    // valid box.
    if (!isIndexable(box)) {
        m_tree->put(element, nullptr);
        return;
    }
    const BBox b = toBox(math::AABB2f({box.minimum.x, box.minimum.y}, {box.maximum.x, box.maximum.y}));
    m_tree->put(element, &b);
}

void ElementBoxIndex::remove(Element* element)
{
    // A mark left behind would make the next refreshAll call the refresh function on a deleted
    // element.
    m_dirty.erase(element);
    m_tree->put(element, nullptr);
}

void ElementBoxIndex::prepare()
{
    // Read outside the capture-off scope of refreshAll, so that the calling binding depends on the
    // version; the value is not needed.
    m_version.get();
    // The refreshes are the index's own business, not the caller's dependencies.
    m_tree->refreshAll(m_dirty, m_refresh);
}

void ElementBoxIndex::queryBox(const math::AABB2f& box, std::vector<Element*>& out)
{
    // Runs before the box is tested, so even an invalid query registers the dependency and works
    // off the dirty set.
    prepare();
    if (!box.isValid())
        return;
    std::vector<Element*> found;
    for (auto it = m_tree->tree.qbegin(bgi::intersects(toBox(box))); it != m_tree->tree.qend(); ++it)
        found.push_back(it->second);
    appendInOrder(found, out);
}

void ElementBoxIndex::queryPoint(const math::Vector2f& point, std::vector<Element*>& out)
{
    prepare();
    if (!isFinite(point))
        return;
    std::vector<Element*> found;
    for (auto it = m_tree->tree.qbegin(bgi::intersects(BPoint(point.x, point.y))); it != m_tree->tree.qend(); ++it)
        found.push_back(it->second);
    appendInOrder(found, out);
}

void ElementBoxIndex::queryAroundPolygon(const std::vector<math::Vector2f>& points, std::vector<Element*>& out)
{
    queryBox(boundsOf(points), out);
}

void ElementBoxIndex::querySegment(const math::Vector2f& start, const math::Vector2f& end, std::vector<Element*>& out)
{
    prepare();
    if (!isFinite(start) || !isFinite(end))
        return;
    const bg::model::segment<BPoint> probe(BPoint(start.x, start.y), BPoint(end.x, end.y));
    std::vector<Element*> found;
    for (auto it = m_tree->tree.qbegin(bgi::intersects(probe)); it != m_tree->tree.qend(); ++it)
        found.push_back(it->second);
    appendInOrder(found, out);
}

bool ElementBoxIndex::isDirty(const Element* element) const
{
    return m_dirty.count(const_cast<Element*>(element)) != 0;
}

bool ElementBoxIndex::isIndexed(const Element* element) const
{
    return m_tree->entries.count(element) != 0;
}

std::size_t ElementBoxIndex::size() const
{
    // New elements that are still only dirty are not counted until a query has filed them.
    return m_tree->tree.size();
}

// ---------------------------------------------------------------------------------------------

struct ControlPointIndex::Tree : IndexTree<ControlPoint, BPoint> {};

ControlPointIndex::ControlPointIndex() : m_tree(new Tree) {}

ControlPointIndex::~ControlPointIndex() = default;

void ControlPointIndex::update(ControlPoint* point, const math::Vector2f& position)
{
    if (!isFinite(position)) {
        m_tree->put(point, nullptr);
        return;
    }
    const BPoint p(position.x, position.y);
    m_tree->put(point, &p);
}

void ControlPointIndex::markDirty(ControlPoint* point)
{
    m_dirty.insert(point);
}

bool ControlPointIndex::isDirty(const ControlPoint* point) const
{
    return m_dirty.count(const_cast<ControlPoint*>(point)) != 0;
}

void ControlPointIndex::remove(ControlPoint* point)
{
    m_dirty.erase(point);
    m_tree->put(point, nullptr);
}

void ControlPointIndex::flush()
{
    m_tree->refreshAll(m_dirty, [](ControlPoint* point) { point->position(); });
}

void ControlPointIndex::queryNear(const math::Vector2f& center, float radius, std::vector<ControlPoint*>& out)
{
    flush();
    // Written as a negation so that a NaN radius is turned away too.
    if (!isFinite(center) || !(radius > 0.0f))
        return;
    const float r2 = radius * radius;
    // A slightly larger square, so that rounding never cuts off a point the exact test keeps.
    const float half = radius * 1.001f + 1e-6f;
    const BBox square(BPoint(center.x - half, center.y - half), BPoint(center.x + half, center.y + half));
    std::vector<ControlPoint*> found;
    for (auto it = m_tree->tree.qbegin(bgi::intersects(square)); it != m_tree->tree.qend(); ++it) {
        const float dx = bg::get<0>(it->first) - center.x;
        const float dy = bg::get<1>(it->first) - center.y;
        // The square also catches its corners: for radius 2 around the origin, (1.9, 1.9) lies
        // inside it but has a squared distance of 7.22 against 4 and is dropped.
        if (dx * dx + dy * dy < r2)
            found.push_back(it->second);
    }
    appendInOrder(found, out);
}

void ControlPointIndex::queryInBox(const math::AABB2f& box, std::vector<ControlPoint*>& out)
{
    flush();
    if (!box.isValid())
        return;
    std::vector<ControlPoint*> found;
    for (auto it = m_tree->tree.qbegin(bgi::intersects(toBox(box))); it != m_tree->tree.qend(); ++it)
        found.push_back(it->second);
    appendInOrder(found, out);
}

void ControlPointIndex::queryAroundPolygon(const std::vector<math::Vector2f>& points,
                                           std::vector<ControlPoint*>& out)
{
    queryInBox(boundsOf(points), out);
}

bool ControlPointIndex::isIndexed(const ControlPoint* point) const
{
    return m_tree->entries.count(point) != 0;
}

std::size_t ControlPointIndex::size() const
{
    return m_tree->tree.size();
}

} // namespace arch
