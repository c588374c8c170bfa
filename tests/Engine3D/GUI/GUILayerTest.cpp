/*
 * Checks which component a GUI layer sends each event to, and how long it holds on to that choice.
 * The tests feed raw input into the layer and read back what Recorder children stored, per
 * component through handlers() or across components through the shared journal. Mouse, wheel, key
 * and drag events reach their handler inside the call, while touches wait in a queue until
 * update() runs. The roles followed here are mouse target, drag target, key focus, key owner and
 * touch capture, and none of them may outlive the component that holds it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Engine3D/GUI/GUILayer.h"
#include "Engine3D/Scene/SceneNode.h"
#include "GUITestSupport.h"
#include "support/TestSupport.h"

using namespace engine3D;
using dmvtest::GUIStage;
using dmvtest::Recorder;

namespace {

class GUILayerTest : public ::testing::Test {
protected:
    GUIStage stage;
    // Shared by several recorders to show the order of events between them. Members are destroyed
    // in reverse, so this goes before stage, and no handler that writes to it may run while the
    // layer is torn down.
    std::vector<std::string> journal;
    GUILayer& layer() { return *stage.layer; }
};

// Destroys itself in its press handler.
class SelfDestructing : public GUIComponent {
public:
    // Needs an instance made with new, and nothing may touch a member after the delete. The layer
    // is still in the middle of its own dispatch when this returns, so it has to finish without
    // the component it just called.
    void onMousePress(GUIMouseEvent&) override { delete this; }
    void onKeyPress(GUIKeyEvent&) override { delete this; }
    void onDragEnter(GUIDragAndDropEvent& e) override
    {
        // Refusing before the delete makes the layer carry the offer on to the root although the
        // component that refused is already gone.
        e.accepted = false;
        delete this;
    }
};

} // namespace

TEST_F(GUILayerTest, PointerEventsGoToTheFirstChildRelocated)
{
    Recorder* full = stage.addFullView("full");
    auto* second = new Recorder("second");
    layer().getRoot()->addChild(second);
    // The middle of the view also lies inside second, whose default square covers 575 to 1025
    // across and 225 to 675 down. The press still goes to full, so child order decides here and
    // not position.
    layer().mousePress(Left, Left, Ctrl, 800, 450);
    // Left is among the held buttons, so this move arrives as a drag; with no button held the same
    // call gives a hover.
    layer().mouseMove(0, Left, 0, 1600, 0);
    layer().wheel(0, Shift, 0, 900, GUIWheelEvent::Vertical, 120);
    layer().rotateGesture(0, 0, 10, 10, 2, 30);
    layer().mouseRelease(Left, Left, 0, 1600, 0);
    EXPECT_TRUE(second->received.empty());
    ASSERT_EQ(full->handlers(),
              (std::vector<std::string>{"MousePress", "MouseDrag", "Wheel", "RotateGesture", "MouseRelease"}));
    const dmvtest::GUIReceived& press = full->received[0];
    EXPECT_FALSE(press.accepted) << "the relocated copy of a pointer event starts not accepted";
    EXPECT_EQ(press.modifiers, Ctrl);
    // full starts at pixel 0,0, so its local pixels equal those of the viewport. 800,450 is its
    // centre, which is 0 in both the local and the normalized system.
    EXPECT_EQ(press.localPixel, GUIPixel(800, 450));
    EXPECT_NEAR(press.localPosition.x, 0.0f, 1e-5f);
    EXPECT_NEAR(press.localNormalized.x, 0.0f, 1e-5f);
    // The drag to pixel 1600,0, the top right corner. The GUI plane is 2 high and 2 * 1600 / 900 =
    // 3.5555556 wide with its origin in the middle, so the corner is at x 1.7777778 and y 1.
    const dmvtest::GUIReceived& corner = full->received[1];
    EXPECT_NEAR(corner.position.x, 3.5555556f / 2, 1e-5f);
    EXPECT_NEAR(corner.position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.localNormalized.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.localNormalized.y, -1.0f, 1e-5f) << "local y grows downwards";
}

TEST_F(GUILayerTest, MouseTargetStaysWhileAButtonIsHeld)
{
    Recorder* full = stage.addFullView("full");
    layer().mousePress(Left, Left, 0, 1, 1);
    EXPECT_EQ(layer().getMouseTarget(), full);
    layer().mouseRelease(Left, Left, 0, 1, 1); // the front end adds the released button back
    EXPECT_EQ(layer().getMouseTarget(), full);
    // The second argument holds the buttons still down. At 0 the layer first delivers the release
    // to full and then clears the target, so two releases are recorded and the third call finds
    // nobody.
    layer().mouseRelease(Left, 0, 0, 1, 1);
    EXPECT_EQ(layer().getMouseTarget(), nullptr);
    layer().mouseRelease(Left, 0, 0, 1, 1);
    EXPECT_EQ(full->handlers(), (std::vector<std::string>{"MousePress", "MouseRelease", "MouseRelease"}))
        << "a release without a target does nothing";
    layer().mouseMove(0, 0, 0, 5, 5);
    EXPECT_EQ(full->handlers().back(), "MouseHover");
}

TEST_F(GUILayerTest, ARootWithoutChildrenReceivesTheEventsItself)
{
    layer().mousePress(Left, Left, 0, 3, 4);
    EXPECT_EQ(layer().getMouseTarget(), layer().getRoot());
    layer().touchPress(1, 3, 4);
    // A touch press is only queued by touchPress(); the capture appears once update() has handed
    // it out.
    layer().update(0.016f);
    EXPECT_EQ(layer().touchCapture(1), layer().getRoot());
    layer().dragEnter("material", nullptr, 3, 4);
    EXPECT_EQ(layer().getDragTarget(), nullptr) << "the root refuses by default";
}

TEST_F(GUILayerTest, QueuedMovesOfOneTouchCoalesce)
{
    Recorder* full = stage.addFullView("full");
    layer().touchPress(1, 100, 100);
    layer().touchPress(2, 200, 200);
    layer().update(0.0f);
    ASSERT_EQ(full->handlers(), (std::vector<std::string>{"TouchPress", "TouchPress"}));
    // Both presses were queued before the update, yet the first sees one touch and the second sees
    // two, so a touch enters the map when its press is dispatched and not when it is queued.
    EXPECT_EQ(full->received[0].touchCount, 1u);
    EXPECT_EQ(full->received[1].touchCount, 2u);
    full->received.clear();

    layer().touchMove(1, 110, 110);
    layer().touchMove(2, 210, 210);
    // Moves are merged by id, not only with the entry before them. This one replaces 110,110 of
    // touch 1 although a move of touch 2 was queued in between, so two entries remain.
    layer().touchMove(1, 120, 130);
    EXPECT_EQ(layer().queuedTouchCount(), 2u);
    layer().touchMove(2, 220, 220);
    // The release takes the place of the waiting move of touch 2. The update therefore hands out
    // two events, and 220,220 is not reported at all.
    layer().touchRelease(2, 230, 230);
    layer().update(0.0f);
    ASSERT_EQ(full->handlers(), (std::vector<std::string>{"TouchMove", "TouchRelease"}));
    EXPECT_EQ(full->received[0].touchId, 1);
    EXPECT_EQ(full->received[0].localPixel, GUIPixel(120, 130)) << "the later position";
    EXPECT_EQ(full->received[1].touchId, 2);
    EXPECT_EQ(full->received[1].touchCount, 2u) << "the released touch is still in the map";
    // The capture is dropped only after the release handler has run, while touch 1 keeps its own.
    EXPECT_EQ(layer().touchCapture(2), nullptr);
    EXPECT_EQ(layer().touchCapture(1), full);
}

TEST_F(GUILayerTest, TouchesOfUnknownIdsAreIgnored)
{
    Recorder* full = stage.addFullView("full");
    layer().touchMove(9, 1, 1);
    layer().touchRelease(8, 1, 1);
    layer().update(0.0f);
    EXPECT_TRUE(full->received.empty());
    // Checked after the update, so an ignored event may not stay behind in the queue either.
    EXPECT_EQ(layer().queuedTouchCount(), 0u);
}

TEST_F(GUILayerTest, KeyReleaseGoesToTheComponentThatGotThePress)
{
    Recorder* a = stage.addFullView("a", &journal);
    auto* b = new Recorder("b", &journal);
    layer().getRoot()->addChild(b);
    a->setKeyFocusable(true);
    b->setKeyFocusable(true);
    a->requestKeyFocus();
    layer().keyPress(70, 3, 0);
    // Focus moves while key 70 is still down. The layer remembers who got each press, so 65 goes
    // to b but the release of 70 still goes to a, which would otherwise not learn that its key
    // came up.
    b->requestKeyFocus();
    EXPECT_EQ(a->focus, (std::vector<std::string>{"in", "out:b"}));
    layer().keyPress(65, 38, 0);
    // Both releases return false, though the journal shows that the first one reached a. The
    // return value alone does not tell the two cases apart.
    EXPECT_FALSE(layer().keyRelease(70, 3, 0));
    EXPECT_FALSE(layer().keyRelease(70, 3, 0)) << "no press recorded any more";
    EXPECT_EQ(journal, (std::vector<std::string>{"a:KeyPress:70:3", "b:KeyPress:65:38", "a:KeyRelease:70:3"}));
}

TEST_F(GUILayerTest, ReleaseAllKeysGoesInAscendingKeyOrderWithTheSyntheticNativeKey)
{
    Recorder* a = stage.addFullView("a", &journal);
    a->setKeyFocusable(true);
    a->requestKeyFocus();
    // Pressed as 70 and then 65, so the ascending order of the releases cannot simply be the order
    // of the presses.
    layer().keyPress(70, 3, Shift);
    layer().keyPress(65, 38, 0);
    journal.clear();
    layer().releaseAllKeys();
    // The releases carry 33554431 in place of the native keys 3 and 38. The last one is for 70,
    // and its modifiers are 0 although that key was pressed with Shift.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:KeyRelease:65:33554431", "a:KeyRelease:70:33554431"}));
    EXPECT_EQ(a->received.back().modifiers, 0);
    EXPECT_EQ(layer().keyOwner(65), nullptr);
}

TEST_F(GUILayerTest, KeysWithoutAPressOrWithOddNativeCodesAreHarmless)
{
    Recorder* a = stage.addFullView("a", &journal);
    a->setKeyFocusable(true);
    a->requestKeyFocus();
    EXPECT_FALSE(layer().keyRelease(90, 52, 0)) << "never pressed";
    layer().releaseAllKeys();
    EXPECT_TRUE(journal.empty());
    // The native codes differ between press and release, -1 and then 0, and the pair still
    // matches, so the owner is found by key alone.
    layer().keyPress(0, -1, 0);
    layer().keyRelease(0, 0, 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:KeyPress:0:-1", "a:KeyRelease:0:0"}))
        << "native codes travel as given; the layer does not read them";
}

TEST_F(GUILayerTest, KeyFocusRules)
{
    dmvtest::LogCapture log;
    Recorder* a = stage.addFullView("a");
    a->requestKeyFocus();
    EXPECT_EQ(layer().getKeyFocus(), layer().getRoot()) << "not focusable";
    EXPECT_TRUE(log.contains(Logger::INFO, "WARNING : key focus requested on non-keyfocusable GUIComponent"));
    a->setKeyFocusable(true);
    a->requestKeyFocus();
    // A change of focus tells the old holder before the new one. Here a is both, so its own name
    // turns up as the next holder between the two entries for in.
    a->requestKeyFocus();
    EXPECT_EQ(a->focus, (std::vector<std::string>{"in", "out:a", "in"})) << "asking again runs out and in";
    auto* plain = new Recorder("plain");
    layer().getRoot()->addChild(plain);
    // Emptied so that the count below covers only the refused request for plain.
    log.clear();
    layer().setKeyFocus(plain);
    EXPECT_EQ(layer().getKeyFocus(), a) << "a refused request leaves the focus where it was";
    EXPECT_EQ(log.count(Logger::INFO), 1);
    EXPECT_EQ(a->focus.size(), 3u);
    // The old holder is told that nobody follows, yet the layer then reports the root as its focus
    // and not null.
    layer().setKeyFocus(nullptr);
    EXPECT_EQ(a->focus.back(), "out:null");
    EXPECT_EQ(layer().getKeyFocus(), layer().getRoot());
    // Made focusable so that being outside the tree is the only ground left for refusing it.
    Recorder outsider("outsider");
    outsider.setKeyFocusable(true);
    layer().setKeyFocus(&outsider);
    EXPECT_EQ(layer().getKeyFocus(), layer().getRoot()) << "not in this layer's tree";
}

TEST_F(GUILayerTest, ARefusedDragIsOfferedUpToTheRootAndTheNextMoveReturnsToTheFirstChild)
{
    Recorder* first = stage.addFullView("first", &journal);
    int record = 0;
    layer().dragEnter("material", &record, 10, 10);
    EXPECT_EQ(layer().getDragTarget(), nullptr) << "the first child and then the root refused";
    ASSERT_EQ(first->received.size(), 1u);
    // The recorder stores accepted before it writes its own answer, so true is what the layer sent
    // and not the reply of first.
    EXPECT_TRUE(first->received[0].accepted) << "each offer starts accepted";
    layer().drop("material", &record, 10, 10);
    layer().dragExit("material", &record, 10, 10);
    EXPECT_EQ(journal, (std::vector<std::string>{"first:DragEnter"})) << "no target: drop and exit do nothing";

    journal.clear();
    // Without a target, a move enters the first child again and then delivers itself in the same
    // call. Unlike dragEnter(), it keeps that child as target even though the child refuses.
    layer().dragMove("material", &record, 20, 30);
    EXPECT_EQ(layer().getDragTarget(), first);
    EXPECT_EQ(journal, (std::vector<std::string>{"first:DragEnter", "first:DragMove"}));

    // The first child changes: the old target hears of the exit, the new one of the entry.
    auto* second = new Recorder("second", &journal);
    second->acceptsDrags = true;
    layer().getRoot()->addChild(second);
    layer().getRoot()->removeChild(first);
    // Removal does not delete the child, so keep owns it until it goes back into the tree. It
    // returns behind second, which has become the first child in the meantime.
    std::unique_ptr<Recorder> keep(first);
    EXPECT_EQ(layer().getDragTarget(), nullptr) << "a component leaving the layer drops its role";
    layer().getRoot()->addChild(keep.release());
    layer().dragEnter("object", &record, 10, 10);
    EXPECT_EQ(layer().getDragTarget(), second);
    layer().dragMove("object", &record, 40, 50);
    layer().drop("object", &record, 40, 50);
    EXPECT_EQ(layer().getDragTarget(), second) << "a drop keeps the target";
    EXPECT_EQ(second->handlers(), (std::vector<std::string>{"DragEnter", "DragMove", "Drop"}));
    // The default square of 450 is centred: (1600 - 450) / 2 = 575 and (900 - 450) / 2 = 225.
    // Pixel 40,50 lies outside it, so the local pixel is negative, -535,-175, and the drop arrives
    // all the same.
    const GUIPixelRect rect = second->pixelRect();
    EXPECT_EQ(rect, (GUIPixelRect{575, 225, 450, 450}));
    EXPECT_EQ(second->received.back().pixel, GUIPixel(40, 50));
    EXPECT_EQ(second->received.back().localPixel, GUIPixel(40 - 575, 50 - 225));
}

TEST_F(GUILayerTest, NoViewportOrAnEmptyOneIsHarmless)
{
    GUILayer bare;
    EXPECT_EQ(bare.getViewportWidth(), 0);
    auto* c = new Recorder("c");
    bare.getRoot()->addChild(c);
    bare.mousePress(Left, Left, 0, 10, 10);
    bare.mouseMove(0, Left, 0, 20, 20);
    bare.wheel(0, 0, 5, 5, 2, 120);
    bare.touchPress(1, 5, 5);
    bare.update(0.0f);
    bare.dragEnter("t", nullptr, 1, 1);
    bare.dragMove("t", nullptr, 1, 1);
    // DragEnter is there twice because c and the root refused the first offer, which left no
    // target, so dragMove() had to enter c again.
    ASSERT_EQ(c->handlers(), (std::vector<std::string>{"MousePress", "MouseDrag", "Wheel", "TouchPress", "DragEnter",
                                                      "DragEnter", "DragMove"}));
    // The rectangle of c is empty at 0,0 without a viewport, so the local pixel equals the raw
    // one. The position depends on the viewport size and stays 0.
    EXPECT_EQ(c->received[0].localPixel, GUIPixel(10, 10));
    EXPECT_EQ(c->received[0].position, GUIPoint(0, 0));
    EXPECT_EQ(c->pixelRect(), GUIPixelRect{});
    EXPECT_EQ(bare.pixelToNormalized(3, 4), GUIPoint(0, 0));
    EXPECT_EQ(bare.normalizedToGUI(3, 4), GUIPoint(3, 4));
    // With no size to scale by, the input passes through and is cut to whole pixels, so 3.7
    // becomes 3 and not 4.
    EXPECT_EQ(bare.normalizedToPixel(3.7f, 4.2f), GUIPixel(3, 4));

    const math::Vector2<float> rootBefore = stage.layer->getRoot()->getSize();
    const float zBefore = stage.layer->getNode()->getTransform().position.z;
    // This viewport is already bound to the layer. A ratio such as 1600 / 0 must not get into the
    // root size or the depth of the node, so the last usable values stay.
    stage.viewport.setSize(1600, 0);
    stage.viewport.setSize(0, 0);
    EXPECT_EQ(stage.layer->getRoot()->getSize(), rootBefore) << "a zero side changes nothing";
    EXPECT_EQ(stage.layer->getNode()->getTransform().position.z, zBefore);
    stage.layer->mousePress(Left, Left, 0, 10, 10);
    stage.layer->touchPress(3, 1, 1);
    stage.layer->update(0.0f);
    EXPECT_EQ(stage.layer->getRoot()->pixelRect(), GUIPixelRect{});
}

TEST_F(GUILayerTest, ADestroyedComponentHoldsNoRole)
{
    Recorder* full = stage.addFullView("full");
    full->setKeyFocusable(true);
    full->requestKeyFocus();
    full->acceptsDrags = true;
    layer().mousePress(Left, Left, 0, 1, 1);
    layer().keyPress(65, 38, 0);
    layer().touchPress(4, 1, 1);
    layer().update(0.0f);
    layer().dragEnter("material", nullptr, 1, 1);
    // These roles are asserted first, because the null checks after the delete would also pass if
    // full had never held them.
    ASSERT_EQ(layer().getMouseTarget(), full);
    ASSERT_EQ(layer().getDragTarget(), full);
    ASSERT_EQ(layer().keyOwner(65), full);
    ASSERT_EQ(layer().touchCapture(4), full);
    auto* survivor = new Recorder("survivor");
    layer().getRoot()->addChild(survivor);

    // Deleting the component also takes it out of the root, which makes survivor the first child
    // for the hover at the end.
    delete full;
    EXPECT_EQ(layer().getMouseTarget(), nullptr);
    EXPECT_EQ(layer().getDragTarget(), nullptr);
    EXPECT_EQ(layer().keyOwner(65), nullptr);
    EXPECT_EQ(layer().touchCapture(4), nullptr);
    EXPECT_EQ(layer().getKeyFocus(), layer().getRoot()) << "focus falls back to the root";

    // Everything that follows reaches the survivor or nothing.
    layer().mouseRelease(Left, 0, 0, 1, 1);
    EXPECT_FALSE(layer().keyRelease(65, 38, 0));
    layer().touchMove(4, 2, 2);
    layer().touchRelease(4, 2, 2);
    layer().update(0.0f);
    layer().drop("material", nullptr, 1, 1);
    layer().releaseAllKeys();
    layer().mouseMove(0, 0, 0, 3, 3);
    EXPECT_EQ(survivor->handlers(), std::vector<std::string>{"MouseHover"});
}

TEST_F(GUILayerTest, AComponentDestroyedInItsOwnHandlerLeavesNothingBehind)
{
    layer().getRoot()->addChild(new SelfDestructing());
    layer().mousePress(Left, Left, 0, 1, 1);
    EXPECT_EQ(layer().getMouseTarget(), nullptr);
    // A stale entry in the child list would send the next event to freed memory.
    EXPECT_TRUE(layer().getRoot()->getChildren().empty());

    auto* keys = new SelfDestructing();
    keys->setKeyFocusable(true);
    layer().getRoot()->addChild(keys);
    keys->requestKeyFocus();
    layer().keyPress(65, 38, 0);
    EXPECT_EQ(layer().keyOwner(65), nullptr);
    EXPECT_EQ(layer().getKeyFocus(), layer().getRoot());

    layer().getRoot()->addChild(new SelfDestructing());
    layer().dragEnter("material", nullptr, 1, 1);
    EXPECT_EQ(layer().getDragTarget(), nullptr);
    // Makes the layer choose a receiver once more after all three deletions, with only the root
    // left to choose.
    layer().mouseMove(0, 0, 0, 1, 1);
}

TEST_F(GUILayerTest, TheRegistryUpdatesEveryLiveLayerAndItsTree)
{
    struct Counting : GUIComponent {
        int updates = 0;
        // Does not call the base class, and nested is still counted once, so the walk down the
        // tree does not depend on a component's own update().
        void update(float) override { ++updates; }
    };
    auto* counted = new Counting();
    layer().getRoot()->addChild(counted);
    auto* nested = new Counting();
    counted->addChild(nested);
    const auto& layers = GUILayerRegistry::instance().layers();
    EXPECT_NE(std::find(layers.begin(), layers.end(), &layer()), layers.end());
    GUILayerRegistry::instance().updateAll(0.016f);
    EXPECT_EQ(counted->updates, 1);
    EXPECT_EQ(nested->updates, 1);
    {
        // A layer registers itself when built and leaves when destroyed, so the count goes from 1
        // to 2 and back. These numbers hold only while no other layer is alive in the process.
        GUILayer other;
        EXPECT_EQ(GUILayerRegistry::instance().layers().size(), 2u);
    }
    EXPECT_EQ(GUILayerRegistry::instance().layers().size(), 1u);
}

TEST_F(GUILayerTest, TheLayerNodeHangsFromTheCameraNode)
{
    SceneNode camera;
    camera.setPosition({5, 6, 7});
    layer().attachToNode(&camera);
    EXPECT_EQ(layer().getNode()->getParent(), &camera);
    const math::Vector3<float> world = layer().getRoot()->getFrameNode()->getWorldTransform().position;
    EXPECT_NEAR(world.x, 5.0f, 1e-5f);
    // 1.7777778 is half the width of the plane, and divided by the tangent of 0.92399782 it gives
    // about 1.3425. The layer lies that far down the camera's z axis, less 0.001, so z is about
    // 5.658.
    EXPECT_NEAR(world.z, 7.0f - 1.7777778f / std::tan(0.92399782f) + 0.001f, 1e-5f);
    // camera goes out of scope before the stage does, so the layer's node is detached while its
    // parent still exists.
    layer().attachToNode(nullptr);
}
