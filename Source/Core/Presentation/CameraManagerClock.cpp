/*
 * Supplies the shared system clock, which counts milliseconds on a steady clock, so readings never
 * go backwards and only the differences between them mean anything.
 */
#include "Core/Presentation/CameraManagerClock.h"

#include <chrono>

namespace core {

namespace {

class SteadyCameraClock final : public CameraClock {
public:
    std::int64_t nowMilliseconds() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace

const CameraClock& CameraClock::system()
{
    static const SteadyCameraClock clock;
    return clock;
}

} // namespace core
