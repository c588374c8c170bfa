/*
 * Checks where a movable object's world transform comes from: its own scene node, a sub-entity, or
 * a parent object, with the default transform when it has none of them. The tests change nodes and
 * attachments and read the result back through worldPoint, which maps a local point to world
 * space. The later tests go the other way: lookAt, setScale and setDirection are called, and the
 * node is read to see what was written and what was kept.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine3D/Scene/MovableObject.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Math/Quaternion.h"

using namespace engine3D;
using V3 = math::Vector3<float>;
using T3 = math::Transform3<float>;

namespace {

// An absolute tolerance. Near 11, the largest value here, neighbouring floats are about 1e-6
// apart, so this leaves room for a few roundings from the rotations.
constexpr float kTol = 1e-5f;

void expectNear(const V3& a, const V3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, kTol) << what;
    EXPECT_NEAR(a.y, b.y, kTol) << what;
    EXPECT_NEAR(a.z, b.z, kTol) << what;
}

// The real part comes first, then x, y, z, and the quaternion holds half the angle. A quarter turn
// takes +x to -z and +z to +x.
math::Quaternion<float> aboutY(float radians) { return {std::cos(radians / 2), 0.0f, std::sin(radians / 2), 0.0f}; }

// An editor part that places its object relative to its owner.
class Part : public SubEntityPlacement {
public:
    // Null is a valid value: the placement then counts from the world origin.
    MovableObject* owner = nullptr;
    T3 placement;
    // Applied inside the placement's own frame. With no rotation or scale in the placement the two
    // offsets simply add: (1, 0, 0) and (0, 0, 0.5) give (1, 0, 0.5).
    T3 pixelPerfect;
    MovableObject* placementEntity() const override { return owner; }
    T3 placementTransform() const override { return placement; }
    T3 placementPixelPerfectTransform() const override { return pixelPerfect; }
};

V3 worldPoint(const MovableObject& o, const V3& local) { return T3::transformPoint(o.getTransform(), local); }

} // namespace

TEST(MovableObjectTest, PlacementBySubEntityParentOrNode)
{
    SceneNode ownerNode("owner");
    ownerNode.setTransform({{10, 0, 0}, aboutY(math::kHalfPi), {2, 2, 2}});
    MovableObject owner;
    owner.setSceneNode(&ownerNode);

    // By sub-entity: owner's node x part x pixel-perfect part.
    Part part;
    part.owner = &owner;
    part.placement = {{1, 0, 0}, math::Quaternion<float>::identity(), {1, 1, 1}};
    part.pixelPerfect = {{0, 0, 0.5f}, math::Quaternion<float>::identity(), {1, 1, 1}};
    MovableObject placed;
    placed.setSubEntity(&part);
    // (1, 0, 0.5) scaled by 2 and turned a quarter about y: (1, 0, -2), then moved by 10.
    expectNear(worldPoint(placed, {0, 0, 0}), {11, 0, -2}, "sub-entity");

    // A change of the owner's node reaches the placed object on the next read.
    ownerNode.setPosition({0, 5, 0});
    // Only the position was replaced; the quarter turn and the scale of 2 remain, so the offset
    // (1, 0, -2) now starts at (0, 5, 0).
    expectNear(worldPoint(placed, {0, 0, 0}), {1, 5, -2}, "owner moved");

    // By parent object: the parent's node, without any part transform.
    MovableObject child;
    child.setParent(&owner);
    // (1, 0, 0) is doubled, turned to (0, 0, -2) and moved by (0, 5, 0). The part's offsets play
    // no role.
    expectNear(worldPoint(child, {1, 0, 0}), {0, 5, -2}, "parent");

    // The node wins over both.
    SceneNode own("own");
    own.setPosition({-3, 0, 0});
    placed.setSceneNode(&own);
    child.setSceneNode(&own);
    expectNear(worldPoint(placed, {0, 0, 0}), {-3, 0, 0}, "node wins over the sub-entity");
    expectNear(worldPoint(child, {0, 0, 0}), {-3, 0, 0}, "node wins over the parent");
    placed.setSceneNode(nullptr);
    expectNear(worldPoint(placed, {0, 0, 0}), {1, 5, -2}, "back to the sub-entity");
    // The node "own" is declared after both objects and so destroyed before them; by then neither
    // may still be attached to it.
    child.setSceneNode(nullptr);
    owner.setSceneNode(nullptr);
}

TEST(MovableObjectTest, AnOwnerWithoutANodePlacesAtItsOrigin)
{
    MovableObject owner;
    Part part;
    part.owner = &owner;
    part.placement = {{1, 2, 3}, math::Quaternion<float>::identity(), {1, 1, 1}};
    MovableObject placed;
    placed.setSubEntity(&part);
    expectNear(worldPoint(placed, {0, 0, 0}), {1, 2, 3}, "owner without node");
    part.owner = nullptr;
    placed.setSubEntity(nullptr);
    // The part's owner is a plain field, and changing it notifies nobody, so the part is taken off
    // and put on again before the next read.
    placed.setSubEntity(&part);
    expectNear(worldPoint(placed, {0, 0, 0}), {1, 2, 3}, "no owner at all");

    MovableObject child;
    child.setParent(&owner);
    expectNear(worldPoint(child, {4, 0, 0}), {4, 0, 0}, "parent without node");
    MovableObject loose;
    EXPECT_EQ(loose.getTransform(), T3());
}

TEST(MovableObjectTest, LookAtAndScaleWriteTheNode)
{
    SceneNode node("n");
    // A scale other than one, so that a lookAt that reset it would show.
    node.setScale({2, 2, 2});
    MovableObject object;
    object.setSceneNode(&node);
    object.lookAt({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    expectNear(node.getTransform().position, {0, 0, 5}, "eye");
    // The local -z axis points at the target.
    const V3 forward = math::Quaternion<float>::rotatePoint(node.getTransform().orientation, {0, 0, -1});
    expectNear(forward, {0, 0, -1}, "forward");
    expectNear(node.getTransform().scale, {2, 2, 2}, "scale kept");

    object.lookAt({0, 0, 0}, {3, 0, 0}, {0, 1, 0});
    expectNear(math::Quaternion<float>::rotatePoint(node.getTransform().orientation, {0, 0, -1}), {1, 0, 0},
               "turned to +x");
    object.setScale({1, 3, 1});
    expectNear(node.getTransform().scale, {1, 3, 1}, "scale replaced");
    expectNear(math::Quaternion<float>::rotatePoint(node.getTransform().orientation, {0, 0, -1}), {1, 0, 0},
               "orientation kept");
    object.setSceneNode(nullptr);
    object.lookAt({1, 1, 1}, {0, 0, 0}, {0, 1, 0}); // no node: nothing to write
}

TEST(MovableObjectTest, SetDirectionKeepsPositionAndScale)
{
    SceneNode node("n");
    node.setTransform({{1, 2, 3}, aboutY(0.3f), {1, 2, 3}});
    node.setDirection({0, -1, 1}, {0, 1, 0});
    const T3& t = node.getTransform();
    expectNear(t.position, {1, 2, 3}, "position");
    expectNear(t.scale, {1, 2, 3}, "scale");
    const float s = std::sqrt(0.5f);
    expectNear(math::Quaternion<float>::rotatePoint(t.orientation, {0, 0, -1}), {0, -s, s}, "direction");
    // Right is direction x up: (0, -1, 1) x (0, 1, 0) = (-1, 0, 0). This pins the roll, which the
    // direction alone leaves open.
    expectNear(math::Quaternion<float>::rotatePoint(t.orientation, {1, 0, 0}), {-1, 0, 0}, "right side");
}
