#include "library/PowersOfTen.h"

#include <bit>

namespace Norv {

const powers_of_ten::Table& powers_of_ten::table() {
    static const Table powers = [] {
        Table p{};
        for (int32_t k = LOWEST; k <= HIGHEST; ++k)
            p[static_cast<size_t>(k - LOWEST)] = std::pow(10.0, static_cast<double>(k));
        return p;
    }();
    return powers;
}

namespace {

// How close to a power of ten (relatively) a number must lie for log10's own rounding to
// decide its exponent. log10 is within 2 units in the last place (at most 1.2e-13 for results
// up to 309), and the table's powers within one of the true ones, so outside this margin the
// table's comparison and floor(log10) agree.
constexpr double BOUNDARY_MARGIN = 1e-12;

// Below this, the table's powers are subnormal and too coarse for the comparison.
constexpr double SMALLEST_COMPARED = 1e-300;

// floor(e * log10(2)) for |e| < 1700, in integers: 78913 / 2^18 is log10(2) to 1e-7.
constexpr int32_t floorLog10OfPowerOf2(int32_t e) { return (e * 78913) >> 18; }

static_assert(floorLog10OfPowerOf2(1023) == 307 && floorLog10OfPowerOf2(-1022) == -308);
static_assert(floorLog10OfPowerOf2(10) == 3 && floorLog10OfPowerOf2(-10) == -4);

}  // namespace

int32_t decimalExponent(double a) {
    if (a < SMALLEST_COMPARED) return static_cast<int32_t>(std::floor(std::log10(a)));
    auto binaryExponent = static_cast<int32_t>((std::bit_cast<uint64_t>(a) >> 52) & 0x7ff) - 1023;
    // a lies in [2^e, 2^(e+1)): the estimate from 2^e is the exponent or one below it, and
    // one step settles it (or undoes a table power that lies a unit above the true one).
    int32_t f = floorLog10OfPowerOf2(binaryExponent);
    if (a >= powerOfTen(f + 1))
        ++f;
    else if (a < powerOfTen(f))
        --f;
    if (a < powerOfTen(f) * (1.0 + BOUNDARY_MARGIN) || a > powerOfTen(f + 1) * (1.0 - BOUNDARY_MARGIN))
        return static_cast<int32_t>(std::floor(std::log10(a)));
    return f;
}

}  // namespace Norv
