#pragma once

#include <cstdint>
#include <memory>

class QElapsedTimer;

// Monotonic stopwatch.
class Timer {
public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start();
    // Milliseconds since the previous start; measures anew from now.
    int64_t restart();
    int64_t nsecsElapsed() const;
    uint64_t elapsed() const;
    void print(const char* label) const;

    // Whole milliseconds, truncated toward zero, as elapsed() reports them.
    static uint64_t millisecondsFrom(int64_t nanoseconds);

private:
    std::unique_ptr<QElapsedTimer> m_timer;
};
