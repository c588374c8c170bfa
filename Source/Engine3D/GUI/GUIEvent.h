#pragma once

#include <any>

#include <cstdint>
#include <map>
#include <string>

#include "Math/Vector2.h"

namespace engine3D {

// Codes 6 and 7 are never produced; components ignore them.
enum EGUIEventType : std::int32_t {
    MousePress = 0,
    MouseMove = 1,
    MouseRelease = 2,
    TouchPress = 3,
    TouchMove = 4,
    TouchRelease = 5,
    KeyPress = 8,
    KeyRelease = 9,
    Wheel = 10,
    RotateGesture = 11,
    RotateGestureEnd = 12,
    DragEnter = 13,
    DragExit = 14,
    DragMove = 15,
    Drop = 16
};

enum EGUIModifier : std::int32_t { Ctrl = 1, Alt = 2, Shift = 4 };

// 0 means no button; a buttons word ORs these.
enum EGUIMouseButton : std::int32_t { Left = 1, Right = 2, Middle = 4 };

// The native key of a release the layer makes up when the view loses focus.
constexpr std::int32_t kSyntheticNativeKey = 33554431;

using GUIPixel = math::Vector2<std::int32_t>;
using GUIPoint = math::Vector2<float>;

// One point in the three spaces, each relative to the viewport and to the receiving
// component: device pixels (y down), normalized (-1..1; y up for the viewport, down locally)
// and GUI units (origin at the viewport centre, y up, shorter side 2 units).
struct GUIPositions {
    GUIPixel localPixel;
    GUIPixel pixel;
    GUIPoint localNormalized;
    GUIPoint normalized;
    GUIPoint localPosition;
    GUIPoint position;

    // A fresh event speaks of the whole viewport: each local value equals its global one.
    static GUIPositions unrelocated(const GUIPixel& pixel, const GUIPoint& normalized, const GUIPoint& position)
    {
        return {pixel, pixel, normalized, normalized, position, position};
    }
};

class GUIMouseEvent;
class GUITouchEvent;

class GUIEvent {
public:
    GUIEvent(std::int32_t type, std::int32_t modifiers) : modifiers(modifiers), type(type) {}
    virtual ~GUIEvent() = default;
    // A heap copy owned by the caller; it starts not accepted unless the kind says otherwise.
    virtual GUIEvent* clone() const = 0;

    std::int32_t modifiers;
    std::int32_t type;
    bool accepted = false;

protected:
    GUIEvent(const GUIEvent&) = default;
    GUIEvent& operator=(const GUIEvent&) = default;
};

// The six positions are the fields of GUIPositions.
class GUILocatedEvent : public GUIEvent, public GUIPositions {
public:
    GUILocatedEvent(std::int32_t type, std::int32_t modifiers, const GUIPositions& at)
        : GUIEvent(type, modifiers), GUIPositions(at)
    {
    }
    // Note the argument order, which is not the field order.
    virtual GUILocatedEvent* cloneRelocated(const GUIPixel& localPixel, const GUIPixel& pixel,
                                            const GUIPoint& localPosition, const GUIPoint& position,
                                            const GUIPoint& localNormalized, const GUIPoint& normalized) const = 0;
    virtual GUIMouseEvent* asMouseEvent() { return nullptr; }
    virtual GUITouchEvent* asTouchEvent() { return nullptr; }

    const GUIPositions& positions() const { return *this; }
    void setPositions(const GUIPositions& at) { static_cast<GUIPositions&>(*this) = at; }

protected:
    GUILocatedEvent(const GUILocatedEvent&) = default;
    GUILocatedEvent& operator=(const GUILocatedEvent&) = default;

    // The copy of a kind that starts not accepted, with its six positions replaced.
    template <typename Kind>
    static Kind* relocatedCopy(const Kind& source, const GUIPositions& at, bool keepAccepted)
    {
        Kind* copy = new Kind(source);
        copy->setPositions(at);
        copy->accepted = keepAccepted && source.accepted;
        return copy;
    }
};

class GUIMouseEvent : public GUILocatedEvent {
public:
    GUIMouseEvent(std::int32_t type, std::int32_t modifiers, const GUIPositions& at, std::int32_t button,
                  std::int32_t buttons)
        : GUILocatedEvent(type, modifiers, at), button(button), buttons(buttons)
    {
    }
    GUIMouseEvent* clone() const override;
    GUIMouseEvent* cloneRelocated(const GUIPixel& localPixel, const GUIPixel& pixel, const GUIPoint& localPosition,
                                  const GUIPoint& position, const GUIPoint& localNormalized,
                                  const GUIPoint& normalized) const override;
    GUIMouseEvent* asMouseEvent() override { return this; }

    std::int32_t button;
    std::int32_t buttons;
};

// The last positions seen for one touch that is down; the local ones relative to the
// component that captured it.
struct GUITouchState {
    std::int32_t id = 0;
    GUIPositions at;
};

class GUITouchEvent : public GUILocatedEvent {
public:
    using TouchMap = std::map<std::int32_t, GUITouchState*>;

    GUITouchEvent(std::int32_t type, const GUIPositions& at, std::int32_t touchId)
        : GUILocatedEvent(type, 0, at), touchId(touchId)
    {
    }
    // Copies never carry the touch map: it points into the layer's states.
    GUITouchEvent* clone() const override;
    GUITouchEvent* cloneRelocated(const GUIPixel& localPixel, const GUIPixel& pixel, const GUIPoint& localPosition,
                                  const GUIPoint& position, const GUIPoint& localNormalized,
                                  const GUIPoint& normalized) const override;
    GUITouchEvent* asTouchEvent() override { return this; }

    TouchMap touches;
    std::int32_t touchId;
};

class GUIWheelEvent : public GUILocatedEvent {
public:
    enum EOrientation : std::int32_t { Horizontal = 1, Vertical = 2 };

    GUIWheelEvent(std::int32_t modifiers, const GUIPositions& at, std::int32_t buttons, std::int32_t orientation,
                  std::int32_t delta)
        : GUILocatedEvent(Wheel, modifiers, at), buttons(buttons), orientation(orientation), delta(delta)
    {
    }
    GUIWheelEvent* clone() const override;
    GUIWheelEvent* cloneRelocated(const GUIPixel& localPixel, const GUIPixel& pixel, const GUIPoint& localPosition,
                                  const GUIPoint& position, const GUIPoint& localNormalized,
                                  const GUIPoint& normalized) const override;

    std::int32_t buttons;
    std::int32_t orientation;
    // Eighths of a degree as delivered.
    std::int32_t delta;
};

class GUIGestureRotateEvent : public GUILocatedEvent {
public:
    GUIGestureRotateEvent(std::int32_t type, std::int32_t modifiers, const GUIPositions& at, std::int32_t buttons,
                          std::int32_t orientation, std::int32_t angle)
        : GUILocatedEvent(type, modifiers, at), buttons(buttons), orientation(orientation), angle(angle)
    {
    }
    GUIGestureRotateEvent* clone() const override;
    GUIGestureRotateEvent* cloneRelocated(const GUIPixel& localPixel, const GUIPixel& pixel,
                                          const GUIPoint& localPosition, const GUIPoint& position,
                                          const GUIPoint& localNormalized, const GUIPoint& normalized) const override;

    std::int32_t buttons;
    std::int32_t orientation;
    std::int32_t angle;
};

class GUIDragAndDropEvent : public GUILocatedEvent {
public:
    GUIDragAndDropEvent(std::int32_t type, const GUIPositions& at, const std::string& dataType, std::any payload)
        : GUILocatedEvent(type, 0, at), dataType(dataType), payload(std::move(payload))
    {
    }
    // Copies keep the source's accepted flag: the layer reads it while a drag looks for its target.
    GUIDragAndDropEvent* clone() const override;
    GUIDragAndDropEvent* cloneRelocated(const GUIPixel& localPixel, const GUIPixel& pixel,
                                        const GUIPoint& localPosition, const GUIPoint& position,
                                        const GUIPoint& localNormalized, const GUIPoint& normalized) const override;

    std::string dataType;
    // What the drag carries, of a type the receiver knows (the engine passes it on unread);
    // empty when it carries nothing.
    std::any payload;
};

class GUIKeyEvent : public GUIEvent {
public:
    GUIKeyEvent(std::int32_t type, std::int32_t modifiers, std::int32_t key, std::int32_t nativeKey)
        : GUIEvent(type, modifiers), key(key), nativeKey(nativeKey)
    {
    }
    GUIKeyEvent* clone() const override;

    std::int32_t key;
    std::int32_t nativeKey;
};

} // namespace engine3D
