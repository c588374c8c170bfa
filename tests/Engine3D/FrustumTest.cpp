/*
 * Checks Frustum's projection matrices, culling, change tracking, blending and view rays against
 * values worked out by hand. Matrices are indexed column by column, so m[10] and m[14] hold the
 * depth terms and m[12] the x translation. Some setters only mark the frustum dirty and a later
 * call such as intersects() or update() rebuilds it, so the order of calls matters in several
 * tests.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <cmath>

#include "Engine3D/Frustum.h"
#include "Math/MathConstants.h"

using namespace engine3D;
using Box = math::AABB3<float>;

namespace {

constexpr float kTol = 1e-5f;

// A camera at the origin looking along -z.
math::Matrix4<float> identityView() { return math::Matrix4<float>(); }

Box boxAround(float x, float y, float z, float half)
{
    return {{x - half, y - half, z - half}, {x + half, y + half, z + half}};
}

// A binding over a frustum's parameters that counts its runs.
struct Reader {
    Frustum* f;
    int runs = 0;
    // Reads three parameters, so a change to any of them should make the next value.get() run it
    // again. The returned run count shows whether it did.
    int binding()
    {
        f->getAspectRatio();
        f->getProjectionType();
        f->getNear();
        return ++runs;
    }
    void emptySlot() {}
    // Holds a pointer to its Reader, so a Reader must stay where it was built.
    utilities::Property<int, Reader, &Reader::binding, &Reader::emptySlot> value{this};
};

} // namespace

TEST(FrustumTest, PerspectiveMatrix)
{
    Frustum f(math::kHalfPi, 1.0f, 1.0f, 10.0f);
    const math::Matrix4<float>& m = f.getProjectionMatrix();
    // A quarter turn of view gives 1 / tan(45°) = 1. With near 1 and far 10 the depth terms are
    // -(10 + 1) / (10 - 1) and -2 * 10 * 1 / (10 - 1).
    EXPECT_NEAR(m[0], 1.0f, kTol);
    EXPECT_NEAR(m[5], 1.0f, kTol);
    EXPECT_NEAR(m[10], -11.0f / 9.0f, kTol);
    EXPECT_NEAR(m[14], -20.0f / 9.0f, kTol);
    EXPECT_EQ(m[11], -1.0f);
    EXPECT_EQ(m[15], 0.0f);
    EXPECT_EQ(f.getDirtyFlags() & Frustum::DIRTY_PROJECTION, 0);
}

TEST(FrustumTest, OrthographicMatrix)
{
    Frustum f(1.0f, 20.0f, 2.0f, 1.0f, 11.0f);
    const math::Matrix4<float>& m = f.getProjectionMatrix();
    EXPECT_EQ(f.getProjectionType(), Orthographic);
    // The 20 is half the view's width, and an aspect of 2 makes half the height 10, hence 1/20 and
    // 1/10. Depth runs from 1 to 11, giving -2/10 and -(11 + 1)/10.
    EXPECT_NEAR(m[0], 0.05f, kTol);
    EXPECT_NEAR(m[5], 0.1f, kTol);
    EXPECT_NEAR(m[10], -0.2f, kTol);
    EXPECT_NEAR(m[14], -1.2f, kTol);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_NEAR(f.getViewBox().minimum.x, -20.0f, kTol);
    EXPECT_NEAR(f.getViewBox().maximum.y, 10.0f, kTol);
}

TEST(FrustumTest, InfiniteFarValues)
{
    // A far value of 0 stands for no far limit. The perspective terms would tend to -1 and -2 *
    // near; both are held 0.00001 short of that.
    Frustum p(math::kHalfPi, 1.0f, 0.5f, 0.0f);
    EXPECT_EQ(p.getProjectionMatrix()[10], -0.99999f);
    EXPECT_EQ(p.getProjectionMatrix()[14], -1.99999f * 0.5f);
    EXPECT_EQ(p.getViewBox().minimum.z, -100000.0f);
    Frustum o(1.0f, 20.0f, 2.0f, 2.0f, 0.0f);
    // At z = -2, the near plane, the two terms add up to 0.00001 - 1.00001 = -1, so near still
    // maps to the front of clip space.
    EXPECT_EQ(o.getProjectionMatrix()[10], -0.00001f / 2.0f);
    EXPECT_EQ(o.getProjectionMatrix()[14], -1.00001f);
}

TEST(FrustumTest, BoxTest)
{
    // With this angle the side planes lie where |x| = |z|. At depth 5 the left plane is at x = -5,
    // which the box from -5.5 to -4.5 straddles.
    Frustum f(math::kHalfPi, 1.0f, 1.0f, 10.0f);
    f.setViewMatrix(identityView());
    struct Case {
        const char* what;
        Box box;
        bool visible;
    } cases[] = {
        {"ahead", boxAround(0, 0, -5, 0.5f), true},
        {"behind the eye", boxAround(0, 0, 5, 0.5f), false},
        {"between eye and near plane", boxAround(0, 0, -0.5f, 0.2f), false},
        {"straddling the near plane", boxAround(0, 0, -1, 0.3f), true},
        {"past the far plane", boxAround(0, 0, -20, 1), false},
        {"straddling the far plane", boxAround(0, 0, -10, 1), true},
        {"far left", boxAround(-20, 0, -5, 1), false},
        {"straddling the left plane", boxAround(-5, 0, -5, 0.5f), true},
        {"empty", Box(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.intersects(c.box), c.visible) << c.what;
}

TEST(FrustumTest, InfiniteFarSeesAMillionAhead)
{
    Frustum f(math::kHalfPi, 1.0f, 1.0f, 0.0f);
    f.setViewMatrix(identityView());
    // Ten times farther than the -100000 at which the view box of an infinite frustum ends, so
    // culling must not use that box as its far limit.
    EXPECT_TRUE(f.intersects(boxAround(0, 0, -1e6f, 10)));
    Frustum bounded(math::kHalfPi, 1.0f, 1.0f, 1000.0f);
    bounded.setViewMatrix(identityView());
    EXPECT_FALSE(bounded.intersects(boxAround(0, 0, -1e6f, 10)));
}

TEST(FrustumTest, ViewMatrixMovesThePlanes)
{
    Frustum f(math::kHalfPi, 1.0f, 1.0f, 10.0f);
    math::Matrix4<float> view;
    view[12] = -100.0f; // eye at x = 100
    f.setViewMatrix(view);
    EXPECT_FALSE(f.intersects(boxAround(0, 0, -5, 0.5f)));
    EXPECT_TRUE(f.intersects(boxAround(100, 0, -5, 0.5f)));
}

TEST(FrustumTest, DeferredAndImmediateSetters)
{
    Frustum f(math::kHalfPi, 1.0f, 1.0f, 10.0f);
    f.setViewMatrix(identityView());
    f.setNear(2.0f);
    // Deferred: the matrix still has the old near plane until the next refresh.
    EXPECT_NE(f.getDirtyFlags() & Frustum::DIRTY_PROJECTION, 0);
    // getProjectionMatrix() does not refresh. intersects() on the next line does, after which near
    // 2 gives -2 * 10 * 2 / (10 - 2) = -5.
    EXPECT_NEAR(f.getProjectionMatrix()[14], -20.0f / 9.0f, kTol);
    EXPECT_FALSE(f.intersects(boxAround(0, 0, -1.5f, 0.2f)));
    EXPECT_NEAR(f.getProjectionMatrix()[14], -40.0f / 8.0f, kTol);

    // Unlike setNear, this one rebuilds at once and leaves no dirty flag behind.
    f.setAspectRatio(2.0f);
    EXPECT_EQ(f.getDirtyFlags() & (Frustum::DIRTY_PROJECTION | Frustum::DIRTY_VIEW_PROJECTION), 0);
    EXPECT_NEAR(f.getProjectionMatrix()[0], 0.5f, kTol);
}

TEST(FrustumTest, EqualValuesNotifyNothing)
{
    Frustum f;
    Frustum same(f);
    Reader r{&f};
    // The first read runs the binding once; setting equal values, or copying an equal frustum,
    // must not cause another run.
    r.value.get();
    f.setAspectRatio(f.getAspectRatio());
    f.setNear(f.getNear());
    f.setProjectionType(Perspective);
    f.copyFrom(same);
    r.value.get();
    EXPECT_EQ(r.runs, 1);
    f.setAspectRatio(2.0f);
    r.value.get();
    EXPECT_EQ(r.runs, 2);
}

TEST(FrustumTest, InterpolationBlendsAndKeepsTheBlend)
{
    Frustum a(math::kHalfPi, 1.0f, 1.0f, 10.0f);
    Frustum b(1.0f, 20.0f, 1.0f, 1.0f, 10.0f);
    Frustum blend;
    blend.interpolate(a, b, 0.5f);
    EXPECT_EQ(blend.getProjectionType(), Blended);
    // The matrices are mixed element by element: 0.5 * (1 + 0.05) = 0.525.
    const float m0 = 0.5f * (a.getProjectionMatrix()[0] + b.getProjectionMatrix()[0]);
    EXPECT_NEAR(blend.getProjectionMatrix()[0], m0, kTol);
    EXPECT_NEAR(blend.getOrthoHeight(), 10.0f, kTol);
    // Later refreshes keep the blended matrix.
    blend.setNear(1.0f);
    blend.setFar(5.0f);
    blend.update();
    EXPECT_NEAR(blend.getProjectionMatrix()[0], m0, kTol);

    // At the end of the range the blend takes over the target's own type, so Blended is for the
    // stretch between two different types.
    blend.interpolate(a, b, 1.0f);
    EXPECT_EQ(blend.getProjectionType(), Orthographic);
}

TEST(FrustumTest, ViewRays)
{
    Frustum o(1.0f, 20.0f, 2.0f, 1.0f, 10.0f);
    Ray r = o.getViewRay(1.0f, -1.0f);
    EXPECT_EQ(r.direction.z, -1.0f);
    // The x part is negative zero, which compares equal to zero, so only the sign bit can tell.
    EXPECT_TRUE(std::signbit(r.direction.x));
    EXPECT_NEAR(r.origin.x, 20.0f, kTol);
    EXPECT_NEAR(r.origin.y, -10.0f, kTol);

    Frustum p(math::kHalfPi, 1.0f, 1.0f, 10.0f);
    r = p.getViewRay(0.0f, 0.0f);
    EXPECT_NEAR(r.direction.z, -1.0f, kTol);
    r = p.getViewRay(1.0f, 0.0f);
    // The ray through the right edge leaves at 45 degrees, (1, 0, -1), and is scaled to unit
    // length.
    EXPECT_NEAR(r.direction.x, std::sqrt(0.5f), kTol);
    EXPECT_NEAR(r.direction.z, -std::sqrt(0.5f), kTol);
}

TEST(FrustumTest, PixelWorldSize)
{
    Frustum o(1.0f, 20.0f, 1.0f, 1.0f, 10.0f);
    // Half of 200 across a view 20 wide spans 10 clip units: 1 / 10.
    const math::Vector3<float> s = o.getPixelWorldSize(200.0f, 200.0f, 5.0f);
    EXPECT_NEAR(s.x, 0.1f, kTol);
    EXPECT_NEAR(s.y, 0.1f, kTol);
    EXPECT_EQ(s.z, s.x);
    const math::Vector3<float> zero = Frustum(math::kHalfPi, 1.0f, 1.0f, 10.0f).getPixelWorldSize(100, 100, 0.0f);
    EXPECT_EQ(zero.x, 0.0f);
}

TEST(FrustumTest, DescribesItself)
{
    Frustum f(math::kHalfPi, 1.0f, 1.0f, 10.0f);
    f.setViewMatrix(identityView());
    const std::string s = f.toString();
    // The far corners in clip space, times the inverse view-projection without the divide by
    // w (0.1 here), then the eye.
    float v[15] = {};
    // sscanf returns how many numbers it stored, so 15 means that four corners and the eye were
    // all read.
    ASSERT_EQ(std::sscanf(s.c_str(), "Pyramide[(%f,%f,%f),(%f,%f,%f),(%f,%f,%f),(%f,%f,%f),(%f,%f,%f)]", &v[0], &v[1],
                          &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14]),
              15)
        << s;
    // The far corners really lie at ±10 with z = -10; times the 0.1 they come out as ±1 and -1.
    const float expected[15] = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, 0, 0, 0};
    for (int i = 0; i < 15; ++i)
        EXPECT_NEAR(v[i], expected[i], 1e-5f) << "value " << i << " of " << s;
}

TEST(FrustumTest, InterpolationIntoAFrustumWithPendingChanges)
{
    Frustum a(math::kHalfPi, 1.0f, 1.0f, 10.0f);
    Frustum b(math::kHalfPi, 1.0f, 1.0f, 20.0f);
    Frustum blend;
    // Were this rebuild to run after the blend, it would overwrite the mixed matrix.
    blend.setNear(3.0f); // leaves a rebuild pending
    blend.interpolate(a, b, 0.5f);
    // The mean of -20/9 and -40/19 is about -2.164. A matrix rebuilt from near 1 and the blended
    // far of 15 would hold -30/14, about -2.143, so the two can be told apart.
    const float m14 = 0.5f * (a.getProjectionMatrix()[14] + b.getProjectionMatrix()[14]);
    EXPECT_NEAR(blend.getProjectionMatrix()[14], m14, kTol);
    EXPECT_NEAR(blend.getViewProjectionValue()[14], 0.0f, kTol) << "zero view matrix";
    EXPECT_EQ(blend.getProjectionType(), Perspective);
    EXPECT_NEAR(blend.getFar(), 15.0f, kTol);
}
