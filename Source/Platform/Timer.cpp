/*
 * Measures elapsed time with a QElapsedTimer held behind a pointer, read as nanoseconds, whole
 * milliseconds or printed seconds.
 */
#include "Platform/Timer.h"

#include <QElapsedTimer>

#include <cstdio>

Timer::Timer() : m_timer(new QElapsedTimer()) {}

// Defined here because unique_ptr needs the complete QElapsedTimer to delete it.
Timer::~Timer() = default;

void Timer::start() { m_timer->start(); }

int64_t Timer::restart() { return m_timer->restart(); }

int64_t Timer::nsecsElapsed() const { return m_timer->nsecsElapsed(); }

uint64_t Timer::millisecondsFrom(int64_t nanoseconds)
{
    // 1,999,999 ns gives 1.
    return static_cast<uint64_t>(static_cast<double>(nanoseconds) / 1000000.0);
}

uint64_t Timer::elapsed() const { return millisecondsFrom(m_timer->nsecsElapsed()); }

void Timer::print(const char* label) const
{
    const float seconds = static_cast<float>(m_timer->nsecsElapsed()) / 1000000000.0f;
    std::printf("%s : %f\n", label ? label : "", static_cast<double>(seconds));
}
