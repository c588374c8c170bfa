/*
 * Tests how mouse and touch events become taps, double taps, drags and pinches. Events are fed in
 * by hand, update() plays the part of one frame's run, and a listener journals the callbacks,
 * whose names and order are then compared. Screen metrics and time come from fakes handed to the
 * recognizer, so distances are known in pixels and time moves only when a test moves it. A gesture
 * can be recognised in update() or at the release, which is why many tests choose carefully where
 * a run falls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Engine3D/GUI/GUIGestureRecognizer.h"

using namespace engine3D;

namespace {

// 110 dpi at ratio 2 on a desktop: the drag threshold is 22 px, the double-tap distance
// 0.5 cm = 43.3 px.
class Metrics : public GUIInputMetrics {
public:
    double dpi() const override { return 110.0; }
    double devicePixelRatio() const override { return 2.0; }
    int deviceType() const override { return type; }
    // Can be changed during a test; the recognizer's next threshold query sees the new value.
    int type = 3;
};

class FakeClock : public GUIClock {
public:
    double milliseconds() const override { return now; }
    double now = 1000.0;
};

// Keeps the callback names in the order they came, and a copy of the last state, so that later
// changes in the recognizer do not alter what was reported.
class Journal : public GUIGestureRecognizerListener {
public:
    std::vector<std::string> calls;
    GUIGestureState last;
    void onTap(const GUIGestureState* s) override { note("tap", s); }
    void onDoubleTap(const GUIGestureState* s) override { note("doubleTap", s); }
    void onDragBegin(const GUIGestureState* s) override { note("dragBegin", s); }
    void onDragMove(const GUIGestureState* s) override { note("dragMove", s); }
    void onDragEnd(const GUIGestureState* s) override { note("dragEnd", s); }
    void onPinchBegin(const GUIGestureState* s) override { note("pinchBegin", s); }
    void onPinchUpdate(const GUIGestureState* s) override { note("pinchUpdate", s); }
    void onPinchEnd(const GUIGestureState* s) override { note("pinchEnd", s); }

private:
    void note(const char* what, const GUIGestureState* s)
    {
        calls.push_back(what);
        last = *s;
    }
};

GUIMouseEvent mouse(int type, int x, int y, int buttons = Left)
{
    return GUIMouseEvent(type, 0, GUIPositions::unrelocated({x, y}, {}, {}), Left, buttons);
}

GUITouchEvent touch(int type, int id, int x, int y)
{
    return GUITouchEvent(type, GUIPositions::unrelocated({x, y}, {}, {}), id);
}

class GUIGestureRecognizerTest : public ::testing::Test {
protected:
    // The recognizer is built from pointers to the metrics and the clock, so both are declared
    // before it. The journal is a complete object by the time this body registers it.
    GUIGestureRecognizerTest() { recognizer.addListener(&journal); }

    // Press and release share one point, so the pointer never reaches the drag threshold and the
    // release decides a tap.
    void click(int x, int y)
    {
        recognizer.onMousePress(mouse(MousePress, x, y));
        recognizer.update(0.016f);
        recognizer.onMouseRelease(mouse(MouseRelease, x, y));
    }
    // Two fingers from a and b to c and d, one update.
    void twoFingers(GUIPixel a, GUIPixel b, GUIPixel c, GUIPixel d)
    {
        recognizer.onTouchPress(touch(TouchPress, 1, a.x, a.y));
        recognizer.onTouchPress(touch(TouchPress, 2, b.x, b.y));
        // This run lets the recognizer see both fingers at their starting points before they move.
        recognizer.update(0.016f);
        recognizer.onTouchMove(touch(TouchMove, 1, c.x, c.y));
        recognizer.onTouchMove(touch(TouchMove, 2, d.x, d.y));
        recognizer.update(0.016f);
    }

    Metrics metrics;
    FakeClock clock;
    GUIGestureRecognizer recognizer{&metrics, &clock};
    Journal journal;
};

} // namespace

// 110 dpi at ratio 2 makes 220 pixels to the inch. Half a centimetre is 0.5 * 0.39370078 inch, or
// about 43.3 pixels; on a phone the drag threshold shrinks to 22 * 0.7 = 15.4.
TEST_F(GUIGestureRecognizerTest, ThresholdsFollowTheScreen)
{
    EXPECT_FLOAT_EQ(recognizer.moveThreshold(), 22.0f);
    EXPECT_NEAR(recognizer.doubleTapDistance(), 0.5f * 0.39370078f * 220.0f, 1e-4f);
    metrics.type = 1;
    EXPECT_FLOAT_EQ(recognizer.moveThreshold(), 22.0f * 0.7f) << "phones";
}

// The threshold is inclusive: 21 pixels do nothing and 22 begin the drag. While it lasts, a run
// reports a move even if the pointer stood still, and the release adds a last move before the end.
TEST_F(GUIGestureRecognizerTest, AMouseDragBeginsAtTheThreshold)
{
    recognizer.onMousePress(mouse(MousePress, 100, 100));
    recognizer.onMouseMove(mouse(MouseMove, 121, 100));
    recognizer.update(0.016f);
    EXPECT_TRUE(journal.calls.empty()) << "21 px is not a drag";
    recognizer.onMouseMove(mouse(MouseMove, 122, 100));
    recognizer.update(0.016f);
    ASSERT_EQ(journal.calls, std::vector<std::string>{"dragBegin"});
    EXPECT_EQ(journal.last.gestureStart, GUIPixel(122, 100));
    EXPECT_EQ(journal.last.origin, GUIPixel(100, 100));
    recognizer.update(0.016f);
    recognizer.onMouseRelease(mouse(MouseRelease, 130, 100));
    // The release's place reaches the drag before it ends; no tap after a drag.
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"dragBegin", "dragMove", "dragMove", "dragEnd"}));
    EXPECT_EQ(journal.last.current, GUIPixel(130, 100));
    EXPECT_EQ(recognizer.getState().buttons, 0);
    EXPECT_EQ(recognizer.getState().pointerCount, 0);
}

// A stroke that begins and ends between two runs, as under a slow frame: what the pointer did is
// recognised at the release, in the order an event-by-event reading gives.
TEST_F(GUIGestureRecognizerTest, AStrokeBetweenTwoRunsIsRecognisedAtItsRelease)
{
    struct Step {
        char kind; // p press, m move, r release, u run
        int x;
    };
    // A drag recognised at its release begins where the path crossed the threshold, x 100 + 22 =
    // 122, even if no event named that point. One begun at a run starts where the pointer stood
    // then, 130. Having once reached the threshold is enough: coming back to 101 does not turn the
    // stroke into a tap.
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> calls;
        GUIPixel begin; // gestureStart of the drag
        GUIPixel previous; // of the last move
    } cases[] = {
        {"press, moves and release in one frame",
         {{'p', 100}, {'m', 110}, {'m', 125}, {'m', 160}, {'r', 160}},
         {"dragBegin", "dragMove", "dragEnd"}, {122, 100}, {122, 100}},
        {"one stride past the threshold, as merged moves come", {{'p', 100}, {'m', 160}, {'r', 160}},
         {"dragBegin", "dragMove", "dragEnd"}, {122, 100}, {122, 100}},
        {"released far off with no move told", {{'p', 100}, {'r', 150}},
         {"dragBegin", "dragMove", "dragEnd"}, {122, 100}, {122, 100}},
        {"back to the press point before the release",
         {{'p', 100}, {'m', 140}, {'m', 101}, {'r', 101}},
         {"dragBegin", "dragMove", "dragEnd"}, {122, 100}, {122, 100}},
        {"begun at a run, released before the next", {{'p', 100}, {'m', 130}, {'u', 0}, {'m', 150}, {'r', 150}},
         {"dragBegin", "dragMove", "dragEnd"}, {130, 100}, {130, 100}},
        {"begun at a run and released where it stood", {{'p', 100}, {'m', 130}, {'u', 0}, {'r', 130}},
         {"dragBegin", "dragMove", "dragEnd"}, {130, 100}, {130, 100}},
        {"a press and release within the threshold stays a tap", {{'p', 100}, {'m', 110}, {'r', 110}},
         {"tap"}, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        // A new recognizer for each case, so that no earlier tap or stroke can affect the next
        // one.
        GUIGestureRecognizer r(&metrics, &clock);
        Journal j;
        r.addListener(&j);
        GUIGestureState begun, moved;
        // The journal keeps just the last state, which is that of the drag's end, so a second
        // listener saves the states of the begin and the last move.
        struct Keep : GUIGestureRecognizerListener {
            GUIGestureState* begun;
            GUIGestureState* moved;
            void onDragBegin(const GUIGestureState* s) override { *begun = *s; }
            void onDragMove(const GUIGestureState* s) override { *moved = *s; }
        } keep;
        keep.begun = &begun;
        keep.moved = &moved;
        r.addListener(&keep);
        for (const Step& s : c.steps) {
            if (s.kind == 'p')
                r.onMousePress(mouse(MousePress, s.x, 100));
            else if (s.kind == 'm')
                r.onMouseMove(mouse(MouseMove, s.x, 100));
            else if (s.kind == 'r')
                r.onMouseRelease(mouse(MouseRelease, s.x, 100));
            else
                r.update(0.016f);
        }
        EXPECT_EQ(j.calls, c.calls) << c.what;
        // A tap has no drag states to compare; its begin and previous points in the table are
        // never read.
        if (c.calls.size() < 3)
            continue;
        EXPECT_EQ(begun.gestureStart, c.begin) << c.what;
        // In these strokes the one move starts at the point where the drag began, so no distance
        // is lost between begin and release.
        EXPECT_EQ(moved.previous, c.previous) << c.what;
        EXPECT_EQ(moved.current, GUIPixel(c.steps.back().x, 100)) << c.what << ": the drag ends where it let go";
    }
}

// The finger travels 70 pixels, well past the threshold, without a run in between, so the release
// has to report the whole drag.
TEST_F(GUIGestureRecognizerTest, AFingerStrokeBetweenTwoRunsIsStillADrag)
{
    recognizer.onTouchPress(touch(TouchPress, 3, 50, 50));
    recognizer.onTouchMove(touch(TouchMove, 3, 50, 120));
    recognizer.onTouchRelease(touch(TouchRelease, 3, 50, 120));
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"dragBegin", "dragMove", "dragEnd"}));
    EXPECT_EQ(journal.last.current, GUIPixel(50, 120));
}

// A double tap is reported in addition to the second tap, never in its place. Clicks 300 ms and 5
// pixels apart still pair up. 600 ms is too long, and 260 - 203 = 57 pixels is too far for the
// limit of about 43.
TEST_F(GUIGestureRecognizerTest, QuickNearClicksGiveTapThenDoubleTap)
{
    click(200, 200);
    EXPECT_EQ(journal.calls, std::vector<std::string>{"tap"}) << "the first tap ever is single";
    clock.now += 300;
    click(205, 200);
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"tap", "tap", "doubleTap"}));
    clock.now += 100;
    click(203, 201);
    EXPECT_EQ(journal.calls.size(), 5u) << "a double tap does not restart the timer: another pair";
    EXPECT_EQ(journal.calls.back(), "doubleTap");

    journal.calls.clear();
    clock.now += 600;
    click(203, 201);
    EXPECT_EQ(journal.calls, std::vector<std::string>{"tap"}) << "too slow";
    clock.now += 100;
    click(260, 201);
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"tap", "tap"})) << "too far";
    EXPECT_EQ(journal.last.gestureStart, GUIPixel(260, 201));
}

TEST_F(GUIGestureRecognizerTest, AReleaseWithoutAPressStillDecidesATap)
{
    recognizer.onMouseRelease(mouse(MouseRelease, 5, 5, 0));
    EXPECT_EQ(journal.calls, std::vector<std::string>{"tap"});
}

// The scale is measured from the distance at which the pinch began, not from the press. The
// fingers start 100 apart, the pinch begins at 230 - 70 = 160 with scale 1, and 390 - 70 = 320
// then gives 2.
TEST_F(GUIGestureRecognizerTest, FingersThatSpreadWithoutTurningPinch)
{
    // Spread along x by 60 px each, direction unchanged.
    twoFingers({100, 200}, {200, 200}, {70, 200}, {230, 200});
    ASSERT_EQ(journal.calls.front(), "pinchBegin");
    EXPECT_FLOAT_EQ(journal.last.pinchScale, 1.0f);
    recognizer.onTouchMove(touch(TouchMove, 2, 390, 200));
    recognizer.update(0.016f);
    EXPECT_EQ(journal.calls.back(), "pinchUpdate");
    EXPECT_FLOAT_EQ(recognizer.getState().pinchScale, 320.0f / 160.0f);
    recognizer.onTouchRelease(touch(TouchRelease, 1, 70, 200));
    EXPECT_EQ(journal.calls.back(), "pinchEnd") << "lifting one finger ends the pinch";
    journal.calls.clear();
    recognizer.onTouchMove(touch(TouchMove, 2, 420, 200));
    recognizer.update(0.016f);
    recognizer.onTouchRelease(touch(TouchRelease, 2, 420, 200));
    EXPECT_TRUE(journal.calls.empty()) << "the finger left down is ignored";
}

TEST_F(GUIGestureRecognizerTest, OnlyTurnsUnderAboutTwentyDegreesPinch)
{
    struct Case {
        float degrees;
        bool pinches;
    } cases[] = {{0.0f, true}, {15.0f, true}, {25.0f, false}, {45.0f, false}};
    // The limit itself is not probed: 15 degrees must still pinch and 25 must not.
    for (const Case& c : cases) {
        GUIGestureRecognizer r(&metrics, &clock);
        Journal j;
        r.addListener(&j);
        const float a = c.degrees * 3.14159265f / 180.0f;
        // From 100 px apart to 200 px apart, the second finger turned by the angle.
        r.onTouchPress(touch(TouchPress, 1, 300, 300));
        r.onTouchPress(touch(TouchPress, 2, 400, 300));
        r.update(0.016f);
        // Sine is subtracted because pixel y grows downwards, and both offsets are rounded to
        // whole pixels. For 15 degrees the finger lands at (493, 248).
        r.onTouchMove(touch(TouchMove, 2, 300 + int(std::lround(200 * std::cos(a))),
                            300 - int(std::lround(200 * std::sin(a)))));
        r.update(0.016f);
        const bool pinched = !j.calls.empty() && j.calls.front() == "pinchBegin";
        EXPECT_EQ(pinched, c.pinches) << c.degrees << " degrees";
    }
}

TEST_F(GUIGestureRecognizerTest, PinchScaleNeverReadsZero)
{
    twoFingers({100, 200}, {200, 200}, {60, 200}, {240, 200});
    ASSERT_EQ(journal.calls.front(), "pinchBegin");
    // Both fingers end on one point, a distance of 0. The scale would be 0 / 180, but it is held
    // at 0.001, so a listener can divide by it.
    recognizer.onTouchMove(touch(TouchMove, 1, 150, 200));
    recognizer.onTouchMove(touch(TouchMove, 2, 150, 200));
    recognizer.update(0.016f);
    EXPECT_FLOAT_EQ(recognizer.getState().pinchScale, 0.001f);
    EXPECT_FLOAT_EQ(journal.last.pinchScale, 0.001f);
}

// The fingers stay 100 pixels apart while their centroid moves from (150, 100) to (150, 160). With
// no change of distance, 60 pixels of common travel make a drag and not a pinch.
TEST_F(GUIGestureRecognizerTest, TwoFingersPanningTogetherDrag)
{
    twoFingers({100, 100}, {200, 100}, {100, 160}, {200, 160});
    EXPECT_EQ(journal.calls, std::vector<std::string>{"dragBegin"});
    EXPECT_EQ(journal.last.current, GUIPixel(150, 160)) << "the centroid";
    recognizer.onTouchRelease(touch(TouchRelease, 2, 200, 160));
    EXPECT_EQ(journal.calls.back(), "dragEnd");
    // One finger, lifted without moving: a tap at the centroid of the last update.
    recognizer.onTouchPress(touch(TouchPress, 5, 40, 40));
    recognizer.update(0.016f);
    recognizer.onTouchRelease(touch(TouchRelease, 5, 40, 40));
    EXPECT_EQ(journal.calls.back(), "tap");
    recognizer.onTouchRelease(touch(TouchRelease, 6, 40, 40));
    recognizer.onTouchMove(touch(TouchMove, 6, 40, 40));
    EXPECT_EQ(journal.calls.back(), "tap") << "unknown ids are ignored";
}

TEST_F(GUIGestureRecognizerTest, AListenerRemovedDuringABroadcastIsNotCalledAgain)
{
    struct Leaving : GUIGestureRecognizerListener {
        GUIGestureRecognizer* from = nullptr;
        GUIGestureRecognizerListener* other = nullptr;
        void onTap(const GUIGestureState*) override { from->removeListener(other); }
    } leaving;
    GUIGestureRecognizer r(&metrics, &clock);
    Journal j;
    leaving.from = &r;
    leaving.other = &j;
    // The order matters: this listener is called first and removes the journal while the same tap
    // is still being handed out, so the journal must not hear of it.
    r.addListener(&leaving);
    r.addListener(&j);
    r.onMouseRelease(mouse(MouseRelease, 1, 1, 0));
    EXPECT_TRUE(j.calls.empty());
}
