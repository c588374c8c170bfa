#pragma once

#include <cstdint>
#include <limits>

namespace core {

// A stopwatch read against a clock. One that was never started reports a very long time, so
// "idle since" questions answer yes until the first start.
class CameraStopwatch {
public:
    static constexpr std::int64_t kNeverStarted = std::numeric_limits<std::int64_t>::max() / 2;

    void start(std::int64_t now)
    {
        m_start = now;
        m_started = true;
    }
    void invalidate() { m_started = false; }
    bool isStarted() const { return m_started; }

    std::int64_t elapsed(std::int64_t now) const
    {
        if (!m_started)
            return kNeverStarted;
        // A clock that stepped back must not give a negative step.
        return now > m_start ? now - m_start : 0;
    }
    // The time since the previous start; measures anew from now.
    std::int64_t restart(std::int64_t now)
    {
        const std::int64_t e = elapsed(now);
        start(now);
        return e;
    }

private:
    std::int64_t m_start = 0;
    bool m_started = false;
};

} // namespace core
