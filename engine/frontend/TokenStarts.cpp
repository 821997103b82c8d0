/*
 * Appends shift records in token order, which keeps them sorted for the binary search by character
 * index.
 */
#include "engine/frontend/TokenStarts.h"

#include <algorithm>

namespace Norv {

void TokenStarts::record(uint32_t charIndex, uint32_t shift) {
    shifts_.push_back({charIndex, shift});
    lastShift_ = shift;
}

const char* TokenStarts::shiftedAt(uint32_t charIndex) const {
    auto after = std::upper_bound(shifts_.begin(), shifts_.end(), charIndex,
                                  [](uint32_t index, const Shift& shift) { return index < shift.from; });
    // Before the first record the shift is 0; with records {5, 1} and {9, 3}, index 7 takes 1.
    uint32_t shift = after == shifts_.begin() ? 0 : std::prev(after)->bytes;
    return source_ + charIndex + shift;
}

}  // namespace Norv
