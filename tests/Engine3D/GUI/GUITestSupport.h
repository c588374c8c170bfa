/*
 * Gives the GUI tests a component that writes down what it is sent and a stage to put it on. The
 * event handlers all end in record(), which stores a GUIReceived and, if a journal was given, a
 * line in it; located(), touch(), key() and drag() build on it and add what their kind of event
 * carries. Values are copied during the call, because the tests look at them after the dispatch is
 * over. Focus and visibility changes come without an event and go to lists of their own, outside
 * received and the journal.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Engine3D/GUI/GUIComponent.h"
#include "Engine3D/GUI/GUILayer.h"
#include "Engine3D/Scene/Viewport.h"

namespace dmvtest {

// What one component received, in order, with a shared journal across components.
struct GUIReceived {
    std::int32_t type = -1;
    std::string handler;
    engine3D::GUIPixel localPixel;
    engine3D::GUIPixel pixel;
    engine3D::GUIPoint localNormalized;
    engine3D::GUIPoint localPosition;
    engine3D::GUIPoint position;
    // Fields that a kind of event does not carry keep their defaults. 0 can also be sent as a key,
    // so handler and not key tells whether this was a key event.
    std::int32_t key = 0;
    std::int32_t nativeKey = 0;
    std::int32_t modifiers = 0;
    bool accepted = false;
    std::size_t touchCount = 0;
    std::int32_t touchId = -1;
};

// The journal is borrowed and may be null; if given, it has to exist for as long as events arrive
// here.
class Recorder : public engine3D::GUIComponent {
public:
    explicit Recorder(const std::string& name, std::vector<std::string>* journal = nullptr) : m_journal(journal)
    {
        setName(name);
    }

    std::vector<GUIReceived> received;
    std::vector<std::string> focus;
    std::vector<bool> hiddenChanges;
    // The answer written into every drag event, moves and drops included. It starts as false, so
    // an offer is refused until a test sets it.
    bool acceptsDrags = false;

    void onHiddenChanged(bool shown) override { hiddenChanges.push_back(shown); }
    void onTouchPress(engine3D::GUITouchEvent& e) override { touch("TouchPress", e); }
    void onTouchMove(engine3D::GUITouchEvent& e) override { touch("TouchMove", e); }
    void onTouchRelease(engine3D::GUITouchEvent& e) override { touch("TouchRelease", e); }
    void onMousePress(engine3D::GUIMouseEvent& e) override { located("MousePress", e); }
    void onMouseHover(engine3D::GUIMouseEvent& e) override { located("MouseHover", e); }
    void onMouseDrag(engine3D::GUIMouseEvent& e) override { located("MouseDrag", e); }
    void onMouseRelease(engine3D::GUIMouseEvent& e) override { located("MouseRelease", e); }
    void onWheel(engine3D::GUIWheelEvent& e) override { located("Wheel", e); }
    void onRotateGesture(engine3D::GUIGestureRotateEvent& e) override { located("RotateGesture", e); }
    void onRotateGestureEnd(engine3D::GUIGestureRotateEvent& e) override { located("RotateGestureEnd", e); }
    void onKeyPress(engine3D::GUIKeyEvent& e) override { key("KeyPress", e); }
    void onKeyRelease(engine3D::GUIKeyEvent& e) override { key("KeyRelease", e); }
    void onDragEnter(engine3D::GUIDragAndDropEvent& e) override { drag("DragEnter", e); }
    void onDragMove(engine3D::GUIDragAndDropEvent& e) override { drag("DragMove", e); }
    void onDrop(engine3D::GUIDragAndDropEvent& e) override { drag("Drop", e); }
    void onDragExit(engine3D::GUIDragAndDropEvent& e) override { drag("DragExit", e); }
    void onKeyFocusIn() override { focus.push_back("in"); }
    void onKeyFocusOut(engine3D::GUIComponent* next) override
    {
        // Gives entries such as out:b, or out:null when the focus is cleared without a successor.
        focus.push_back(std::string("out:") + (next ? next->getName() : "null"));
    }

    std::vector<std::string> handlers() const
    {
        std::vector<std::string> names;
        for (const GUIReceived& r : received)
            names.push_back(r.handler);
        return names;
    }

private:
    // The returned reference points into received and is good only until the next event is
    // appended, so callers fill in their fields at once.
    GUIReceived& record(const std::string& handler, const engine3D::GUIEvent& e)
    {
        received.emplace_back();
        GUIReceived& r = received.back();
        r.handler = handler;
        r.type = e.type;
        r.modifiers = e.modifiers;
        r.accepted = e.accepted;
        if (m_journal)
            m_journal->push_back(getName() + ":" + handler);
        return r;
    }
    GUIReceived& located(const std::string& handler, const engine3D::GUILocatedEvent& e)
    {
        GUIReceived& r = record(handler, e);
        r.localPixel = e.localPixel;
        r.pixel = e.pixel;
        r.localNormalized = e.localNormalized;
        r.localPosition = e.localPosition;
        r.position = e.position;
        return r;
    }
    void touch(const std::string& handler, const engine3D::GUITouchEvent& e)
    {
        GUIReceived& r = located(handler, e);
        r.touchCount = e.touches.size();
        r.touchId = e.touchId;
    }
    void key(const std::string& handler, const engine3D::GUIKeyEvent& e)
    {
        GUIReceived& r = record(handler, e);
        r.key = e.key;
        r.nativeKey = e.nativeKey;
        // record() has just pushed the line for this event, so back() is the right one to extend:
        // key 70 with native key 3 turns a:KeyPress into a:KeyPress:70:3.
        if (m_journal)
            m_journal->back() += ":" + std::to_string(e.key) + ":" + std::to_string(e.nativeKey);
    }
    void drag(const std::string& handler, engine3D::GUIDragAndDropEvent& e)
    {
        // Recorded before the answer is written, so the stored accepted shows what the sender had
        // set.
        located(handler, e);
        e.accepted = acceptsDrags;
    }

    std::vector<std::string>* m_journal;
};

// A layer on a viewport of the given size, with no GL.
struct GUIStage {
    explicit GUIStage(int width = 1600, int height = 900)
    {
        // Sized before the layer is bound to it, so the layer works with real dimensions from the
        // start.
        viewport.setSize(width, height);
        layer.reset(new engine3D::GUILayer());
        layer->setViewport(&viewport);
    }
    // The layer was given a pointer to the viewport, so it has to go first.
    ~GUIStage() { layer.reset(); }

    // A child of the root that stretches over it, as the full-view component does.
    Recorder* addFullView(const std::string& name, std::vector<std::string>* journal = nullptr)
    {
        auto* c = new Recorder(name, journal);
        for (int edge = 0; edge < 4; ++edge)
            c->setEdgeFixed(edge, false);
        // Covering the whole viewport makes local pixels equal to viewport pixels, so on the
        // default stage 800,450 is the centre of the component.
        c->setPixelSize(viewport.getWidth(), viewport.getHeight());
        // From here on the component belongs to the tree; the returned pointer is only for looking
        // at it and for tests that remove or delete it on purpose.
        layer->getRoot()->addChild(c);
        return c;
    }

    engine3D::Viewport viewport;
    std::unique_ptr<engine3D::GUILayer> layer;
};

} // namespace dmvtest
