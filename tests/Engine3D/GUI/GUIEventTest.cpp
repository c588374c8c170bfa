/*
 * Tests how GUI events are copied and how they answer questions about their kind. The factories in
 * kinds() supply one event of each located kind, and the tests clone it plainly or with new
 * positions, then compare the copy with its source. Plain copies keep the positions; in both sorts
 * of copy, acceptance survives only for drag and drop.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Engine3D/GUI/GUIEvent.h"

using namespace engine3D;

namespace {

const GUIPositions kAt = GUIPositions::unrelocated({10, 20}, {-0.5f, 0.25f}, {-0.9f, 0.25f});

// Every located kind, built accepted, with one own field set so copies can be checked.
std::vector<std::pair<std::string, std::function<GUILocatedEvent*()>>> kinds()
{
    // Factories rather than finished events, so each round starts from a new object. The caller
    // owns what a factory returns.
    return {
        {"mouse", [] { return new GUIMouseEvent(MouseMove, Ctrl, kAt, Left, Left | Right); }},
        {"wheel", [] { return new GUIWheelEvent(Shift, kAt, 0, GUIWheelEvent::Vertical, 120); }},
        {"rotate", [] { return new GUIGestureRotateEvent(RotateGesture, Alt, kAt, 0, 2, 30); }},
        {"touch", [] { return new GUITouchEvent(TouchMove, kAt, 7); }},
        {"drag", [] { return new GUIDragAndDropEvent(DragMove, kAt, "material", std::any(1)); }},
    };
}

} // namespace

TEST(GUIEventTest, CopiesStartNotAcceptedExceptDragAndDrop)
{
    // Looked up with at(), which throws for an unknown name, so a kind added to kinds() needs an
    // entry here as well.
    const std::map<std::string, bool> keepsAccepted = {
        {"mouse", false}, {"wheel", false}, {"rotate", false}, {"touch", false}, {"drag", true}};
    GUITouchState state;
    for (const auto& [name, make] : kinds()) {
        // Both values are tried, so a drag copy that simply set the flag to true would fail as
        // well.
        for (bool sourceAccepted : {true, false}) {
            std::unique_ptr<GUILocatedEvent> source(make());
            source->accepted = sourceAccepted;
            // Gives the source a touch entry, so that the empty maps expected in the copies mean
            // something.
            if (GUITouchEvent* t = source->asTouchEvent())
                t->touches[7] = &state;
            std::unique_ptr<GUIEvent> copy(source->clone());
            // Twelve different numbers, so two swapped arguments show up in the checks below.
            std::unique_ptr<GUILocatedEvent> moved(
                source->cloneRelocated({1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}));
            const bool expected = keepsAccepted.at(name) && sourceAccepted;
            EXPECT_EQ(copy->accepted, expected) << name;
            EXPECT_EQ(moved->accepted, expected) << name;
            EXPECT_EQ(copy->type, source->type) << name;
            EXPECT_EQ(moved->modifiers, source->modifiers) << name;
            // The arguments come in another order than the fields.
            EXPECT_EQ(moved->localPixel, GUIPixel(1, 2)) << name;
            EXPECT_EQ(moved->pixel, GUIPixel(3, 4)) << name;
            EXPECT_EQ(moved->localPosition, GUIPoint(5, 6)) << name;
            EXPECT_EQ(moved->position, GUIPoint(7, 8)) << name;
            EXPECT_EQ(moved->localNormalized, GUIPoint(9, 10)) << name;
            EXPECT_EQ(moved->normalized, GUIPoint(11, 12)) << name;
            // clone() was called through the located base, and every kind here is located, which
            // makes the downcast valid.
            const auto* plain = static_cast<const GUILocatedEvent*>(copy.get());
            EXPECT_EQ(plain->positions().localPixel, kAt.localPixel) << name;
            if (GUITouchEvent* t = moved->asTouchEvent()) {
                EXPECT_TRUE(t->touches.empty()) << "a relocated touch has an empty map";
                EXPECT_TRUE(static_cast<GUITouchEvent*>(copy.get())->touches.empty());
                EXPECT_EQ(t->touchId, 7);
            }
        }
    }
}

TEST(GUIEventTest, CopiesKeepTheirOwnFields)
{
    GUIMouseEvent mouse(MouseRelease, Ctrl | Shift, kAt, Right, Right);
    std::unique_ptr<GUIMouseEvent> m(mouse.clone());
    EXPECT_EQ(m->button, Right);
    EXPECT_EQ(m->buttons, Right);
    GUIWheelEvent wheel(0, kAt, 0, GUIWheelEvent::Horizontal, -240);
    std::unique_ptr<GUIWheelEvent> w(wheel.cloneRelocated({}, {}, {}, {}, {}, {}));
    EXPECT_EQ(w->delta, -240);
    EXPECT_EQ(w->orientation, GUIWheelEvent::Horizontal);
    auto record = std::make_shared<int>(7);
    GUIDragAndDropEvent drag(Drop, kAt, "object", record);
    std::unique_ptr<GUIDragAndDropEvent> d(drag.clone());
    EXPECT_EQ(d->dataType, "object");
    // The copy holds the same payload, still of its own type only.
    ASSERT_NE(std::any_cast<std::shared_ptr<int>>(&d->payload), nullptr);
    // Equal pointers mean that the copy shares the integer instead of duplicating it. This cast
    // throws on a type mismatch, hence the assertion before it; the pointer form below returns
    // null instead.
    EXPECT_EQ(std::any_cast<std::shared_ptr<int>>(d->payload), record);
    EXPECT_EQ(std::any_cast<int*>(&d->payload), nullptr);
    GUIKeyEvent key(KeyRelease, 0, 65, kSyntheticNativeKey);
    key.accepted = true;
    std::unique_ptr<GUIKeyEvent> k(key.clone());
    EXPECT_FALSE(k->accepted);
    // Written as a number, so the test pins the constant's value as well as the copying.
    EXPECT_EQ(k->nativeKey, 33554431);
}

// Wheel, rotate and drag events must answer null to both queries. A mouse event must return
// itself, at the same address.
TEST(GUIEventTest, KindQueriesAnswerOnlyForTheirOwnKind)
{
    for (const auto& [name, make] : kinds()) {
        std::unique_ptr<GUILocatedEvent> e(make());
        EXPECT_EQ(e->asMouseEvent() != nullptr, name == "mouse") << name;
        EXPECT_EQ(e->asTouchEvent() != nullptr, name == "touch") << name;
        if (e->asMouseEvent()) {
            EXPECT_EQ(static_cast<void*>(e->asMouseEvent()), static_cast<void*>(e.get()));
        }
    }
}
