#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

#include "Math/AABB2.h"
#include "Math/AABB3.h"
#include "Math/Vector2.h"
#include "Utilities/Property.h"

namespace arch {

class Element;
class ControlPoint;

// The x-y boxes of one kind of element in an R-tree, kept lazily: an element whose box may
// have changed only joins the dirty set, and the set is worked off at the start of the next
// query. The version counter rises whenever an element turns dirty; every query reads it, so a
// binding that ran a query re-evaluates when the index content may have changed.
// Orders elements by identifier (the address only breaks ties of invalid ones), so that
// refreshes and query results never follow where the allocator put an element.
struct ElementOrder {
    bool operator()(const Element* a, const Element* b) const;
    // For the kinds (defined where the kind is complete).
    template <typename Kind>
    bool operator()(const Kind* a, const Kind* b) const;
};

class ElementBoxIndex {
public:
    // Brings an element's indexed geometry up to date (its change slot calls `update`).
    using Refresh = void (*)(Element*);

    explicit ElementBoxIndex(Refresh refresh);
    ~ElementBoxIndex();
    ElementBoxIndex(const ElementBoxIndex&) = delete;
    ElementBoxIndex& operator=(const ElementBoxIndex&) = delete;

    // Version + 1 (dependents marked), then the element joins the dirty set. Reads nothing.
    void markDirty(Element* element);
    // Moves the element's entry to the box's x-y extent; an invalid box leaves it out.
    void update(Element* element, const math::AABB3f& box);
    // Drops the entry and the dirty mark; the pointer is used as a key only.
    void remove(Element* element);

    // Entries intersecting the box (boundary included).
    void queryBox(const math::AABB2f& box, std::vector<Element*>& out);
    // Entries whose box contains the point (boundary included).
    void queryPoint(const math::Vector2f& point, std::vector<Element*>& out);
    // Entries intersecting the bounding box of the points (none for no points).
    void queryAroundPolygon(const std::vector<math::Vector2f>& points, std::vector<Element*>& out);
    // Entries whose box meets the segment (boundary included).
    void querySegment(const math::Vector2f& start, const math::Vector2f& end, std::vector<Element*>& out);

    unsigned version() const { return m_version.get(); }
    bool isDirty(const Element* element) const;
    bool isIndexed(const Element* element) const;
    std::size_t size() const;

    void emptySlot() {}

    // Reads the element's box (`aabb`).
    static void refreshBox(Element* element);

private:
    void prepare();

    struct Tree;
    std::unique_ptr<Tree> m_tree;
    std::unordered_set<Element*> m_dirty;
    Refresh m_refresh;
    utilities::BasicProperty<unsigned, ElementBoxIndex, &ElementBoxIndex::emptySlot> m_version{this, 0u};
};

// Control-point positions in an R-tree. Queries work off the stale positions first and read no
// counter: a binding that uses them does not depend on control points moving.
class ControlPointIndex {
public:
    ControlPointIndex();
    ~ControlPointIndex();
    ControlPointIndex(const ControlPointIndex&) = delete;
    ControlPointIndex& operator=(const ControlPointIndex&) = delete;

    void markDirty(ControlPoint* point);
    // Moves (or inserts) the entry; a position that is not finite leaves it out.
    void update(ControlPoint* point, const math::Vector2f& position);
    void remove(ControlPoint* point);

    // Strictly closer than the radius.
    void queryNear(const math::Vector2f& center, float radius, std::vector<ControlPoint*>& out);
    void queryInBox(const math::AABB2f& box, std::vector<ControlPoint*>& out);
    void queryAroundPolygon(const std::vector<math::Vector2f>& points, std::vector<ControlPoint*>& out);

    bool isDirty(const ControlPoint* point) const;
    bool isIndexed(const ControlPoint* point) const;
    std::size_t size() const;

private:
    void flush();

    struct Tree;
    std::unique_ptr<Tree> m_tree;
    std::unordered_set<ControlPoint*> m_dirty;
};

// The bounding box of a point list; the empty box for none.
math::AABB2f boundsOf(const std::vector<math::Vector2f>& points);

} // namespace arch
