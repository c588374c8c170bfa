/*
 * Pins the conventions of quaternions, transforms, matrices and boxes: component order, rotation
 * axes, the order of composition and the memory layout. Quaternions are written w, x, y, z, and
 * angles as heading, attitude, bank. Several tests compute one result along two routes, such as a
 * transform against its matrix, while others compare with hand-worked numbers so that a mistake
 * shared by both routes still shows. Degenerate inputs, such as poles, zero quaternions and empty
 * boxes, have fixed answers that callers can count on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Math/AABB3.h"
#include "Math/Matrix4.h"
#include "Math/Quaternion.h"
#include "Math/Transform3.h"

using math::AABB3f;
using math::Matrix4f;
using math::Quaternionf;
using math::Transform3f;
using math::Vector3f;

namespace {

void expectNear(const Vector3f& a, const Vector3f& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A unit quaternion holds half the rotation angle, so w is cos(angle / 2) and the y part is
// sin(angle / 2).
Quaternionf aboutY(float angle)
{
    return {std::cos(angle / 2), 0, std::sin(angle / 2), 0};
}

} // namespace

TEST(Quaternion, EulerRoundTripAndPoles)
{
    expectNear(Quaternionf::toEulerAngles(Quaternionf::fromEuler({0.3f, 0.2f, 0.1f})), {0.3f, 0.2f, 0.1f});
    expectNear(Quaternionf::toEulerAngles(Quaternionf::fromEuler({-1.2f, 0.7f, -2.5f})), {-1.2f, 0.7f, -2.5f});

    // At the poles the bank folds into the heading: added at the north pole, taken away at
    // the south pole, and the bank reads 0.
    const struct {
        Vector3f angles;
        Vector3f expected;
    } poles[] = {
        {{0.4f, math::kHalfPi, 0.f}, {0.4f, math::kHalfPi, 0.f}},
        {{0.4f, math::kHalfPi, 0.3f}, {0.7f, math::kHalfPi, 0.f}},
        {{0.4f, -math::kHalfPi, 0.3f}, {0.1f, -math::kHalfPi, 0.f}},
        // Past the threshold (the sine of the attitude above 0.998) the pole answer holds.
        {{0.4f, 1.51f, 0.3f}, {0.676964f, math::kHalfPi, 0.f}},
        {{0.4f, -1.51f, 0.3f}, {0.076964f, -math::kHalfPi, 0.f}},
        // Just short of it the angles come back as they went in.
        {{0.4f, 1.50f, 0.3f}, {0.4f, 1.50f, 0.3f}},
        {{0.4f, -1.50f, 0.3f}, {0.4f, -1.50f, 0.3f}},
    };
    // sin 1.51 is about 0.99815, over the threshold, so the attitude snaps to half pi and the
    // heading becomes 0.676964 instead of 0.7, because heading and bank merge exactly only at the
    // pole itself. sin 1.50 is about 0.99749, under it, so all three angles survive.
    for (const auto& c : poles) {
        SCOPED_TRACE(c.angles.y);
        const Vector3f angles = Quaternionf::toEulerAngles(Quaternionf::fromEuler(c.angles));
        EXPECT_NEAR(angles.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(angles.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(angles.z, c.expected.z, 1e-4f);
    }
}

// Heading about y, attitude about z, bank about x, pinned to values worked out by hand: a
// round trip through toEulerAngles alone would pass with both conventions swapped alike.
TEST(Quaternion, FromEulerIsPinned)
{
    struct Case {
        Vector3f angles;
        Quaternionf expected;
    };
    // The first three rows turn about one axis each, so a swapped axis shows at once. In the last
    // row w = cos 0.15 cos 0.1 cos 0.05 - sin 0.15 sin 0.1 sin 0.05 = 0.982602 - 0.000746 =
    // 0.981856, which also fixes the order of multiplication.
    const Case cases[] = {
        {{0.5f, 0, 0}, {std::cos(0.25f), 0, std::sin(0.25f), 0}},
        {{0, 0.5f, 0}, {std::cos(0.25f), 0, 0, std::sin(0.25f)}},
        {{0, 0, 0.5f}, {std::cos(0.25f), std::sin(0.25f), 0, 0}},
        {{0.3f, 0.2f, 0.1f}, {0.98185617f, 0.06407135f, 0.15343930f, 0.09115755f}},
    };
    for (const Case& c : cases) {
        const Quaternionf q = Quaternionf::fromEuler(c.angles);
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f);
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f);
    }
}

// Off the vertical: the direction turns up, up turns to z and their cross product to x.
TEST(Quaternion, FromUpToTurnsAHorizontalDirectionUp)
{
    // The directions are horizontal unit vectors, so d, up and their cross product form a
    // right-handed frame. Checking where all three land fixes the rotation completely; checking d
    // alone would leave the spin about the vertical open.
    const Vector3f directions[] = {{1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {-0.6f, 0, 0.8f}};
    for (const Vector3f& d : directions) {
        const Quaternionf q = Quaternionf::fromUpTo(d);
        EXPECT_NEAR(q.length(), 1.0f, 1e-5f);
        expectNear(Quaternionf::rotatePoint(q, d), {0, 1, 0});
        expectNear(Quaternionf::rotatePoint(q, {0, 1, 0}), {0, 0, 1});
        expectNear(Quaternionf::rotatePoint(q, d.cross({0, 1, 0})), {1, 0, 0});
    }
}

TEST(Quaternion, MatrixRoundTripOnEveryBranch)
{
    // The trace of a rotation matrix is 4w² - 1. The half turns have w = 0 and trace -1, with a
    // different largest diagonal entry each time. The last case has w near 0.058, so its trace is
    // also negative, but with no component at zero.
    const Quaternionf cases[] = {
        Quaternionf::fromEuler({0.3f, 0.2f, 0.1f}),                // positive trace
        {0.f, 1.f, 0.f, 0.f},                                      // half turns: each diagonal branch
        {0.f, 0.f, 1.f, 0.f},
        {0.f, 0.f, 0.f, 1.f},
        Quaternionf::fromEuler({2.9f, 0.1f, -3.0f}),
    };
    for (const Quaternionf& q : cases) {
        Quaternionf r = Quaternionf::fromMatrix3(Quaternionf::toMatrix3(q));
        // q and -q describe the same rotation, and the matrix cannot tell which one it came from,
        // so the sign is aligned before comparing components.
        if (r.dot(q) < 0)
            r = {-r.w, -r.x, -r.y, -r.z};
        EXPECT_NEAR(r.w, q.w, 1e-5f);
        EXPECT_NEAR(r.x, q.x, 1e-5f);
        EXPECT_NEAR(r.y, q.y, 1e-5f);
        EXPECT_NEAR(r.z, q.z, 1e-5f);
    }
}

TEST(Quaternion, MultiplyAppliesRightOperandFirstAndInverseUndoes)
{
    const Quaternionf yaw = aboutY(math::kHalfPi);
    const Quaternionf roll{std::cos(math::kHalfPi / 2), 0, 0, std::sin(math::kHalfPi / 2)};  // about z
    // roll * yaw: x axis -> (yaw) -z -> (roll about z) -z.
    expectNear(Quaternionf::rotatePoint(Quaternionf::multiply(roll, yaw), {1, 0, 0}), {0, 0, -1});
    // yaw * roll: x -> y -> y.
    expectNear(Quaternionf::rotatePoint(yaw * roll, {1, 0, 0}), {0, 1, 0});

    const Quaternionf q = Quaternionf::fromEuler({0.3f, -0.8f, 1.1f});
    const Quaternionf id = q * Quaternionf::inverse(q);
    EXPECT_NEAR(id.w, 1.f, 1e-6f);
    // A zero quaternion has no inverse; the result is zero again instead of a division by its zero
    // length.
    EXPECT_EQ(Quaternionf::inverse({0, 0, 0, 0}), Quaternionf(0, 0, 0, 0));
}

TEST(Quaternion, Interpolation)
{
    const Quaternionf a = Quaternionf::identity();
    const Quaternionf b = aboutY(2.0f);
    const Quaternionf half = Quaternionf::slerp(a, b, 0.5f);
    // b turns by 2 radians, so halfway is a turn of 1 radian, stored as the cosine and sine of
    // 0.5.
    EXPECT_NEAR(half.w, std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(half.y, std::sin(0.5f), 1e-6f);
    // With equal ends the angle between them is 0, and the plain slerp formula would divide by sin
    // 0. The input must come back exactly.
    EXPECT_EQ(Quaternionf::slerp(a, a, 0.3f), a);

    // nlerp along the shorter arc treats -b as b.
    const Quaternionf nb{-b.w, -b.x, -b.y, -b.z};
    const Quaternionf n1 = Quaternionf::nlerp(a, b, true, 0.5f);
    const Quaternionf n2 = Quaternionf::nlerp(a, nb, true, 0.5f);
    EXPECT_NEAR(n1.w, n2.w, 1e-6f);
    EXPECT_NEAR(n1.y, n2.y, 1e-6f);
    // With the shorter arc switched off, the midpoint of 1 and -1 is the zero quaternion. It
    // cannot be normalised, so zero is returned and not NaN.
    EXPECT_EQ(Quaternionf::nlerp(a, {-1, 0, 0, 0}, false, 0.5f), Quaternionf(0, 0, 0, 0));
    // A direction that already points up gives the identity, unlike the horizontal directions
    // tested earlier, where up itself is turned to z.
    EXPECT_EQ(Quaternionf::fromUpTo({0, 1, 0}), Quaternionf::identity());
}

TEST(Transform3, ComposeLookAtAndMatrixAgree)
{
    Transform3f parent;
    parent.position = {1, 0, 0};
    parent.scale = {2, 2, 2};
    Transform3f child;
    child.position = {1, 0, 0};
    const Transform3f world = Transform3f::compose(parent, child);
    // The parent scales the child's offset before adding its own position: 1 + 2 * 1 = 3.
    EXPECT_EQ(world.position, Vector3f(3, 0, 0));
    EXPECT_EQ(world.scale, Vector3f(2, 2, 2));

    Transform3f t;
    t.position = {1, 2, 3};
    t.orientation = Quaternionf::fromEuler({0.5f, 0.25f, -0.4f});
    // Uneven scale makes the order of scale and rotation visible. Composing with world below stays
    // exact because world has no rotation: its scale merges with this one, and the result still
    // fits a single position, rotation and scale.
    t.scale = {1, 2, 0.5f};
    const Vector3f p(0.3f, -1.f, 2.f);
    expectNear(Transform3f::transformPoint(t, p), Matrix4f::transformPoint(t.toMatrix(), p));
    // compose(a, b) applied to p is a(b(p)).
    expectNear(Transform3f::compose(t, world).transformPoint(p), t.transformPoint(world.transformPoint(p)), 1e-4f);

    Transform3f eye;
    Transform3f::lookAt(eye, {0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    // The viewer looks along its local -z axis, so turning (0, 0, -1) by the orientation gives the
    // direction from eye to target.
    expectNear(Quaternionf::rotatePoint(eye.orientation, {0, 0, -1}), {0, 0, -1});
    Transform3f::lookAt(eye, {5, 0, 0}, {0, 0, 0}, {0, 1, 0});
    expectNear(Quaternionf::rotatePoint(eye.orientation, {0, 0, -1}), {-1, 0, 0});
    EXPECT_EQ(eye.position, Vector3f(5, 0, 0));

    Transform3f z = Transform3f::identity();
    Transform3f nz = z;
    // -0.f == 0.f holds for floats, yet equals must report a difference here, so it is stricter
    // than comparing components with ==.
    nz.orientation.x = -0.f;
    EXPECT_TRUE(Transform3f::equals(z, Transform3f()));
    EXPECT_FALSE(Transform3f::equals(z, nz));

    const Transform3f mid = Transform3f::interpolate(Transform3f(), t, false, 0.5f);
    expectNear(mid.position, {0.5f, 1.f, 1.5f});
}

TEST(Matrix4, ColumnMajorLayout)
{
    const Matrix4f m = math::composeTransformMatrix(Vector3f(7, 8, 9), Vector3f(2, 3, 4), Quaternionf::identity());
    // The translation sits in elements 12 to 14, the last column, and the scale on the diagonal at
    // 0, 5 and 10. Code that indexes m directly depends on this layout.
    EXPECT_EQ(m.m[12], 7.f);
    EXPECT_EQ(m.m[13], 8.f);
    EXPECT_EQ(m.m[14], 9.f);
    EXPECT_EQ(m.m[0], 2.f);
    EXPECT_EQ(m.m[5], 3.f);
    EXPECT_EQ(m.m[10], 4.f);
    EXPECT_EQ(m.m[3], 0.f);
    EXPECT_EQ(m.m[15], 1.f);
    // A default matrix is the identity, so setting this single element makes a pure shift along x.
    Matrix4f shift;
    shift.m[12] = 1;
    const Matrix4f both = Matrix4f::multiply(shift, m);  // m first, then shift
    // x = 1 * 2 + 7 + 1 = 10. With the operands swapped, the shift would be scaled too and x would
    // be 11.
    EXPECT_EQ(Matrix4f::transformPoint(both, {1, 1, 1}), Vector3f(10, 11, 13));
    // A w of 0 marks a direction: scale applies and translation drops out.
    EXPECT_EQ(Matrix4f::transformVector4(both, {1, 1, 1, 0}), math::Vector4f(2, 3, 4, 0));
    Matrix4f copy;
    copy.copy(both);
    EXPECT_EQ(copy, both);
}

TEST(AABB3, EmptyBoxRules)
{
    AABB3f box;
    EXPECT_FALSE(box.isValid());
    // An empty box equals nothing, not even another empty box, so emptiness has to be tested with
    // isValid().
    EXPECT_FALSE(AABB3f() == AABB3f());
    box.extend({1, 2, 3});
    EXPECT_EQ(box.minimum, Vector3f(1, 2, 3));
    EXPECT_EQ(box.maximum, Vector3f(1, 2, 3));

    AABB3f grown = box;
    // Including an empty box must change nothing; its inverted limits are not treated as real
    // corners.
    grown.include(AABB3f());
    EXPECT_EQ(grown, box);
    grown.include(AABB3f({-1, 0, 0}, {0, 5, 0}));
    EXPECT_EQ(grown, AABB3f({-1, 0, 0}, {1, 5, 3}));

    Transform3f turn;
    turn.orientation = aboutY(math::kHalfPi);
    turn.position = {10, 0, 0};
    // The quarter turn sends (x, y, z) to (z, y, -x): z in 0..2 becomes x in 10..12 after the
    // shift, and x in 0..1 becomes z in -1..0. The old minimum corner is no longer the new
    // minimum, so limits have to be recomputed from the turned box.
    const AABB3f turned = AABB3f({0, 0, 0}, {1, 1, 2}).transformedByTransform3(turn);
    EXPECT_NEAR(turned.minimum.x, 10.f, 1e-5f);
    EXPECT_NEAR(turned.maximum.x, 12.f, 1e-5f);
    EXPECT_NEAR(turned.minimum.z, -1.f, 1e-5f);
    EXPECT_FALSE(AABB3f().transformedByTransform3(turn).isValid());

    AABB3f empty;
    empty.transform(turn.toMatrix());
    // The limits of an empty box are sentinels, not coordinates. Transforming must leave them
    // exactly as they are, or a later extend would start from a wrong limit.
    EXPECT_EQ(empty.minimum.x, math::kFloatMax);
}
