#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace Norv {

inline constexpr const char* INDEX_OUT_OF_BOUNDS = "Index out of bounds.";

// Kept out of line so the conversions stay small enough to inline into the interpreter.
[[noreturn]] void throwIndexOutOfBounds();

// A real used as an index: rounded to the nearest integer, ties to even. Any result outside
// 0 .. 2^32 - 1 (NaN, infinities and huge or negative values) is out of bounds for every array
// rather than wrapping round to a valid element.
[[gnu::noinline]] inline uint32_t roundedIndex(double x) {
    // Below 2^52, adding and taking away 2^52 rounds in the default mode, to nearest with ties
    // to even, without a library call; larger magnitudes are integers already.
    constexpr double twoTo52 = 4503599627370496.0;
    double magnitude = std::fabs(x);
    double rounded = magnitude < twoTo52 ? (magnitude + twoTo52) - twoTo52 : magnitude;
    bool negative = x < 0.0 && rounded != 0.0;
    if (!(rounded < 4294967296.0) || negative) throwIndexOutOfBounds();
    return static_cast<uint32_t>(rounded);
}

// Whole numbers in range, the usual indices, convert directly.
inline uint32_t plainIndex(double x) {
    if (x >= 0.0 && x < 4294967296.0) {
        auto whole = static_cast<int64_t>(x);
        if (static_cast<double>(whole) == x) return static_cast<uint32_t>(whole);
    }
    return roundedIndex(x);
}

// The conversion used to select a row of a 2D real array: values that would only round into
// range from outside it (below -0.4999 or above 4294967295.4999) are rejected first.
inline uint32_t strictIndex(double x) {
    if (!(x >= -0.4999 && x <= 4294967295.4999)) throwIndexOutOfBounds();
    return plainIndex(x);
}

// The element count check shared by reads and stores.
inline void checkIndex(uint32_t index, size_t count) {
    if (index >= count) throwIndexOutOfBounds();
}

// The usual index: a real that rounds (to nearest, ties to even, as roundedIndex does) to an
// integer below the array's element count, found with one addition and one comparison. Adding
// 2^52 rounds any x in [-0.25, 2^52) to the integer in the low bits of the sum; anything else
// (other negative numbers, huge ones, NaN, infinities) leaves a bit pattern far above every
// count and answers false, for the conversions above.
[[gnu::always_inline]] inline bool isIndexBelow(double x, size_t count, size_t& index) {
    constexpr double twoTo52 = 4503599627370496.0;
    index = std::bit_cast<uint64_t>(x + twoTo52) - std::bit_cast<uint64_t>(twoTo52);
    return index < count;
}

// The plain conversion followed by the count check.
[[gnu::noinline]] inline uint32_t checkedIndex(double x, size_t count) {
    uint32_t index = plainIndex(x);
    checkIndex(index, count);
    return index;
}

// The strict conversion followed by the count check.
[[gnu::noinline]] inline uint32_t checkedStrictIndex(double x, size_t count) {
    uint32_t index = strictIndex(x);
    checkIndex(index, count);
    return index;
}

}  // namespace Norv
