/*
 * Checks the scene graph: how a node combines its local transform with its parent's, how changes
 * reach the subtree, and how nodes and attached objects keep their links to each other and to the
 * scene. World transforms are read through getters after a change, so the tests see the lazily
 * updated result. A Probe stands in for a real movable object and counts attach, detach and
 * traversal calls. Child nodes are mostly created with new and handed over through setParent,
 * after which the parent deletes them; a branch taken out of the tree belongs to the test again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Engine3D/Scene/MovableObject.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Math/Quaternion.h"
#include "support/TestSupport.h"

using namespace engine3D;
using math::Vector3;

namespace {

constexpr float kTol = 1e-5f;

// Components are w, x, y, z and use half the angle. A quarter turn gives about (0.707, 0, 0.707,
// 0) and takes +x to -z.
math::Quaternion<float> aboutY(float radians)
{
    return {std::cos(radians / 2), 0.0f, std::sin(radians / 2), 0.0f};
}

void expectNear(const Vector3<float>& a, const Vector3<float>& b)
{
    EXPECT_NEAR(a.x, b.x, kTol);
    EXPECT_NEAR(a.y, b.y, kTol);
    EXPECT_NEAR(a.z, b.z, kTol);
}

// Records what the node tells it and what the traversal offers it.
class Probe : public MovableObject {
public:
    int attached = 0;
    int detached = 0;
    // Not owned; while it is null the probe records no visits.
    std::vector<int>* visits = nullptr;
    int tag = 0;

    void onAttachedToSceneNode(SceneNode*) override { ++attached; }
    void onDetachedFromSceneNode(SceneNode*) override { ++detached; }
    // The mask is not looked at here, so a tag missing from the list means that the traversal
    // never called this object.
    void updateRenderQueue(RenderQueue*, int, std::uint32_t) override
    {
        if (visits)
            visits->push_back(tag);
    }
};

struct ParentChild {
    SceneNode parent{"parent"};
    // Not deleted here: the parent deletes its children when it is destroyed.
    SceneNode* child = new SceneNode("child");

    ParentChild()
    {
        // Position, rotation and scale all differ from their defaults, so each inherited part
        // leaves its own trace in the child's world transform.
        parent.setTransform({{1, 0, 0}, aboutY(math::kHalfPi), {2, 2, 2}});
        child->setPosition({1, 0, 0});
        child->setParent(&parent);
    }
};

} // namespace

TEST(SceneNodeTest, RootWorldTransformIsItsLocalOne)
{
    SceneNode node;
    EXPECT_EQ(node.getWorldTransform(), math::Transform3<float>());
    const math::Transform3<float> t({3, 4, 5}, aboutY(0.3f), {1, 2, 3});
    node.setTransform(t);
    // An exact comparison works because a node without a parent has nothing to combine, so no
    // rounding occurs.
    EXPECT_EQ(node.getWorldTransform(), t);
}

TEST(SceneNodeTest, FullInheritanceComposesParentAndLocal)
{
    ParentChild tree;
    EXPECT_EQ(tree.child->getInheritFlags(), 1535);
    const math::Transform3<float>& w = tree.child->getWorldTransform();
    // The child's (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and then moved by the
    // parent's (1, 0, 0).
    expectNear(w.position, {1, 0, -2});
    expectNear(w.scale, {2, 2, 2});
    EXPECT_NEAR(w.orientation.w, aboutY(math::kHalfPi).w, kTol);
    EXPECT_NEAR(w.orientation.y, aboutY(math::kHalfPi).y, kTol);
}

TEST(SceneNodeTest, ClearedRotationKeepsOwnOrientationAndUnrotatedPosition)
{
    ParentChild tree;
    const math::Quaternion<float> own = aboutY(0.25f);
    tree.child->setOrientation(own);
    // With the turn left out, x becomes 1 * 2 + 1 = 3 and z stays 0. The orientation is the
    // child's own, unchanged, hence the exact comparison below.
    tree.child->setInheritFlags(SceneNode::ALL & ~SceneNode::ROTATION);
    const math::Transform3<float>& w = tree.child->getWorldTransform();
    EXPECT_EQ(w.orientation, own);
    // Scaled by the parent, not rotated, then moved by the parent.
    expectNear(w.position, {3, 0, 0});
    expectNear(w.scale, {2, 2, 2});
}

TEST(SceneNodeTest, InheritFlagTable)
{
    // Each row starts from the child at (1, 0, 0). SCALE flags change only the scale, and
    // SCALED_POSITION flags only the position. The last row shows the order: x is scaled to 2
    // before the turn, so z ends at -2 although no z flag is set. Scaling after the turn would
    // leave -1.
    struct Case {
        int flags;
        Vector3<float> position;
        Vector3<float> scale;
    } cases[] = {
        {0, {1, 0, 0}, {1, 1, 1}},
        {SceneNode::POSITION_X | SceneNode::POSITION_Y | SceneNode::POSITION_Z, {2, 0, 0}, {1, 1, 1}},
        {SceneNode::SCALE_X | SceneNode::SCALE_Z, {1, 0, 0}, {2, 1, 2}},
        {SceneNode::SCALED_POSITION_X, {2, 0, 0}, {1, 1, 1}},
        {SceneNode::ROTATION, {0, 0, -1}, {1, 1, 1}},
        {SceneNode::ROTATION | SceneNode::SCALED_POSITION_X | SceneNode::POSITION_X, {1, 0, -2}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        // A new tree for each row keeps flags and cached transforms from carrying over.
        ParentChild tree;
        tree.child->setInheritFlags(c.flags);
        const math::Transform3<float>& w = tree.child->getWorldTransform();
        // Names the row in failure messages, which would otherwise point only into expectNear.
        SCOPED_TRACE(c.flags);
        expectNear(w.position, c.position);
        expectNear(w.scale, c.scale);
    }
}

TEST(SceneNodeTest, MovingAParentDirtiesTheSubtreeLazily)
{
    SceneNode root;
    SceneNode* a = new SceneNode("a");
    SceneNode* b = new SceneNode("b");
    a->setParent(&root);
    b->setParent(a);
    b->setPosition({0, 1, 0});
    // This read comes before the move on purpose: it makes b compute its world transform, so the
    // next check would expose a stale result.
    expectNear(b->getWorldTransform().position, {0, 1, 0});
    root.translate({5, 0, 0});
    expectNear(b->getWorldTransform().position, {5, 1, 0});
    // setHeight changes y. With x back at 0 and z at -1, b ends at (0, 2 + 1, -1).
    root.setHeight(2);
    root.setPositionZ(-1);
    root.setPositionX(0);
    expectNear(b->getWorldTransform().position, {0, 3, -1});
}

TEST(SceneNodeTest, SetParentToCurrentParentMovesToTheEnd)
{
    SceneNode root;
    SceneNode* a = new SceneNode("a");
    SceneNode* b = new SceneNode("b");
    a->setParent(&root);
    b->setParent(&root);
    // The node is taken out and appended again, so the order goes from a, b to b, a and a appears
    // only once.
    a->setParent(&root);
    // ASSERT stops the test here if the size is wrong, before the elements are indexed.
    ASSERT_EQ(root.getChildren().size(), 2u);
    EXPECT_EQ(root.getChildren()[0], b);
    EXPECT_EQ(root.getChildren()[1], a);
}

TEST(SceneNodeTest, ReparentingCarriesTheSceneToNodesAndObjects)
{
    Scene sceneA, sceneB;
    SceneNode* branch = new SceneNode("branch");
    SceneNode* leaf = new SceneNode("leaf");
    leaf->setParent(branch);
    Probe probe;
    probe.setSceneNode(leaf);
    // The branch is not in a scene yet, so being attached to a node does not give the object one.
    EXPECT_EQ(probe.getScene(), nullptr);

    branch->setParent(sceneA.getRootNode());
    EXPECT_EQ(leaf->getScene(), &sceneA);
    EXPECT_EQ(probe.getScene(), &sceneA);
    EXPECT_EQ(probe.getSceneFromNode(), &sceneA);

    branch->setParent(sceneB.getRootNode());
    EXPECT_EQ(probe.getScene(), &sceneB);
    EXPECT_EQ(sceneA.getRootNode()->getChildren().size(), 1u); // only the sun node is left

    // Attached after the branch joined the scene, so it takes the scene from the node at once
    // instead of through a reparenting.
    Probe late;
    late.setSceneNode(branch);
    EXPECT_EQ(late.getScene(), &sceneB);
    branch->setParent(nullptr);
    EXPECT_EQ(probe.getScene(), nullptr);
    EXPECT_EQ(late.getScene(), nullptr);
    // Once unparented, the branch is owned by the test. Deleting it takes leaf along, while both
    // probes are still attached and outlive their nodes.
    delete branch;
}

TEST(SceneNodeTest, BoxesCoverOnlyTheNodesOwnObjects)
{
    SceneNode root;
    SceneNode* child = new SceneNode("child");
    child->setParent(&root);
    Probe inChild;
    inChild.setLocalAABB({{0, 0, 0}, {1, 1, 1}});
    inChild.setSceneNode(child);
    // Only the child holds an object so far. Its box is not merged upwards, so the root's boxes
    // stay invalid.
    EXPECT_FALSE(root.getAABB().isValid());
    EXPECT_FALSE(root.getWorldAABB().isValid());

    root.setPosition({10, 0, 0});
    Probe a, b;
    a.setLocalAABB({{0, 0, 0}, {1, 1, 1}});
    b.setLocalAABB({{-1, 2, 0}, {0, 3, 1}});
    a.setSceneNode(&root);
    b.setSceneNode(&root);
    // The union of x 0..1 with -1..0 and y 0..1 with 2..3 gives (-1, 0, 0) to (1, 3, 1). The gap
    // between y = 1 and y = 2 is covered too.
    const math::AABB3<float> local = root.getAABB();
    expectNear(local.minimum, {-1, 0, 0});
    expectNear(local.maximum, {1, 3, 1});
    // The root's position shifts the local box by 10 along x, giving 9 to 11.
    const math::AABB3<float> world = root.getWorldAABB();
    expectNear(world.minimum, {9, 0, 0});
    expectNear(world.maximum, {11, 3, 1});
    // The child's box follows the root.
    expectNear(child->getWorldAABB().minimum, {10, 0, 0});
    a.setSceneNode(nullptr);
    b.setSceneNode(nullptr);
    inChild.setSceneNode(nullptr);
}

TEST(SceneNodeTest, TraversalVisitsObjectsBeforeChildrenAndHonoursMasks)
{
    std::vector<int> visits;
    SceneNode root;
    SceneNode* c1 = new SceneNode("c1");
    SceneNode* c2 = new SceneNode("c2");
    SceneNode* grandChild = new SceneNode("g");
    c1->setParent(&root);
    c2->setParent(&root);
    grandChild->setParent(c1);
    Probe p[5];
    // Probe i hangs on where[i]; the root gets both the first and the last one, to show that its
    // objects come together before any child.
    SceneNode* where[5] = {&root, c1, grandChild, c2, &root};
    for (int i = 0; i < 5; ++i) {
        p[i].tag = i;
        p[i].visits = &visits;
        p[i].setSceneNode(where[i]);
    }
    // Hidden from the mask: its node's children are still visited.
    p[1].setVisibilityMask(0x2);
    // 0x2 and 0x1 share no bit, so probe 1 is skipped. The walk is depth first: the root's 0 and
    // 4, then 2 below c1, then 3 on c2.
    root.updateRenderQueue(nullptr, 0, 0x1);
    EXPECT_EQ(visits, (std::vector<int>{0, 4, 2, 3}));
    for (Probe& probe : p)
        probe.setSceneNode(nullptr);
}

TEST(SceneNodeTest, DeletingANodeDetachesEachObjectOnce)
{
    Scene scene;
    SceneNode* branch = new SceneNode("branch");
    SceneNode* leaf = new SceneNode("leaf");
    branch->setParent(scene.getRootNode());
    leaf->setParent(branch);
    Probe onBranch, onLeaf, second;
    onBranch.setSceneNode(branch);
    onLeaf.setSceneNode(leaf);
    second.setSceneNode(leaf);
    // Deletes leaf as well, so the probes on both levels must be released.
    delete branch;
    for (Probe* p : {&onBranch, &onLeaf, &second}) {
        EXPECT_EQ(p->attached, 1);
        EXPECT_EQ(p->detached, 1);
        EXPECT_EQ(p->getSceneNode(), nullptr);
        EXPECT_EQ(p->getScene(), nullptr);
    }
    // The deleted branch has also left its parent's list; the scene's own sun node remains.
    EXPECT_EQ(scene.getRootNode()->getChildren().size(), 1u);
}

TEST(SceneNodeTest, DeletingAnObjectDetachesIt)
{
    SceneNode node;
    Probe* p = new Probe;
    Probe keep;
    p->setSceneNode(&node);
    keep.setSceneNode(&node);
    delete p;
    // The deleted probe has removed itself from the node's list, and the other one keeps its
    // place.
    ASSERT_EQ(node.getObjects().size(), 1u);
    EXPECT_EQ(node.getObjects()[0], &keep);
    keep.setSceneNode(nullptr);
    EXPECT_EQ(keep.detached, 1);
    EXPECT_TRUE(node.getObjects().empty());
}

TEST(SceneNodeTest, NamesAreOptional)
{
    SceneNode unnamed;
    EXPECT_EQ(unnamed.getName(), "");
    SceneNode named("kitchen");
    EXPECT_EQ(named.getName(), "kitchen");
    named.setName("");
    EXPECT_EQ(named.getName(), "");
}

TEST(SceneNodeTest, MisuseIsRefusedSafely)
{
    dmvtest::LogCapture log;
    SceneNode root;
    SceneNode* child = new SceneNode("child");
    child->setParent(&root);
    // This would close a loop of parents. The call is refused with an error and the root stays
    // without a parent.
    root.setParent(child);
    EXPECT_EQ(root.getParent(), nullptr);
    EXPECT_TRUE(log.contains(Logger::ERROR, "descendant of itself"));
    // A node cannot be its own parent either; the refused call leaves the existing parent in
    // place.
    child->setParent(child);
    EXPECT_EQ(child->getParent(), &root);

    // Attaching twice, or directly to a second node, keeps the object in one list.
    Probe p;
    root.attachObject(&p);
    root.attachObject(&p);
    // Attaching to another node moves the object: it leaves the root's list, so one list at most
    // ever holds it.
    child->attachObject(&p);
    EXPECT_TRUE(root.getObjects().empty());
    ASSERT_EQ(child->getObjects().size(), 1u);
    EXPECT_EQ(p.getSceneNode(), child);
    root.detachObject(&p); // not attached there: nothing happens
    EXPECT_EQ(p.getSceneNode(), child);
    p.setSceneNode(nullptr);
}

TEST(SceneNodeTest, TransformsInTheFrameOfAnAncestorRoundTrip)
{
    // top (turned, moved) -> frame (scaled) -> pin (keeps its own scale) -> leaf
    SceneNode top, frame, pin, leaf;
    top.setTransform({{10, 0, -3}, aboutY(0.7f), {1, 1, 1}});
    frame.setParent(&top);
    frame.setTransform({{1, 2, 0}, {1, 0, 0, 0}, {2, 3, 1}});
    pin.setParent(&frame);
    // Only the scale flags are cleared, so the pin still takes its position and rotation from the
    // frame.
    pin.setInheritFlags(SceneNode::ALL & ~(SceneNode::SCALE_X | SceneNode::SCALE_Y | SceneNode::SCALE_Z));
    pin.setPosition({1, 1, 0});
    leaf.setParent(&pin);
    leaf.setPosition({0.5f, -0.5f, 0});

    // The pin's (1, 1, 0) plus the leaf's (0.5, -0.5, 0) gives (1.5, 0.5, 0). The result is in the
    // frame's own coordinates, so the frame's position and its scale of (2, 3, 1) do not enter.
    const math::Transform3<float> inFrame = leaf.getTransformInFrameOf(&frame);
    EXPECT_NEAR(inFrame.position.x, 1.5f, kTol);
    EXPECT_NEAR(inFrame.position.y, 0.5f, kTol);
    EXPECT_NEAR(inFrame.scale.x, 1.0f, kTol) << "the pin does not take the frame's scale";
    // Relative to itself a node has the default transform.
    EXPECT_EQ(pin.getTransformInFrameOf(&pin), math::Transform3<float>());
    // A null ancestor means the world, so the result must agree with getWorldTransform().
    const math::Vector3<float> world = leaf.getTransformInFrameOf(nullptr).position;
    const math::Vector3<float> expected = leaf.getWorldTransform().position;
    EXPECT_NEAR(world.x, expected.x, kTol);
    EXPECT_NEAR(world.z, expected.z, kTol);

    // A point in top's frame, expressed in pin's frame, lands back where it was.
    const math::Vector3<float> p(4, 5, 6);
    // The two calls are inverses: the first takes p from top's frame into the pin's, the second
    // takes it back.
    const math::Vector3<float> local = pin.pointFromFrameOf(&top, p);
    const math::Vector3<float> back = pin.getTransformInFrameOf(&top).transformPoint(local);
    EXPECT_NEAR(back.x, p.x, kTol);
    EXPECT_NEAR(back.y, p.y, kTol);
    EXPECT_NEAR(back.z, p.z, kTol);

    // These nodes are locals, so they are unlinked from the leaf upwards and none is still
    // another's child when the destructors run.
    leaf.setParent(nullptr);
    pin.setParent(nullptr);
    frame.setParent(nullptr);
}
