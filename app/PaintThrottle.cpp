#include "app/PaintThrottle.h"

namespace Norv {

namespace {

// One frame of a 60 Hz display.
constexpr PaintThrottle::Clock::duration FRAME = std::chrono::microseconds(16667);

}  // namespace

bool PaintThrottle::due(Clock::time_point now) {
    if (now - lastPaint < FRAME) return false;
    lastPaint = now;
    return true;
}

}  // namespace Norv
