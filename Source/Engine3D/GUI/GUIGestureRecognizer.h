#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "Engine3D/GUI/GUIEvent.h"

namespace engine3D {

// What gesture thresholds are computed from: the screen and the device. The application
// implements it; the default reads the platform object.
class GUIInputMetrics {
public:
    virtual ~GUIInputMetrics() = default;
    virtual double dpi() const = 0;
    virtual double devicePixelRatio() const = 0;
    // platform::DeviceType: 1 phone, 2 tablet, 3 desktop.
    virtual int deviceType() const = 0;
    virtual float centimetersToPixels(float cm) const
    {
        return float(double(cm) * 0.39370078 * dpi() * devicePixelRatio());
    }

    // The platform's values (96 dpi, ratio 1 and desktop before the platform exists).
    static const GUIInputMetrics& platform();
};

// A monotonic clock in milliseconds; tests give their own.
class GUIClock {
public:
    virtual ~GUIClock() = default;
    virtual double milliseconds() const = 0;

    static const GUIClock& steady();
};

struct GUIGestureState {
    static constexpr std::int32_t kUnset = 2147483647;

    GUIPixel origin{kUnset, kUnset};
    GUIPixel gestureStart{kUnset, kUnset};
    GUIPixel previous{kUnset, kUnset};
    GUIPixel current{kUnset, kUnset};
    bool tapping = false;
    bool dragging = false;
    bool pinching = false;
    float pinchScale = 1.0f;
    GUIPixel pinchStartA{kUnset, kUnset};
    GUIPixel pinchStartB{kUnset, kUnset};
    float pinchStartDistance = 0.0f;
    GUIPixel pinchA{kUnset, kUnset};
    GUIPixel pinchB{kUnset, kUnset};
    float previousDistance = 0.0f;
    float distance = 0.0f;
    std::int32_t pointerCount = 0;
    std::int32_t buttons = 0;
    std::int32_t modifiers = 0;
};

class GUIGestureRecognizerListener {
public:
    virtual ~GUIGestureRecognizerListener() = default;
    virtual void onTap(const GUIGestureState*) {}
    virtual void onDoubleTap(const GUIGestureState*) {}
    virtual void onDragBegin(const GUIGestureState*) {}
    virtual void onDragMove(const GUIGestureState*) {}
    virtual void onDragEnd(const GUIGestureState*) {}
    virtual void onPinchBegin(const GUIGestureState*) {}
    virtual void onPinchUpdate(const GUIGestureState*) {}
    virtual void onPinchEnd(const GUIGestureState*) {}
};

// Turns pointer input (the mouse as pointer 0, touches by id, all in local pixels) into taps,
// double taps, drags and pinches. Fed by its owner's events, run once per presented frame; a
// release first recognises what the pointers did since the last run, so a stroke that begins
// and ends between two frames is still a drag.
class GUIGestureRecognizer {
public:
    static constexpr double kDoubleTapMilliseconds = 500.0;
    static constexpr float kDirectionAgreement = 0.94f;

    explicit GUIGestureRecognizer(const GUIInputMetrics* metrics = nullptr, const GUIClock* clock = nullptr);
    virtual ~GUIGestureRecognizer() = default;

    virtual void onMousePress(const GUIMouseEvent& e);
    virtual void onMouseMove(const GUIMouseEvent& e);
    virtual void onMouseRelease(const GUIMouseEvent& e);
    virtual void onTouchPress(const GUITouchEvent& e);
    virtual void onTouchMove(const GUITouchEvent& e);
    virtual void onTouchRelease(const GUITouchEvent& e);
    virtual void update(float seconds);

    void addListener(GUIGestureRecognizerListener* listener);
    void removeListener(GUIGestureRecognizerListener* listener);

    const GUIGestureState& getState() const { return m_state; }
    std::int32_t getMoveCount() const { return m_moveCount; }
    // In pixels: dpi x ratio / 10 (x 0.7 on phones).
    float moveThreshold() const;
    float doubleTapDistance() const;

private:
    using Listen = void (GUIGestureRecognizerListener::*)(const GUIGestureState*);
    void broadcast(Listen call);
    // One run of the recognition over the pointers' positions as they are.
    void step();
    // Whether a drag would begin with the pointers where they are and their centroid there.
    bool dragBeginsAt(const GUIPixel& current) const;
    // A pointer that is down goes to the position; the first time since the last run that a
    // drag would begin, the positions are noted, a lone pointer's where its stride crossed the
    // threshold (strides come merged when frames are slow). False for a pointer not down.
    bool movePointer(std::int32_t id, const GUIPixel& position);
    // The runs a release needs first: the drag's begin where the pointers crossed the
    // threshold, and its move to where they are now.
    void catchUp();
    void tapDecision(const GUIPixel& p);
    void endGesture();
    GUIPixel centroid() const;

    std::vector<GUIGestureRecognizerListener*> m_listeners;
    GUIGestureState m_state;
    std::map<std::int32_t, GUIPixel> m_startPositions;
    std::map<std::int32_t, GUIPixel> m_positions;
    std::int32_t m_moveCount = 0;
    // Where the pointers first stood past the drag threshold since the last run, if they did.
    std::optional<std::map<std::int32_t, GUIPixel>> m_thresholdPositions;
    // The running drag has had a move since it began.
    bool m_dragMoved = false;
    bool m_tapTimerValid = false;
    double m_tapTimerStart = 0.0;
    double m_doubleTapTime = kDoubleTapMilliseconds;
    GUIPixel m_lastTapPosition{0, 0};
    const GUIInputMetrics* m_metrics;
    const GUIClock* m_clock;
};

} // namespace engine3D
