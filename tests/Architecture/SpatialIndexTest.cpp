/*
 * Checks the storey's spatial indexes against plain linear scans over thousands of random queries,
 * with elements moved in between. Control points move through their nodes, while the box index is
 * fed by a small test element that marks itself dirty and is filed when a query needs it. A
 * counting property wraps some queries to show whether they leave a dependency behind: control
 * point queries do not, box queries do. The generators have fixed seeds, so a failing query number
 * can be reached again by running the same build.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Element.h"
#include "Architecture/Node.h"
#include "Architecture/SpatialIndex.h"
#include "Architecture/Storey.h"
#include "support/HouseFixture.h"

using namespace arch;

namespace {

// An element with a settable box that files itself in an index the way node lists and
// objects do: its dirty slot marks it, its change slot moves its entry.
class Boxed : public Element {
public:
    // The constructor does not enter the element in the index; a test sets a box and calls
    // markDirty. The index must outlive the element, because the destructor calls into it.
    Boxed(Storey* storey, Id id, ElementBoxIndex* index) : Element(storey, id), m_index(index) {}
    ~Boxed() override
    {
        // The box property still marks the element while it is torn down.
        m_dying = true;
        // Done after the flag is set: the members are destroyed once this body ends, and a mark
        // from the box property would otherwise put a dying element back into the index.
        m_index->remove(this);
    }
    // Reading through get() ties the element's box to m_box, so a later setBox dirties it and ends
    // in onAABBDirtyChanged.
    math::AABB3f computeAABB() const override { return m_box.get(); }
    void onAABBChanged() override
    {
        // The new box is already stored when this slot runs, so the stored value is passed on
        // instead of evaluating the property inside its own change.
        m_index->update(this, m_aabb.getStoredValue());
        Element::onAABBChanged();
    }
    void onAABBDirtyChanged() override
    {
        if (!m_dying)
            m_index->markDirty(this);
    }
    void setBox(const math::AABB3f& box) { m_box.set(box); }
    // Gives the linear scans the box as it was set, without going through the index or the
    // element's computed box.
    const math::AABB3f& box() const { return m_box.getStoredValue(); }

private:
    ElementBoxIndex* m_index;
    bool m_dying = false;
    // Declared after m_dying and so destroyed before it: the flag can still be read when the
    // teardown of this property reaches onAABBDirtyChanged.
    utilities::BasicProperty<math::AABB3f, Boxed, &Boxed::emptySlot> m_box{this};
};

// Orders by address, which means nothing in itself but is the same for both sides of a comparison.
// Duplicates are kept, so an element reported twice fails the test. The vector is taken by value
// and the caller's order stays as it was.
template <typename T>
std::vector<T*> sorted(std::vector<T*> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Runs a query inside a property's binding, so whatever the query reads becomes a dependency of
// prop. Set query before the first prop.get(), since calling an empty std::function throws. The
// property holds a pointer to this object, so the object must stay where it is.
struct QueryBinding {
    std::function<void()> query;
    int runs = 0;
    int binding()
    {
        ++runs;
        query();
        // The count differs on each run, so the property's value changes whenever the binding is
        // run again.
        return runs;
    }
    void emptySlot() {}
    utilities::Property<int, QueryBinding, &QueryBinding::binding, &QueryBinding::emptySlot> prop{this};
};

// Compares in plan only and counts touching edges as meeting: a box ending at x = 1 meets one
// starting at x = 1, because 1 < 1 is false. An invalid box meets nothing.
bool boxesMeet(const math::AABB3f& a, const math::AABB2f& b)
{
    return a.isValid() && !(a.maximum.x < b.minimum.x || b.maximum.x < a.minimum.x || a.maximum.y < b.minimum.y ||
                            b.maximum.y < a.minimum.y);
}

} // namespace

TEST(SpatialIndexTest, ControlPointQueriesMatchALinearScan)
{
    dmvtest::HouseFixture house;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-20.0f, 20.0f);
    const int count = 600;
    house.beginGroup();
    for (int i = 0; i < count; ++i)
        house.addControlPointAt({coord(rng), coord(rng)});
    house.endGroup();
    // These pointers stay good for the whole test, as no point is added or destroyed after this.
    std::vector<ControlPoint*> all;
    for (const auto& entry : house.storey().getControlPoints())
        all.push_back(entry.second);

    std::uniform_real_distribution<float> radius(0.01f, 4.0f);
    std::uniform_int_distribution<int> pick(0, count - 1);
    for (int q = 0; q < 10000; ++q) {
        // This gives 200 rounds of moves. Five of them (q = 0, 2000, 4000, 6000, 8000) draw 200
        // points and the rest draw 5, with repeats possible.
        if (q % 50 == 0) {
            // Move a few points between queries, and now and then a third of them (the index
            // is then packed anew); it catches up lazily either way.
            for (int m = 0, moves = q % 2000 == 0 ? count / 3 : 5; m < moves; ++m)
                all[pick(rng)]->node(0)->setPositionWithoutCommand({coord(rng), coord(rng)});
        }
        const math::Vector2f c(coord(rng), coord(rng));
        const float r = radius(rng);
        std::vector<ControlPoint*> found, expected;
        // Even queries use a circle and leave out its rim; odd ones use a rectangle and count its
        // edges as inside.
        if (q % 2 == 0) {
            house.storey().queryControlPointsNear(c, r, found);
            for (ControlPoint* p : all)
                if ((p->position() - c).squaredLength() < r * r)
                    expected.push_back(p);
        } else {
            // Twice as wide as it is high, so mixing up the two axes would change the result.
            const math::AABB2f box({c.x - r, c.y - r * 0.5f}, {c.x + r, c.y + r * 0.5f});
            house.storey().queryControlPointsInBox(box, found);
            for (ControlPoint* p : all) {
                const math::Vector2f& v = p->position();
                if (v.x >= box.minimum.x && v.x <= box.maximum.x && v.y >= box.minimum.y && v.y <= box.maximum.y)
                    expected.push_back(p);
            }
        }
        ASSERT_EQ(sorted(found), sorted(expected)) << "query " << q;
    }
}

// 1.5 and its square 2.25 are exact in a float, so the first point truly lies on the rim: 2.25 <
// 2.25 is false and it is left out.
TEST(SpatialIndexTest, APointAtExactlyTheRadiusIsLeftOut)
{
    dmvtest::HouseFixture house;
    ControlPoint* at = house.addControlPointAt({1.5f, 0});
    ControlPoint* inside = house.addControlPointAt({0, 1.4999f});
    std::vector<ControlPoint*> found;
    house.storey().queryControlPointsNear({0, 0}, 1.5f, found);
    EXPECT_EQ(found, std::vector<ControlPoint*>{inside});
    found.clear();
    // The same point now sits on the corner of the rectangle, where edges count as inside.
    house.storey().queryControlPointsInBox(math::AABB2f({1.5f, 0}, {2, 1}), found);
    EXPECT_EQ(found, std::vector<ControlPoint*>{at});
    found.clear();
    house.storey().queryControlPointsAroundPolygon({}, found);
    EXPECT_TRUE(found.empty());
}

// The point found first moves away and another takes its place, yet the second get() does not run
// the query again. Code that needs current control points inside a binding must get its dependency
// some other way.
TEST(SpatialIndexTest, ControlPointQueriesCreateNoDependency)
{
    dmvtest::HouseFixture house;
    ControlPoint* point = house.addControlPointAt({1, 1});
    QueryBinding b;
    std::vector<ControlPoint*> out;
    b.query = [&] {
        out.clear();
        house.storey().queryControlPointsNear({1, 1}, 0.5f, out);
    };
    b.prop.get();
    EXPECT_EQ(out.size(), 1u);
    point->node(0)->setPositionWithoutCommand({5, 5});
    house.addControlPointAt({1, 1});
    b.prop.get();
    EXPECT_EQ(b.runs, 1);
}

TEST(SpatialIndexTest, BoxQueriesMatchALinearScanAndDependOnTheVersion)
{
    dmvtest::HouseFixture house;
    ElementBoxIndex& index = house.storey().objectIndex();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-30.0f, 30.0f);
    std::uniform_real_distribution<float> size(0.0f, 3.0f);
    auto randomBox = [&] {
        const float x = coord(rng), y = coord(rng);
        return math::AABB3f({x, y, 0}, {x + size(rng), y + size(rng), 2});
    };
    // Declared after the house and so destroyed before it, while the index that each destructor
    // calls still exists.
    std::vector<std::unique_ptr<Boxed>> elements;
    for (int i = 0; i < 500; ++i) {
        elements.emplace_back(new Boxed(&house.storey(), house.architecture().allocateId(), &index));
        // Ten of the 500 elements (0, 50, ... 450) start with an empty box.
        elements.back()->setBox(i % 50 == 0 ? math::AABB3f() : randomBox());
        // Queues the new element for filing by the next query.
        index.markDirty(elements.back().get());
    }

    QueryBinding b;
    std::vector<Element*> farAway;
    b.query = [&] {
        farAway.clear();
        // No box reaches past 33, so this finds nothing, and the binding still has to depend on
        // the index as a whole.
        index.queryBox(math::AABB2f({1000, 1000}, {1001, 1001}), farAway);
    };
    b.prop.get();
    EXPECT_EQ(b.runs, 1);

    std::uniform_int_distribution<int> pick(0, 499);
    for (int q = 0; q < 10000; ++q) {
        if (q % 100 == 0) {
            for (int m = 0, moves = q % 2500 == 0 ? 200 : 1; m < moves; ++m)
                elements[pick(rng)]->setBox(randomBox());
            // Any element changing re-runs a binding that queried, even far from it.
            EXPECT_EQ(b.prop.getState(), utilities::PropertyDirty::Dirty);
            // Evaluating here makes the property clean again, so the Dirty check of the next round
            // tests that round's moves alone.
            b.prop.get();
        }
        std::vector<Element*> found, expected;
        if (q % 2 == 0) {
            const math::AABB3f r = randomBox();
            const math::AABB2f box({r.minimum.x, r.minimum.y}, {r.maximum.x, r.maximum.y});
            index.queryBox(box, found);
            for (const auto& e : elements)
                if (boxesMeet(e->box(), box))
                    expected.push_back(e.get());
        } else {
            // A point query is expected to act like a box of no size, edges included.
            const math::Vector2f p(coord(rng), coord(rng));
            index.queryPoint(p, found);
            for (const auto& e : elements)
                if (boxesMeet(e->box(), math::AABB2f(p, p)))
                    expected.push_back(e.get());
        }
        ASSERT_EQ(sorted(found), sorted(expected)) << "query " << q;
    }
    // One run from the first get() and one for each of the 10000 / 100 = 100 rounds of moves.
    EXPECT_EQ(b.runs, 101);
    // The empty boxes stay out.
    EXPECT_EQ(index.size(), static_cast<std::size_t>(std::count_if(
                                elements.begin(), elements.end(), [](const auto& e) { return e->box().isValid(); })));
    // Moves may also give a real box to an element that began empty, so the size is counted from
    // the current boxes. This line makes sure at least one empty box was left for that count to
    // exclude.
    EXPECT_LT(index.size(), elements.size());
    for (auto& e : elements)
        e->setId(Id()); // the identifiers were never registered
}

TEST(SpatialIndexTest, DirtyElementsAreFiledAtTheNextQueryOnly)
{
    dmvtest::HouseFixture house;
    ElementBoxIndex& index = house.storey().nodeListIndex();
    Boxed e(&house.storey(), house.architecture().allocateId(), &index);
    e.setBox(math::AABB3f({0, 0, 0}, {1, 1, 1}));
    index.markDirty(&e);
    EXPECT_TRUE(index.isDirty(&e));
    EXPECT_FALSE(index.isIndexed(&e));
    std::vector<Element*> out;
    // (1, 1) is a corner of the box, so this also covers the inclusive edge.
    index.queryPoint({1, 1}, out);
    EXPECT_EQ(out, std::vector<Element*>{&e});
    EXPECT_FALSE(index.isDirty(&e));
    // Only the last box, x from 99 to 100, matters to the query that follows.
    for (int i = 0; i < 100; ++i)
        e.setBox(math::AABB3f({float(i), 0, 0}, {float(i) + 1, 1, 1}));
    out.clear();
    index.queryPoint({99.5f, 0.5f}, out);
    EXPECT_EQ(out, std::vector<Element*>{&e});
}
