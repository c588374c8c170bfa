/*
 * Drives the interaction component with hand-made mouse, key and gesture events and checks where
 * each one ends up: at the tool, at the camera, or as a request for another tool or browser. A
 * recording tool writes down its calls as strings, and a subclass of the component supplies that
 * tool and records the requests, so the expectations are plain lists in call order. The fixture
 * builds the site, camera and component around the application and takes them down in a fixed
 * order. Several tests clear the recorded list midway, so that an expectation covers only the
 * calls after that point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Core/Application/ApplicationFixture.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/Entity.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Interaction/GUIInteractionComponent.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Session/EditSession.h"
#include "Core/Tools/Tool.h"
#include "Utilities/UndoCommand.h"
#include "support/TestSupport.h"

namespace {

using engine3D::GUIGestureState;
using engine3D::GUIKeyEvent;
using engine3D::GUIMouseEvent;
using engine3D::GUIPositions;
using Strings = std::vector<std::string>;

// Writes down what reaches it; `takesDrags` says whether it keeps the recognised drags.
class RecordingTool : public core::Tool {
public:
    void cancel() override { seen.push_back("cancel"); }
    // edit() returns true with or without a session, so the press is recorded either way, after
    // its edit has begun.
    bool onMousePress(GUIMouseEvent& e) override { return edit("Press") && add("press", e); }
    bool onMouseDrag(GUIMouseEvent& e) override { return edit("Drag") && add("drag", e); }
    bool onMouseRelease(GUIMouseEvent& e) override { return add("release", e); }
    bool onTap(const GUIGestureState&) override { return note("tap"); }
    // The note comes first in the condition, so a drag the tool refuses is still recorded.
    bool onDragBegin(const GUIGestureState&) override { return note("dragBegin") && takesDrags; }
    bool onDragMove(const GUIGestureState&) override { return note("dragMove") && takesDrags; }
    bool onDragEnd(const GUIGestureState&) override { return note("dragEnd") && takesDrags; }
    bool onRotateGesture(engine3D::GUIGestureRotateEvent&) override { return note("rotate"); }
    bool onRotateGestureEnd(engine3D::GUIGestureRotateEvent&) override { return note("rotateEnd"); }

    bool add(const std::string& what, const GUIMouseEvent& e)
    {
        // Button 1 pressed at x = 10 becomes "press1@10"; y is not recorded.
        seen.push_back(what + std::to_string(e.button) + "@" + std::to_string(e.pixel.x));
        return true;
    }
    bool note(const std::string& what)
    {
        seen.push_back(what);
        return true;
    }
    // The recogniser turns clicks into taps besides the raw mouse calls; tests about the raw calls
    // remove them before comparing.
    void dropTaps() { seen.erase(std::remove(seen.begin(), seen.end(), "tap"), seen.end()); }
    // With a session, each press and drag begins an edit the tool keeps open.
    bool edit(const char* name)
    {
        if (session)
            edits.push_back(session->begin(name));
        return true;
    }
    Strings seen;
    bool takesDrags = false;
    // Null by default, so a test has to set it before presses and drags open edits.
    core::EditSession* session = nullptr;
    // Keeps the transactions alive after the mouse call returns; as locals they would be gone
    // before the test could look at their groups.
    std::vector<core::Transaction> edits;
};

// The component with a tool and the tool manager's answers of its own.
class Component : public core::GUIInteractionComponent {
public:
    explicit Component(core::EditorContext& context) : GUIInteractionComponent(context, nullptr) {}
    RecordingTool tool;
    // False makes currentTool() return null, the case in which drags and taps find no tool.
    bool withTool = true;
    int toolState = core::ToolStateSelection;
    // Tool and browser requests share one list, so their relative order is checked too: "browser0"
    // before "tool2".
    Strings requests;

protected:
    // The method is const but has to hand out a mutable tool, hence the cast on the component's
    // own member.
    core::Tool* currentTool() const override { return withTool ? const_cast<RecordingTool*>(&tool) : nullptr; }
    void selectTool(int state) override { requests.push_back("tool" + std::to_string(state)); }
    void selectBrowser(int state) override { requests.push_back("browser" + std::to_string(state)); }
    int selectedTool() const override { return toolState; }
};


// button is the one that changed and buttons the mask of those held, so a move passes 0 and Left.
// Only x varies, because it is the coordinate the recording tool writes down.
GUIMouseEvent mouse(int type, int button, int buttons, int x)
{
    const engine3D::GUIPixel p(x, 100);
    return GUIMouseEvent(type, 0, GUIPositions::unrelocated(p, {0, 0}, {0, 0}), button, buttons);
}

class InteractionTest : public dmvtest::ApplicationTest {
protected:
    InteractionTest()
    {
        // The application listens before the site is created, so that it can hear of the creation.
        sites.addListener(app.get());
        site = sites.createArchitectureSite();
        app->projectOpen = true;
        app->setCameraManager(&camera);
        component.reset(new Component(app->getContext()));
    }
    ~InteractionTest() override
    {
        // The component goes first, as it was built on the application's context. The camera is
        // then withdrawn from the application, which belongs to the base class and outlives the
        // camera member.
        component.reset();
        app->setCameraManager(nullptr);
        sites.removeAllArchitectureSites();
    }

    // Returns whether the key was accepted.
    bool key(bool press, int key, int nativeKey, int modifiers)
    {
        GUIKeyEvent e(press ? engine3D::KeyPress : engine3D::KeyRelease, modifiers, key, nativeKey);
        if (press)
            component->onKeyPress(e);
        else
            component->onKeyRelease(e);
        return e.accepted;
    }
    // Pushes one counting command as its own undo step: counter rises by 1 here and on redo, and
    // falls by 1 on undo.
    void step()
    {
        core::Transaction edit = app->getSession().begin("Edit");
        ASSERT_TRUE(site->getArchitecture()->pushCommand(new dmvtest::CountingCommand(&counter)));
        edit.end(true);
    }

    core::CameraManager camera{app->getContext()};
    core::ArchitectureSiteManager sites{nullptr, app->getContext()};
    core::ArchitectureSite* site = nullptr;
    std::unique_ptr<Component> component;
    int counter = 0;
};

TEST_F(InteractionTest, OnePressAtATimeAndTheReleaseArrivesAsALastDrag)
{
    using engine3D::Left;
    using engine3D::Right;
    GUIMouseEvent pressLeft = mouse(engine3D::MousePress, Left, Left, 10);
    GUIMouseEvent pressRight = mouse(engine3D::MousePress, Right, Left | Right, 11);
    GUIMouseEvent releaseRight = mouse(engine3D::MouseRelease, Right, Left | Right, 12);
    GUIMouseEvent releaseLeft = mouse(engine3D::MouseRelease, Left, Left, 13);
    component->onMousePress(pressLeft);
    component->onMousePress(pressRight);
    component->onMouseRelease(releaseRight);
    component->onMouseRelease(releaseLeft);
    // The clicks are taps to the recogniser as well.
    component->tool.dropTaps();
    // The right press at 11 leaves no entry because the left button is already held, and the right
    // release comes through only as a drag. The left release gives two entries, a drag to its
    // position and then the release, so the tool sees x = 13 before the press ends.
    EXPECT_EQ(component->tool.seen, (Strings{"press1@10", "drag2@12", "drag1@13", "release1@13"}));
    EXPECT_EQ(component->getHeldButton(), 0);

    // A right button alone is the tool's press as well; its release ends it.
    component->tool.seen.clear();
    GUIMouseEvent alone = mouse(engine3D::MousePress, Right, Right, 20);
    GUIMouseEvent done = mouse(engine3D::MouseRelease, Right, Right, 21);
    component->onMousePress(alone);
    component->onMouseRelease(done);
    component->tool.dropTaps();
    EXPECT_EQ(component->tool.seen, (Strings{"press2@20", "drag2@21", "release2@21"}));
}

// A press and its release are one action: what the tool begins while the button is down nests;
// what it left open is ended, with a warning, when the next press begins an edit.
TEST_F(InteractionTest, EditsOfOnePressNestAndOneLeftOpenEndsWhenTheNextPressBegins)
{
    using engine3D::Left;
    dmvtest::LogCapture log;
    RecordingTool& tool = component->tool;
    tool.session = &app->getSession();
    GUIMouseEvent press = mouse(engine3D::MousePress, Left, Left, 10);
    GUIMouseEvent drag = mouse(engine3D::MouseMove, 0, Left, 20);
    GUIMouseEvent release = mouse(engine3D::MouseRelease, Left, Left, 30);
    component->onMousePress(press);
    component->onMouseDrag(drag);
    ASSERT_EQ(tool.edits.size(), 2u);
    // The press opened edits[0] and the drag edits[1], whose group must be a child of the first.
    EXPECT_EQ(tool.edits[1].getGroup()->getParent(), tool.edits[0].getGroup());
    component->onMouseRelease(release);
    EXPECT_FALSE(log.contains(Logger::WARNING, "A previous command group was not ended"));
    // Counted after the release, because the release arrives as a last drag and so opens another
    // edit.
    const std::size_t opened = tool.edits.size();
    ASSERT_TRUE(tool.edits.back().isOpen());

    component->onMousePress(press);
    EXPECT_TRUE(log.contains(Logger::WARNING, "A previous command group was not ended"));
    // The loop stops at the old count, as the second press has added an open edit of its own
    // behind those.
    for (std::size_t i = 0; i < opened; ++i)
        EXPECT_FALSE(tool.edits[i].isOpen()) << i;
    ASSERT_TRUE(tool.edits.back().isOpen());
    EXPECT_EQ(tool.edits.back().getGroup()->getParent(), nullptr) << "the new press's edit is an outermost one";
    component->onMouseRelease(release);
    // Dropping the kept transactions closes what they still held open, so no group may remain in
    // the application.
    tool.edits.clear();
    EXPECT_FALSE(app->hasCommandGroup());
}

TEST_F(InteractionTest, GesturesGoToTheToolFirstAndTheCameraTakesWhatItRefuses)
{
    GUIGestureState gesture;
    gesture.current = {30, 40};
    // takesDrags is still false here, so the tool hears the drag, refuses it, and the camera
    // starts interacting.
    component->onDragBegin(&gesture);
    EXPECT_TRUE(camera.isInteracting()) << "a refused drag turns the camera";
    component->onDragEnd(&gesture);
    EXPECT_FALSE(camera.isInteracting());

    component->tool.takesDrags = true;
    component->onDragBegin(&gesture);
    component->onDragMove(&gesture);
    EXPECT_FALSE(camera.isInteracting()) << "a taken drag never reaches the camera";
    component->onDragEnd(&gesture);
    // The first two entries come from the refused drag, the last three from the taken one.
    EXPECT_EQ(component->tool.seen,
              (Strings{"dragBegin", "dragEnd", "dragBegin", "dragMove", "dragEnd"}));

    // Wheel, pinch and double tap are the camera's alone.
    component->tool.seen.clear();
    // A known zoom is set first, so that the wheel's effect shows as a difference from the value
    // read back.
    camera.setOrthoZoom(20.0f);
    const float zoom = camera.getOrthoZoom();
    engine3D::GUIWheelEvent wheel(0, GUIPositions::unrelocated({30, 40}, {0, 0}, {0, 0}), 0,
                                  engine3D::GUIWheelEvent::Vertical, 120);
    component->onWheel(wheel);
    EXPECT_NE(camera.getOrthoZoom(), zoom);
    component->onPinchBegin(&gesture);
    EXPECT_TRUE(camera.isInteracting());
    component->onPinchUpdate(&gesture);
    component->onPinchEnd(&gesture);
    component->onDoubleTap(&gesture);
    EXPECT_TRUE(component->tool.seen.empty());

    // Without a tool every drag is the camera's, and a tap closes the browser.
    component->withTool = false;
    component->onDragBegin(&gesture);
    EXPECT_TRUE(camera.isInteracting());
    component->onDragEnd(&gesture);
    component->onTap(&gesture);
    EXPECT_EQ(component->requests, (Strings{"browser0"}));
}

// A turn of two fingers over a selection is the tool's, its end too; with nothing selected it
// is the camera's and the tool hears nothing of it.
TEST_F(InteractionTest, ARotateGestureGoesToTheToolOnlyOverASelection)
{
    engine3D::GUIGestureRotateEvent turn(engine3D::RotateGesture, 0, GUIPositions::unrelocated({30, 40}, {0, 0}, {0, 0}),
                                         0, 0, 15);
    // The selection is empty at this point, so neither the turn nor its end may reach the tool.
    component->onRotateGesture(turn);
    component->onRotateGestureEnd(turn);
    EXPECT_TRUE(component->tool.seen.empty());

    core::Entity selected(1, &app->getContext());
    selected.setSelectable(true);
    app->getContext().getSelection().select(&selected, true);
    component->onRotateGesture(turn);
    component->onRotateGestureEnd(turn);
    EXPECT_EQ(component->tool.seen, (Strings{"rotate", "rotateEnd"}));
    // The selection was given the address of a local entity, so it is emptied before that entity
    // is destroyed.
    app->getContext().getSelection().clear(false);
}

TEST_F(InteractionTest, TheRecognizerRunsOncePerPresentedFrame)
{
    component->tool.takesDrags = true;
    // The pointer travels from x = 100 to 300, far enough for the recogniser to see a drag and not
    // a tap.
    GUIMouseEvent press = mouse(engine3D::MousePress, engine3D::Left, engine3D::Left, 100);
    GUIMouseEvent move = mouse(engine3D::MouseMove, 0, engine3D::Left, 300);
    component->onMousePress(press);
    component->onMouseDrag(move);
    // Removes the raw press and drag entries, leaving only what update() recognises.
    component->tool.seen.clear();
    component->update(0.016f);
    EXPECT_EQ(component->tool.seen, (Strings{"dragBegin"}));
    component->update(0.016f);
    EXPECT_EQ(component->tool.seen.size(), 1u) << "the same frame: no second recognition";
    // Recognition is tied to the swapped-frame count and not to the time passed to update(). Once
    // the count rises, the unmoved pointer still yields a dragMove.
    app->incrementFrameSwappedCount();
    component->update(0.016f);
    EXPECT_EQ(component->tool.seen, (Strings{"dragBegin", "dragMove"}));
}

TEST_F(InteractionTest, ShortcutsByNativeKey)
{
    using engine3D::Alt;
    using engine3D::Ctrl;
    struct Case {
        int nativeKey;
        int modifiers;
        core::EEditionModeState mode;
        // Accepted and acted upon are separate: key 22 with Ctrl in 2D is accepted yet requests
        // nothing, while 18 with Ctrl and Alt is not accepted at all.
        bool accepted;
        Strings requests;
    };
    const auto m2D = core::EditionModeStateEditionMode2D;
    const auto m3D = core::EditionModeStateEditionMode3D;
    const Case cases[] = {
        {18, Ctrl, m2D, true, {"browser0", "tool2"}},
        {19, Ctrl, m2D, true, {"browser0", "tool3"}},
        {20, Ctrl, m2D, true, {"browser0", "tool4"}},
        {21, Ctrl, m2D, true, {"browser1"}},
        {23, Ctrl, m2D, true, {"browser3"}},
        {22, Ctrl, m3D, true, {"browser4"}},
        {22, Ctrl, m2D, true, {}},
        {22, Ctrl | Alt, m3D, true, {}},
        {18, Ctrl | Alt, m2D, false, {}},
        {18, 0, m2D, true, {}},
        // Unknown native keys pass by untouched.
        {12345, Ctrl, m2D, false, {}},
        {-1, Ctrl, m2D, false, {}},
        {33554431, Ctrl, m2D, false, {}},
    };
    for (const Case& c : cases) {
        // The mode is set for each row because key 22 opens browser 4 in 3D only.
        app->setEditionModeState(c.mode);
        component->requests.clear();
        // The key code is 0 throughout, so the native key alone decides the outcome.
        EXPECT_EQ(key(true, 0, c.nativeKey, c.modifiers), c.accepted) << c.nativeKey << " " << c.modifiers;
        EXPECT_EQ(component->requests, c.requests) << c.nativeKey << " " << c.modifiers;
    }
}

TEST_F(InteractionTest, UndoRedoAndEscapeKeys)
{
    using engine3D::Ctrl;
    using engine3D::Shift;
    const int z = core::GUIInteractionComponent::kKeyZ;
    step();
    step();
    ASSERT_EQ(counter, 2);

    // While a drawing holds a group open no shortcut acts, and none is taken.
    core::Transaction drawing = app->getSession().begin("Edit");
    EXPECT_FALSE(key(true, z, 0, Ctrl));
    EXPECT_FALSE(key(true, 0, 18, Ctrl));
    EXPECT_TRUE(component->requests.empty());
    // The group held no command, so cancelling it leaves counter at 2 and makes the shortcuts work
    // again.
    drawing.cancel();
    EXPECT_EQ(counter, 2);

    // Ctrl+Z undoes one step, 2 to 1; with Shift it redoes, 1 to 2. With Alt added the key is not
    // accepted and the counter stays.
    EXPECT_TRUE(key(true, z, 0, Ctrl));
    EXPECT_EQ(counter, 1);
    EXPECT_TRUE(key(true, z, 0, Ctrl | Shift));
    EXPECT_EQ(counter, 2);
    // Nothing to redo: accepted, nothing happens.
    EXPECT_TRUE(key(true, z, 0, Ctrl | Shift));
    EXPECT_EQ(counter, 2);
    EXPECT_FALSE(key(true, z, 0, Ctrl | engine3D::Alt));
    EXPECT_EQ(counter, 2);

    // Ctrl+B switches the mode.
    EXPECT_TRUE(key(true, core::GUIInteractionComponent::kKeyB, 0, Ctrl));
    // The key only starts the change, so the state read right after it is the transition and not
    // yet 3D.
    EXPECT_EQ(app->getEditionModeState(), core::EditionModeStateTransition2DTo3D);

    // Escape leaves a tracer for the selection tool; with the selection tool it does nothing.
    const int escape = core::GUIInteractionComponent::kKeyEscape;
    struct Case {
        int tool;
        bool visitor;
        Strings requests;
    };
    // Tool 4 falls back to tool 1, but in visitor mode tool 6 falls back to tool 0. Tools 1 and 0
    // are already the ones to return to, so nothing is requested.
    const Case cases[] = {{4, false, {"tool1"}}, {6, true, {"tool0"}}, {1, false, {}}, {0, false, {}}};
    for (const Case& c : cases) {
        component->toolState = c.tool;
        app->setVisitorMode(c.visitor);
        component->requests.clear();
        // Escape acts on the key's release, hence false, and is accepted even when there is
        // nothing to leave.
        EXPECT_TRUE(key(false, escape, 0, 0));
        EXPECT_EQ(component->requests, c.requests) << c.tool;
    }
}

} // namespace
