/*
 * Implements copying for the concrete event kinds, so that an event can be passed on with
 * positions that suit another receiver. Located events go through relocatedCopy, where clone keeps
 * the six positions and cloneRelocated replaces them. Key events have no positions and are copied
 * directly.
 */
#include "Engine3D/GUI/GUIEvent.h"

namespace engine3D {

// One definition per kind: `keep` says whether copies keep the accepted flag.
#define DMV_GUI_EVENT_COPIES(Kind, keep)                                                                          \
    Kind* Kind::clone() const { return relocatedCopy(*this, positions(), keep); }                                 \
    Kind* Kind::cloneRelocated(const GUIPixel& localPixel, const GUIPixel& pixel, const GUIPoint& localPosition,  \
                               const GUIPoint& position, const GUIPoint& localNormalized,                         \
                               const GUIPoint& normalized) const                                                  \
    {                                                                                                             \
        return relocatedCopy(*this, {localPixel, pixel, localNormalized, normalized, localPosition, position},   \
                             keep);                                                                               \
    }

// With false a copy starts unaccepted whatever the source holds; with true it takes over the
// source's flag.
DMV_GUI_EVENT_COPIES(GUIMouseEvent, false)
DMV_GUI_EVENT_COPIES(GUIWheelEvent, false)
DMV_GUI_EVENT_COPIES(GUIGestureRotateEvent, false)
DMV_GUI_EVENT_COPIES(GUIDragAndDropEvent, true)

#undef DMV_GUI_EVENT_COPIES

GUITouchEvent* GUITouchEvent::clone() const
{
    GUITouchEvent* copy = relocatedCopy(*this, positions(), false);
    // The copy constructor has duplicated the map with its state pointers, so it is emptied before
    // the caller gets the copy.
    copy->touches.clear();
    return copy;
}

GUITouchEvent* GUITouchEvent::cloneRelocated(const GUIPixel& localPixel, const GUIPixel& pixel,
                                             const GUIPoint& localPosition, const GUIPoint& position,
                                             const GUIPoint& localNormalized, const GUIPoint& normalized) const
{
    // The braces follow the field order of GUIPositions, so the normalized pair comes before the
    // position pair. All four are GUIPoint, so the compiler would not notice a swap.
    GUITouchEvent* copy =
        relocatedCopy(*this, {localPixel, pixel, localNormalized, normalized, localPosition, position}, false);
    copy->touches.clear();
    return copy;
}

GUIKeyEvent* GUIKeyEvent::clone() const
{
    GUIKeyEvent* copy = new GUIKeyEvent(*this);
    // The copy constructor brings the flag along, hence the reset.
    copy->accepted = false;
    return copy;
}

} // namespace engine3D
