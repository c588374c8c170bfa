#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/Entities/ObjectGrips.h"

namespace {

using Grips = core::ObjectGrips;
using V3 = math::Vector3<float>;

constexpr float kDegree = 3.14159265f / 180.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(SelectionGripRulesTest, RotationSnapsToFifteenDegreesWhenAsked)
{
    struct Case {
        float start, angle;
        bool snap;
        float expected;
    };
    const Case cases[] = {
        {0, 22, true, 15},      {0, 23, true, 30},   {0, 7.5f, true, 15}, {0, -22, true, -15},
        {10, 12, true, 15},     {0, 22, false, 22},  {90, 200, true, 285},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Grips::rotatedHeading(c.start * kDegree, c.angle * kDegree, c.snap), c.expected * kDegree, 1e-4f)
            << c.start << " + " << c.angle;
    // A turn that is not a number leaves the start heading.
    EXPECT_FLOAT_EQ(Grips::rotatedHeading(0.5f, kNaN, true), 0.5f);
    EXPECT_FLOAT_EQ(Grips::rotatedHeading(0.5f, std::numeric_limits<float>::infinity(), false), 0.5f);
}

// A 1 x 1 x 1 box standing on its floor, centred on the origin in the plan (scene axes).
const math::AABB3<float> kBox({-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f});

math::Transform3<float> at(const V3& scale)
{
    math::Transform3<float> t;
    t.position = {2.0f, 0.0f, 3.0f};
    t.scale = scale;
    return t;
}

// Where an unscaled local point lies once transformed.
V3 placed(const math::Transform3<float>& t, const V3& p) { return t.transformPoint(p); }

TEST(SelectionGripRulesTest, SideGripMovesItsFaceAndKeepsTheOppositeOne)
{
    struct Case {
        int kind;
        V3 startScale;
        V3 drag;
        V3 expected;
    };
    const Case cases[] = {
        // Kind 1 pushes the +x face out by half a metre.
        {1, {1, 1, 1}, {0.5f, 0, 0}, {1.5f, 1, 1}},
        // Dragged just short of the opposite face: the floor of 0.2 holds.
        {1, {1, 1, 1}, {-0.95f, 0, 0}, {0.2f, 1, 1}},
        // Dragged just past it: mirrored, but never thinner than 0.2.
        {1, {1, 1, 1}, {-1.1f, 0, 0}, {-0.2f, 1, 1}},
        // Far past it: a mirrored object of its own size.
        {3, {1, 1, 1}, {0, 0, -3.0f}, {1, 1, -2.0f}},
        // A mirrored object shrunk keeps its sign.
        {1, {-1, 1, 1}, {-0.95f, 0, 0}, {-0.2f, 1, 1}},
        {0, {-2, 1, 1}, {-1.0f, 0, 0}, {-3.0f, 1, 1}},
        // The vertical never goes below 0.2, and never mirrors.
        {8, {1, 1, 1}, {0, -5.0f, 0}, {1, 0.2f, 1}},
        {8, {1, 2, 1}, {0, 1.0f, 0}, {1, 3.0f, 1}},
        {17, {1, 1, 1}, {0, -0.5f, 0}, {1, 1.5f, 1}},
    };
    for (const Case& c : cases) {
        const math::Transform3<float> start = at(c.startScale);
        const math::Transform3<float> result = Grips::scaledTransform(start, kBox, c.kind, c.drag, false);
        EXPECT_NEAR(result.scale.x, c.expected.x, 1e-5f) << "kind " << c.kind;
        EXPECT_NEAR(result.scale.y, c.expected.y, 1e-5f) << "kind " << c.kind;
        EXPECT_NEAR(result.scale.z, c.expected.z, 1e-5f) << "kind " << c.kind;
        EXPECT_GE(std::fabs(result.scale.x), 0.2f);
        EXPECT_GE(std::fabs(result.scale.z), 0.2f);
        EXPECT_GE(result.scale.y, 0.2f);
        // The face opposite the grip stays where it was.
        const V3 dir = Grips::gripDirection(c.kind);
        for (int axis = 0; axis < 3; ++axis) {
            const float d = axis == 0 ? dir.x : (axis == 1 ? dir.y : dir.z);
            if (d == 0.0f)
                continue;
            auto coordinate = [axis](const V3& v) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); };
            // The opposite face in world coordinates: the extreme on the -d side.
            auto oppositeFace = [&](const math::Transform3<float>& t) {
                const float a = coordinate(placed(t, kBox.minimum)), b = coordinate(placed(t, kBox.maximum));
                return d > 0 ? std::min(a, b) : std::max(a, b);
            };
            if (result.scale.x * start.scale.x > 0 && result.scale.z * start.scale.z > 0)
                EXPECT_NEAR(oppositeFace(result), oppositeFace(start), 1e-5f) << "kind " << c.kind;
        }
    }
}

TEST(SelectionGripRulesTest, CornerGripScalesUniformlyAndThePlanViewKeepsTheHeight)
{
    const math::Transform3<float> start = at({1, 2, 1});
    const V3 outwards = V3(1, 0, 1).normalizedOrZero() * 0.3f;
    const math::Transform3<float> plan = Grips::scaledTransform(start, kBox, 7, outwards, true);
    const math::Transform3<float> view = Grips::scaledTransform(start, kBox, 7, outwards, false);
    EXPECT_GT(plan.scale.x, 1.0f);
    EXPECT_FLOAT_EQ(plan.scale.x, plan.scale.z);
    EXPECT_FLOAT_EQ(plan.scale.y, 2.0f);
    EXPECT_FLOAT_EQ(view.scale.x, plan.scale.x);
    EXPECT_NEAR(view.scale.y, 2.0f * plan.scale.x, 1e-5f);
    // The opposite corner (-x, -z) and the floor stay.
    EXPECT_NEAR(placed(plan, kBox.minimum).x, placed(start, kBox.minimum).x, 1e-5f);
    EXPECT_NEAR(placed(plan, kBox.minimum).z, placed(start, kBox.minimum).z, 1e-5f);
    EXPECT_NEAR(placed(view, kBox.minimum).y, placed(start, kBox.minimum).y, 1e-5f);

    // Crushed inwards: the thinner side stops at 0.2 and the others keep the start proportions.
    const math::Transform3<float> thin = at({0.5f, 1, 2});
    const math::Transform3<float> crushed = Grips::scaledTransform(thin, kBox, 7, V3(-1, 0, -1).normalizedOrZero() * 0.2578f, false);
    EXPECT_NEAR(std::fabs(crushed.scale.x), 0.2f, 1e-5f);
    EXPECT_NEAR(std::fabs(crushed.scale.z), 0.8f, 1e-5f);
    EXPECT_NEAR(crushed.scale.y, 0.4f, 1e-5f);
}

TEST(SelectionGripRulesTest, DragsThatAreNotNumbersKeepTheStart)
{
    const math::Transform3<float> start = at({1, 1, 1});
    for (int kind : {1, 4, 8})
        for (const V3& drag : {V3(kNaN, 0, 0), V3(0, std::numeric_limits<float>::infinity(), 0)}) {
            const math::Transform3<float> result = Grips::scaledTransform(start, kBox, kind, drag, false);
            EXPECT_EQ(result.scale, start.scale) << kind;
            EXPECT_EQ(result.position, start.position) << kind;
        }
}

} // namespace
