#pragma once

#include <chrono>

namespace Norv {

// Paces the painting of output while a script runs. Painting is charged to the script's
// processor-time limit, and nobody sees more than one frame of the display anyway, so output
// is painted at most once per frame.
class PaintThrottle {
public:
    using Clock = std::chrono::steady_clock;
    // One frame of a 60 Hz display.
    static constexpr Clock::duration FRAME = std::chrono::microseconds(16667);

    // True when a frame has passed since the last time it said so (or ever).
    bool due(Clock::time_point now = Clock::now());

private:
    Clock::time_point lastPaint;
};

}  // namespace Norv
