/*
 * Limits paints to one per FRAME; a refused call leaves lastPaint unchanged.
 */
#include "app/PaintThrottle.h"

namespace Norv {

bool PaintThrottle::due(Clock::time_point now) {
    if (now - lastPaint < FRAME) return false;
    lastPaint = now;
    return true;
}

}  // namespace Norv
