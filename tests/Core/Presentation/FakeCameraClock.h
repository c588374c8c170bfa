#pragma once

#include <cstdint>

#include "Core/Presentation/CameraManagerClock.h"

// A clock the test moves by hand.
class FakeCameraClock : public core::CameraClock {
public:
    std::int64_t nowMilliseconds() const override { return m_now; }
    void advance(std::int64_t milliseconds) { m_now += milliseconds; }

private:
    std::int64_t m_now = 1000000;
};
