/*
 * Turns mouse and touch events into taps, double taps, drags and pinches. Press and move events
 * mostly just record pointer positions; step, run by update, compares them with the press
 * positions and broadcasts what began or moved. A release first lets catchUp run the steps that no
 * update has made yet, then ends the drag or pinch or decides on a tap, and finally clears the
 * pointers. Listeners all receive the same m_state, so its fields are set before a broadcast and
 * the running flags are cleared after it.
 */
#include "Engine3D/GUI/GUIGestureRecognizer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Math/MathConstants.h"
#include "Platform/PlatformSpecifications.h"

namespace engine3D {

namespace {

// Asks the platform anew on each call, so the fallback values give way to the real ones as soon as
// it is initialized.
class PlatformMetrics : public GUIInputMetrics {
public:
    double dpi() const override
    {
        const platform::PlatformSpecifications* p = ready();
        return p ? p->getDpi() : 96.0;
    }
    double devicePixelRatio() const override
    {
        platform::PlatformSpecifications* p = ready();
        return p ? p->devicePixelRatio() : 1.0;
    }
    int deviceType() const override
    {
        const platform::PlatformSpecifications* p = ready();
        return p ? int(p->getDeviceType()) : int(platform::DeviceTypeDesktop);
    }

private:
    static platform::PlatformSpecifications* ready()
    {
        platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
        return p && p->isInitialized() ? p : nullptr;
    }
};

// A steady clock is not moved by changes to the system time, so tap intervals stay right. Its
// epoch is arbitrary: only differences between two readings mean anything.
class SteadyClock : public GUIClock {
public:
    double milliseconds() const override
    {
        using namespace std::chrono;
        return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    }
};

math::Vector2<float> toFloat(const GUIPixel& p) { return {float(p.x), float(p.y)}; }

float pixelDistance(const GUIPixel& a, const GUIPixel& b) { return toFloat(a - b).length(); }

// Gives 0 when either vector is about zero long, so a pointer that has not moved agrees with no
// direction.
float cosineBetween(const GUIPixel& a, const GUIPixel& b)
{
    return toFloat(a).normalizedOrZero(math::kEpsilon).dot(toFloat(b).normalizedOrZero(math::kEpsilon));
}

} // namespace

const GUIInputMetrics& GUIInputMetrics::platform()
{
    static const PlatformMetrics metrics;
    return metrics;
}

const GUIClock& GUIClock::steady()
{
    static const SteadyClock clock;
    return clock;
}

// Passed-in metrics and clock are kept as plain pointers and must outlive the recognizer; the
// defaults are function statics that last until the program exits.
GUIGestureRecognizer::GUIGestureRecognizer(const GUIInputMetrics* metrics, const GUIClock* clock)
    : m_metrics(metrics ? metrics : &GUIInputMetrics::platform()), m_clock(clock ? clock : &GUIClock::steady())
{
}

// Duplicates are not filtered: a listener added twice is called twice per broadcast, and
// removeListener drops both entries. Remove a listener before destroying it, as only its pointer
// is held.
void GUIGestureRecognizer::addListener(GUIGestureRecognizerListener* listener)
{
    if (listener)
        m_listeners.push_back(listener);
}

void GUIGestureRecognizer::removeListener(GUIGestureRecognizerListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

// Walks a copy, so listeners may add or remove entries during the call. One removed meanwhile is
// skipped, and one added meanwhile waits for the next broadcast.
void GUIGestureRecognizer::broadcast(Listen call)
{
    const std::vector<GUIGestureRecognizerListener*> copy = m_listeners;
    for (GUIGestureRecognizerListener* l : copy)
        if (std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end())
            (l->*call)(&m_state);
}

// In pixels, growing with screen density: 96 dpi at ratio 1 gives 0.96 * 10 = 9.6, and 6.72 on a
// phone.
float GUIGestureRecognizer::moveThreshold() const
{
    double t = m_metrics->dpi() * m_metrics->devicePixelRatio() / 100.0;
    if (m_metrics->deviceType() == platform::DeviceTypePhone)
        t *= 0.7;
    return float(t * 10.0);
}

float GUIGestureRecognizer::doubleTapDistance() const { return m_metrics->centimetersToPixels(0.5f); }

GUIPixel GUIGestureRecognizer::centroid() const
{
    if (m_positions.empty())
        return {0, 0};
    // Summed in 64 bits so that large coordinates cannot overflow. The division truncates: (0, 0)
    // and (5, 3) give (2, 1).
    std::int64_t x = 0, y = 0;
    for (const auto& p : m_positions) {
        x += p.second.x;
        y += p.second.y;
    }
    const std::int64_t n = std::int64_t(m_positions.size());
    return {std::int32_t(x / n), std::int32_t(y / n)};
}

void GUIGestureRecognizer::onMousePress(const GUIMouseEvent& e)
{
    // A further button pressed during a gesture only updates buttons and modifiers; the origin
    // stays at the first press.
    if (m_state.pointerCount == 0) {
        m_state.origin = m_state.previous = m_state.current = e.localPixel;
        m_startPositions[0] = m_positions[0] = e.localPixel;
        m_state.pointerCount = 1;
    }
    m_state.buttons = e.buttons;
    m_state.modifiers = e.modifiers;
}

void GUIGestureRecognizer::onMouseMove(const GUIMouseEvent& e)
{
    if (movePointer(0, e.localPixel))
        ++m_moveCount;
}

void GUIGestureRecognizer::onMouseRelease(const GUIMouseEvent& e)
{
    movePointer(0, e.localPixel);
    catchUp();
    m_state.current = e.localPixel;
    if (m_state.dragging) {
        broadcast(&GUIGestureRecognizerListener::onDragEnd);
        m_state.dragging = false;
    } else {
        tapDecision(m_state.current);
    }
    endGesture();
    // Cleared last, so that onDragEnd and onTap still see the buttons of the press.
    m_state.buttons = m_state.modifiers = 0;
}

void GUIGestureRecognizer::onTouchPress(const GUITouchEvent& e)
{
    // Fingers that land once a drag or pinch is running are ignored. Before that, each new finger
    // moves the origin to the new centroid.
    if (m_state.tapping || m_state.dragging || m_state.pinching)
        return;
    m_startPositions[e.touchId] = m_positions[e.touchId] = e.localPixel;
    ++m_state.pointerCount;
    m_state.origin = m_state.previous = m_state.current = centroid();
    m_moveCount = 0;
    // The fingers with the lowest and highest ids span the pinch. Start and current distance are
    // set equal, so landing a finger does not itself count as spreading.
    if (m_positions.size() >= 2) {
        m_state.pinchStartA = m_state.pinchA = m_positions.begin()->second;
        m_state.pinchStartB = m_state.pinchB = m_positions.rbegin()->second;
        m_state.pinchStartDistance = m_state.distance = pixelDistance(m_state.pinchA, m_state.pinchB);
    }
}

void GUIGestureRecognizer::onTouchMove(const GUITouchEvent& e)
{
    if (movePointer(e.touchId, e.localPixel))
        ++m_moveCount;
}

void GUIGestureRecognizer::onTouchRelease(const GUITouchEvent& e)
{
    // Once one finger has lifted, endGesture has forgotten the others too, so their later releases
    // stop here.
    if (m_positions.find(e.touchId) == m_positions.end())
        return;
    catchUp();
    if (m_state.pinching) {
        broadcast(&GUIGestureRecognizerListener::onPinchEnd);
        m_state.pinching = false;
        if (m_state.dragging) {
            broadcast(&GUIGestureRecognizerListener::onDragEnd);
            m_state.dragging = false;
        }
    } else if (m_state.dragging) {
        broadcast(&GUIGestureRecognizerListener::onDragEnd);
        m_state.dragging = false;
    } else if (m_state.pointerCount == 1) {
        tapDecision(m_state.current);
    }
    // Lifting any finger ends the whole gesture.
    endGesture();
}

void GUIGestureRecognizer::endGesture()
{
    m_startPositions.clear();
    m_positions.clear();
    m_thresholdPositions.reset();
    m_state.pointerCount = 0;
}

// Reports a tap, and a double tap as well if it lies close to the previous tap and within
// m_doubleTapTime of the tap that started the timer. The distance is taken to the latest tap, the
// time from the timer's start.
void GUIGestureRecognizer::tapDecision(const GUIPixel& p)
{
    m_state.tapping = true;
    m_state.gestureStart = p;
    m_state.pointerCount = 0;
    const float d = pixelDistance(p, m_lastTapPosition);
    const double now = m_clock->milliseconds();
    const bool quick = m_tapTimerValid && now - m_tapTimerStart < m_doubleTapTime;
    const std::vector<GUIGestureRecognizerListener*> copy = m_listeners;
    auto live = [this](GUIGestureRecognizerListener* l) {
        return std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end();
    };
    if (d <= doubleTapDistance() && quick) {
        // A double tap leaves the timer running, so a third quick click makes another pair.
        for (GUIGestureRecognizerListener* l : copy) {
            // Checked before both calls, since a listener may remove itself in onTap.
            if (live(l))
                l->onTap(&m_state);
            if (live(l))
                l->onDoubleTap(&m_state);
        }
    } else {
        for (GUIGestureRecognizerListener* l : copy)
            if (live(l))
                l->onTap(&m_state);
        m_tapTimerValid = true;
        m_tapTimerStart = now;
    }
    m_state.tapping = false;
    m_lastTapPosition = p;
}

// Each pointer must have gone at least the threshold from its own press and roughly along the
// centroid's path. Two fingers moving apart fail the direction test, which keeps a pure pinch from
// also becoming a drag.
bool GUIGestureRecognizer::dragBeginsAt(const GUIPixel& current) const
{
    if (m_state.dragging || m_state.pointerCount <= 0 || m_positions.empty())
        return false;
    const float threshold = moveThreshold();
    const GUIPixel direction = current - m_state.origin;
    // A press enters both maps under the same id and both iterate in id order, so the parallel
    // walk pairs a pointer with its press point.
    for (auto p = m_positions.begin(), s = m_startPositions.begin();
         p != m_positions.end() && s != m_startPositions.end(); ++p, ++s) {
        const GUIPixel v = p->second - s->second;
        if (toFloat(v).length() < threshold || cosineBetween(v, direction) < kDirectionAgreement)
            return false;
    }
    return true;
}

// Returns whether the pointer is known. It also saves the positions at which a drag first became
// possible, for catchUp to use if the release comes before the next update.
bool GUIGestureRecognizer::movePointer(std::int32_t id, const GUIPixel& position)
{
    auto it = m_positions.find(id);
    if (it == m_positions.end())
        return false;
    const GUIPixel before = it->second;
    it->second = position;
    if (m_thresholdPositions || !dragBeginsAt(centroid()))
        return true;
    m_thresholdPositions = m_positions;
    const auto start = m_startPositions.find(id);
    const float threshold = moveThreshold();
    if (m_positions.size() != 1 || start == m_startPositions.end() ||
        toFloat(before - start->second).length() >= threshold)
        return true;
    // The first whole pixel of the stride at the threshold's distance from the press.
    const math::Vector2<float> from = toFloat(before), stride = toFloat(position - before);
    const float length = stride.length();
    // With a threshold of 9.6 and one stride from the press at (0, 0) to (100, 0), this stops at
    // (10, 0) and stores that. If no pixel before the stride's end qualifies, the end position
    // saved above stands.
    for (float t = 0.0f; t < length; t += 1.0f) {
        const math::Vector2<float> p = from + stride * (t / length);
        const GUIPixel pixel{std::int32_t(std::lround(p.x)), std::int32_t(std::lround(p.y))};
        if (toFloat(pixel - start->second).length() >= threshold) {
            (*m_thresholdPositions)[id] = pixel;
            break;
        }
    }
    return true;
}

void GUIGestureRecognizer::catchUp()
{
    if (m_state.pointerCount <= 0 || m_positions.empty())
        return;
    // The drag begins where an event-by-event reading would have begun it, so a camera turns
    // by what the pointer did past the threshold, as in a slow drag.
    if (!m_state.dragging && m_thresholdPositions) {
        // For a press at (0, 0) and a move to (100, 0) released before any update, the first step
        // begins the drag at (10, 0). The real positions then come back, and the last check below
        // sends onDragMove at (100, 0).
        const std::map<std::int32_t, GUIPixel> now = m_positions;
        m_positions = *m_thresholdPositions;
        step();
        m_positions = now;
        if (!m_state.dragging)
            step();
    }
    // A drag ends where the pointers let go: a tool that draws on moves draws up to there.
    if (m_state.dragging && (!m_dragMoved || centroid() != m_state.current))
        step();
    m_thresholdPositions.reset();
}

void GUIGestureRecognizer::update(float)
{
    step();
    // The step has judged the real positions, so the saved crossing is out of date.
    m_thresholdPositions.reset();
}

void GUIGestureRecognizer::step()
{
    m_state.previous = m_state.current;
    m_state.current = centroid();

    m_state.previousDistance = m_state.distance;
    if (m_positions.size() >= 2) {
        m_state.pinchA = m_positions.begin()->second;
        m_state.pinchB = m_positions.rbegin()->second;
        m_state.distance = pixelDistance(m_state.pinchA, m_state.pinchB);
        // Fingers that started on the same pixel would give a division by zero, so the scale is
        // then left alone. A scale of exactly zero is raised to 0.001, so listeners can divide by
        // it.
        if (m_state.pinchStartDistance > 0.0f) {
            m_state.pinchScale = m_state.distance / m_state.pinchStartDistance;
            if (m_state.pinchScale == 0.0f)
                m_state.pinchScale = 0.001f;
        }
    }

    const float threshold = moveThreshold();
    if (m_state.pinching) {
        // Needs exactly two pointers, a changed distance and an axis that kept its direction, so
        // turning two fingers around each other begins no pinch.
        broadcast(&GUIGestureRecognizerListener::onPinchUpdate);
    } else if (m_state.pointerCount == 2 && std::fabs(m_state.distance - m_state.pinchStartDistance) > threshold
               && cosineBetween(m_state.pinchStartA - m_state.pinchStartB, m_state.pinchA - m_state.pinchB)
                      > kDirectionAgreement) {
        m_state.pinching = true;
        // The scale counts from here, leaving out the travel that triggered the pinch: from 100 to
        // 112 pixels it begins at 1, and 168 pixels then give 168 / 112 = 1.5.
        m_state.pinchStartDistance = m_state.distance;
        m_state.pinchScale = 1.0f;
        m_state.gestureStart = m_state.current;
        m_state.pinchStartA = m_state.pinchA;
        m_state.pinchStartB = m_state.pinchB;
        broadcast(&GUIGestureRecognizerListener::onPinchBegin);
    }

    // Tested apart from the pinch, so both can run at once. While dragging, each step sends
    // onDragMove even if the pointer rests; the step that begins the drag sends only onDragBegin.
    if (m_state.dragging) {
        m_dragMoved = true;
        broadcast(&GUIGestureRecognizerListener::onDragMove);
    } else if (dragBeginsAt(m_state.current)) {
        m_state.dragging = true;
        m_dragMoved = false;
        m_state.gestureStart = m_state.current;
        broadcast(&GUIGestureRecognizerListener::onDragBegin);
    }
}

} // namespace engine3D
