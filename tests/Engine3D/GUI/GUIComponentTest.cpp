/*
 * Tests how components are laid out in a tree: size, position, edges, anchors, visibility and the
 * conversion between GUI units and pixels. Most tests build a GUIStage, hang Recorder components
 * under its layer's root, change one of them and compare the resulting sizes, positions or pixel
 * rectangles. The scale comes from the viewport, whose shorter side spans two units, so pixel
 * sizes can be converted only once a component is in a layer that has a viewport. Components stay
 * with the tree unless a test removes them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Engine3D/GUI/GUIComponent.h"
#include "Engine3D/GUI/GUILayer.h"
#include "Engine3D/Scene/SceneNode.h"
#include "GUITestSupport.h"

using namespace engine3D;
using dmvtest::GUIStage;
using dmvtest::Recorder;

namespace {

// In GUI units; at 450 pixels to the unit this is less than a hundredth of a pixel.
constexpr float kTolerance = 1e-5f;

void expectNear(const math::Vector2<float>& actual, float x, float y, const char* what)
{
    EXPECT_NEAR(actual.x, x, kTolerance) << what;
    EXPECT_NEAR(actual.y, y, kTolerance) << what;
}

} // namespace

// At 1600 by 900 the height is the shorter side and spans 2 units, so the width spans 2 * 1600 /
// 900 = 3.5555556. In portrait the two swap.
TEST(GUIComponentTest, RootSpansTheViewportWithTheShorterSideTwoUnits)
{
    struct Case {
        int width, height;
        float rootWidth, rootHeight, aspect;
    } cases[] = {
        {1600, 900, 3.5555556f, 2.0f, 1.7777778f},
        {900, 1600, 2.0f, 3.5555556f, 1.0f},
        {500, 500, 2.0f, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        GUIStage stage(c.width, c.height);
        GUIComponent* root = stage.layer->getRoot();
        expectNear(root->getSize(), c.rootWidth, c.rootHeight, "root size");
        // The aspect column equals half the root's width in all three cases. Half the width
        // divided by the layer's distance is therefore the same tangent for every viewport shape,
        // and the root keeps filling the view.
        EXPECT_NEAR(stage.layer->getNode()->getTransform().position.z, -c.aspect / std::tan(0.92399782f), kTolerance);
        EXPECT_EQ(root->pixelRect(), (GUIPixelRect{0, 0, c.width, c.height})) << c.width << "x" << c.height;
        EXPECT_EQ(root->pixelSize(), GUIPixel(c.width, c.height));
        EXPECT_EQ(root->getName(), "ROOT");
        EXPECT_TRUE(root->isKeyFocusable());
    }
}

TEST(GUIComponentTest, PixelRectanglesAndSizesFollowTheViewport)
{
    GUIStage stage(1600, 900);
    // The viewport's own offset is added to pixel rectangles, but not to pixel sizes or GUI
    // positions.
    stage.viewport.setPosition(10, 20);
    auto* c = new Recorder("box");
    stage.layer->getRoot()->addChild(c);
    c->setPixelSize(400, 300);
    expectNear(c->getSize(), 400.0f / 450.0f, 300.0f / 450.0f, "GUI size");
    EXPECT_EQ(c->pixelRect(), (GUIPixelRect{10 + 600, 20 + 300, 400, 300}));
    EXPECT_EQ(c->pixelSize(), GUIPixel(400, 300));
    // GUI y grows upwards while pixel y grows downwards, so +0.5 moves the box up by 225 pixels.
    c->setPosition({-1.0f, 0.5f});
    expectNear(c->screenPosition(), -1.0f, 0.5f, "moved");
    // Centre at 800 - 450 px, 450 - 225 px; the rectangle's corner half its size away.
    EXPECT_EQ(c->pixelRect(), (GUIPixelRect{10 + 150, 20 + 75, 400, 300}));
}

TEST(GUIComponentTest, ValuesAHairBelowAnIntegerRoundUp)
{
    // Fractions are cut off towards zero, so -0.5 gives 0 and not -1, unless the value is within a
    // tiny distance of the next integer. 299.99997f is the float just below 300 and must give 300,
    // while 2.9999f is far enough away to give 2. NaN becomes 0, and a value too large for an int
    // stops at its maximum.
    const std::pair<float, int> cases[] = {
        {2.9999999f, 3}, {2.9999f, 2}, {3.0f, 3}, {0.5f, 0}, {-0.5f, 0}, {1599.99f, 1599},
        {299.99997f, 300}, {1599.9998f, 1600},
        {std::numeric_limits<float>::quiet_NaN(), 0}, {1e20f, 2147483647},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(GUIComponent::toPixel(value), expected) << value;
}

TEST(GUIComponentTest, EdgeBitsDecideWhetherAChildStretchesOrKeepsItsSize)
{
    GUIStage stage;
    auto* parent = new Recorder("parent");
    stage.layer->getRoot()->addChild(parent);
    // Set before the children are added, so their stretching is measured from 2 by 1. Growing to 3
    // by 2 then adds 1 on both axes, which takes the stretching child from 1 by 1 to 2 by 2.
    parent->setSize({2.0f, 1.0f});

    auto* stretching = new Recorder("stretching");
    for (int edge = 0; edge < 4; ++edge)
        stretching->setEdgeFixed(edge, false);
    parent->addChild(stretching);
    auto* corner = new Recorder("corner");
    corner->setAnchor(GUIComponent::AnchorTopRight);
    parent->addChild(corner);
    expectNear(corner->screenPosition(), 1.0f, 0.5f, "hangs from the parent's top-right corner");

    parent->setSize({3.0f, 2.0f});
    expectNear(parent->getSize(), 3.0f, 2.0f, "parent");
    expectNear(stretching->getSize(), 2.0f, 2.0f, "grows by the parent's growth");
    expectNear(corner->getSize(), 1.0f, 1.0f, "keeps its size");
    expectNear(corner->screenPosition(), 1.5f, 1.0f, "follows the corner");

    parent->setPosition({0.5f, -0.25f});
    expectNear(stretching->screenPosition(), 0.5f, -0.25f, "moves with its parent");
    expectNear(corner->screenPosition(), 2.0f, 0.75f, "moves with its parent");
}

// From a size of 1 by 1 the edges start at -0.5 and 0.5. Growing to 3 by 2 puts the 2 extra units
// of width on the right edge and the 1 extra unit of height on the top edge, which shifts the
// centre to (1, 0.5).
TEST(GUIComponentTest, OneFixedEdgeTakesNoneOfTheChange)
{
    GUIStage stage;
    auto* c = new Recorder("c");
    stage.layer->getRoot()->addChild(c);
    c->setEdgeFixed(GUIComponent::EdgeRight, false); // only the left bit of the pair set
    c->setEdgeFixed(GUIComponent::EdgeTop, false);
    c->setSize({3.0f, 2.0f});
    EXPECT_NEAR(c->getEdgePosition(GUIComponent::EdgeLeft).x, -0.5f, kTolerance);
    EXPECT_NEAR(c->getEdgePosition(GUIComponent::EdgeRight).x, 2.5f, kTolerance);
    EXPECT_NEAR(c->getEdgePosition(GUIComponent::EdgeBottom).y, -0.5f, kTolerance);
    EXPECT_NEAR(c->getEdgePosition(GUIComponent::EdgeTop).y, 1.5f, kTolerance);
    expectNear(c->screenPosition(), 1.0f, 0.5f, "centre between the edges");
}

TEST(GUIComponentTest, SizeRequestsAreClampedAndEqualOnesIgnored)
{
    GUIStage stage;
    auto* c = new Recorder("c");
    stage.layer->getRoot()->addChild(c);
    c->setSize({-2.0f, 0.5f});
    expectNear(c->getSize(), 0.0f, 0.5f, "negative clamps to 0");
    c->setMinimumSize({0.25f, 0.25f});
    c->setMaximumSize({1.0f, 1.0f});
    c->setSize({0.0f, 5.0f});
    expectNear(c->getSize(), 0.25f, 1.0f, "limits");
    // Held by value, so a request that moved the edge node, even slightly, would show in the exact
    // comparison.
    const math::Vector3<float> before = c->getEdgeNode(GUIComponent::EdgeLeft)->getTransform().position;
    c->setSize({0.25f, 1.0f});
    EXPECT_EQ(c->getEdgeNode(GUIComponent::EdgeLeft)->getTransform().position, before) << "equal request";
}

// A pixel size asked for too early is kept and converted later. At 1600 by 900 one unit is 450
// pixels, so 90 by 45 becomes 0.2 by 0.1 as soon as the outer component joins the layer, although
// it is the outer one that gets attached.
TEST(GUIComponentTest, DetachedPixelSizeTakesEffectWhenAdded)
{
    GUIStage stage(1600, 900);
    auto* outer = new Recorder("outer");
    auto* inner = new Recorder("inner");
    inner->setPixelSize(90, 45);
    expectNear(inner->getSize(), 1.0f, 1.0f, "nothing to convert with yet");
    outer->addChild(inner);
    expectNear(inner->getSize(), 1.0f, 1.0f, "the parent is detached too");
    stage.layer->getRoot()->addChild(outer);
    expectNear(inner->getSize(), 0.2f, 0.1f, "applied on attach");
    EXPECT_EQ(inner->pixelSize(), GUIPixel(90, 45));
    EXPECT_EQ(inner->getLayer(), stage.layer.get());

    // Attached before the layer has a viewport: applied when the viewport's size arrives.
    GUILayer early;
    auto* waiting = new Recorder("waiting");
    early.getRoot()->addChild(waiting);
    waiting->setPixelSize(450, 225);
    expectNear(waiting->getSize(), 1.0f, 1.0f, "no viewport yet");
    Viewport later;
    // Here one unit is 225 pixels, so 450 by 225 becomes 2 by 1.
    later.setSize(900, 450);
    early.setViewport(&later);
    expectNear(waiting->getSize(), 2.0f, 1.0f, "half the viewport, applied with it");
    // The viewport is declared after the layer and is destroyed first, so the layer has to let go
    // of it.
    early.setViewport(nullptr);
}

// A component is visible when neither it nor an ancestor is hidden. The recorder notes false for
// hiding and true for showing; setting a value that is already in force adds no entry.
TEST(GUIComponentTest, VisibilityWalksUpTheTree)
{
    GUIStage stage;
    auto* parent = new Recorder("parent");
    auto* child = new Recorder("child");
    stage.layer->getRoot()->addChild(parent);
    parent->addChild(child);
    EXPECT_TRUE(child->isVisible());

    parent->setVisible(false);
    EXPECT_EQ(parent->hiddenChanges, std::vector<bool>{false});
    EXPECT_FALSE(child->isVisible());
    child->setVisible(false);
    EXPECT_TRUE(child->hiddenChanges.empty()) << "already hidden through its parent";
    child->setVisible(true);
    EXPECT_EQ(child->hiddenChanges, std::vector<bool>{true}) << "reported even under a hidden parent";
    EXPECT_FALSE(child->isVisible());
    parent->setVisible(true);
    EXPECT_TRUE(child->isVisible());
    parent->setVisible(true);
    EXPECT_EQ(parent->hiddenChanges, (std::vector<bool>{false, true}));
    EXPECT_TRUE(child->isPickable());
}

TEST(GUIComponentTest, RemovedChildKeepsItsShapeAndOutlivesItsFormerParent)
{
    GUIStage stage;
    auto* parent = new Recorder("parent");
    stage.layer->getRoot()->addChild(parent);
    auto* child = new Recorder("child");
    child->setEdgeFixed(GUIComponent::EdgeLeft, false);
    parent->addChild(child);
    child->setSize({0.5f, 0.75f});
    parent->removeChild(child);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getLayer(), nullptr);
    delete parent; // its nodes go; the child's edges must not be among them
    // After removeChild the test owns the child, which must survive its former parent. It is taken
    // out of the tree again at the end, before the unique_ptr deletes it.
    std::unique_ptr<Recorder> kept(child);
    stage.layer->getRoot()->addChild(kept.get());
    expectNear(kept->getSize(), 0.5f, 0.75f, "shape kept");
    stage.layer->getRoot()->removeChild(kept.get());
}

// Adding an ancestor below its own descendant, or a component to itself, must leave the tree as it
// was.
TEST(GUIComponentTest, ACycleIsRefused)
{
    GUIStage stage;
    auto* a = new Recorder("a");
    auto* b = new Recorder("b");
    stage.layer->getRoot()->addChild(a);
    a->addChild(b);
    b->addChild(a);
    EXPECT_EQ(a->getParent(), stage.layer->getRoot());
    EXPECT_EQ(b->getParent(), a);
    stage.layer->getRoot()->addChild(stage.layer->getRoot());
    EXPECT_EQ(stage.layer->getRoot()->getChildren().size(), 1u);
}

// One unit is 50 pixels here, so the root measures 4 by 2 units and a default child is 50 pixels
// square, placed at (200 - 50) / 2 = 75 and (100 - 50) / 2 = 25.
TEST(GUIComponentTest, DumpIndentsEachLevelByATab)
{
    GUIStage stage(200, 100);
    auto* a = new Recorder("a");
    stage.layer->getRoot()->addChild(a);
    a->addChild(new Recorder("b"));
    testing::internal::CaptureStdout();
    stage.layer->getRoot()->dump("");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("pixel coords : x=0 y=0 w=200 h=100\nsize w=4.000000 h=2.000000\ngeometryWorldPos x="), 0u)
        << out;
    EXPECT_NE(out.find("\n\tpixel coords : x=75 y=25 w=50 h=50\n\tsize w=1.000000 h=1.000000\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("\n\t\tpixel coords : "), std::string::npos) << out;
}

// A component's rectangle can be had in two ways, from the layout and from the scene nodes. Both
// must agree after every kind of change, also for components that only inherit it from a parent.
TEST(GUIComponentTest, TheLaidOutRectangleMatchesTheSceneAfterEveryOperation)
{
    GUIStage stage(1280, 720);
    GUIComponent* root = stage.layer->getRoot();
    auto* full = new Recorder("full");
    for (int edge = 0; edge < 4; ++edge)
        full->setEdgeFixed(edge, false);
    root->addChild(full);
    auto* box = new Recorder("box");
    box->setAnchor(GUIComponent::AnchorBottomLeft);
    full->addChild(box);
    auto* inner = new Recorder("inner");
    inner->setEdgeFixed(GUIComponent::EdgeTop, false);
    box->addChild(inner);
    const std::vector<GUIComponent*> all{root, full, box, inner};
    auto check = [&](const char* step) {
        for (GUIComponent* c : all) {
            EXPECT_EQ(c->laidOutPixelRect(), c->pixelRect()) << step << " " << c->getName();
            EXPECT_NEAR(c->laidOutScreenPosition().x, c->screenPosition().x, 1e-5f) << step << " " << c->getName();
            EXPECT_NEAR(c->laidOutScreenPosition().y, c->screenPosition().y, 1e-5f) << step << " " << c->getName();
        }
    };
    check("built");
    full->setPixelSize(1280, 720);
    check("full view");
    box->setPosition({0.4f, 0.3f});
    check("moved");
    inner->setSize({0.25f, 2.0f});
    check("resized");
    box->setSize({1.5f, 0.5f});
    check("parent resized");
    inner->setEdgeFixed(GUIComponent::EdgeLeft, false);
    check("edge freed");
    // The shorter side goes from the height, 720, to the width, 800, so the scale changes from 360
    // to 400 pixels per unit along with the shape.
    stage.viewport.setSize(800, 1000);
    check("portrait viewport");
    box->setAnchor(GUIComponent::AnchorTopRight);
    check("re-anchored");
}
