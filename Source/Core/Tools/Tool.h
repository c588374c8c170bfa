#pragma once

#include "Engine3D/GUI/GUIEvent.h"
#include "Engine3D/GUI/GUIGestureRecognizer.h"

namespace core {

class ElementEntity;

// One editing tool: the interaction component hands it the view's input, the tool manager
// its entity notices. Each handler answers whether the tool took the event; a drag or tap
// the tool refuses goes to the camera or closes the browser instead.
class Tool {
public:
    virtual ~Tool() = default;

    // Abandons the gesture in progress (an open command group is cancelled).
    virtual void cancel() = 0;

    virtual bool onTouchPress(engine3D::GUITouchEvent&) { return false; }
    virtual bool onTouchMove(engine3D::GUITouchEvent&) { return false; }
    virtual bool onTouchRelease(engine3D::GUITouchEvent&) { return false; }
    // Only while the selection is not empty.
    virtual bool onRotateGesture(engine3D::GUIGestureRotateEvent&) { return false; }
    virtual bool onRotateGestureEnd(engine3D::GUIGestureRotateEvent&) { return false; }
    virtual bool onMousePress(engine3D::GUIMouseEvent&) { return false; }
    virtual bool onMouseHover(engine3D::GUIMouseEvent&) { return false; }
    virtual bool onMouseDrag(engine3D::GUIMouseEvent&) { return false; }
    virtual bool onMouseRelease(engine3D::GUIMouseEvent&) { return false; }
    // The recogniser's record: start and current positions in device pixels (origin top
    // left), the touch count and the button mask (0 for touch).
    virtual bool onTap(const engine3D::GUIGestureState&) { return false; }
    virtual bool onDragBegin(const engine3D::GUIGestureState&) { return false; }
    virtual bool onDragMove(const engine3D::GUIGestureState&) { return false; }
    virtual bool onDragEnd(const engine3D::GUIGestureState&) { return false; }
    // An element entity joined or left the active storey node.
    virtual void onElementEntityAdded(ElementEntity*) {}
    virtual void onElementEntityRemoved(ElementEntity*) {}
};

} // namespace core
