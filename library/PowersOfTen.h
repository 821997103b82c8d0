#pragma once

#include <array>
#include <cmath>
#include <cstdint>

// The two results of the C library that number formatting is defined by, at table speed:
// pow(10, k) and floor(log10(a)). Both give exactly what the library functions give, so no
// digit of any number's text depends on which path produced it.
namespace Norv {

namespace powers_of_ten {

// The powers a formatted number can ask for: shifts from -308 (the largest numbers with no
// decimals) to 344 (the smallest with 20), and one more on either side for the exponent search.
inline constexpr int32_t LOWEST = -310;
inline constexpr int32_t HIGHEST = 345;
using Table = std::array<double, HIGHEST - LOWEST + 1>;

// Filled by the library's own pow, not computed at build time: the text of a number is defined
// by what pow returns here, and a compile-time power may round differently.
const Table& table();

}  // namespace powers_of_ten

// std::pow(10.0, k), bit for bit.
inline double powerOfTen(int32_t k) {
    using namespace powers_of_ten;
    if (k < LOWEST || k > HIGHEST) [[unlikely]]
        return std::pow(10.0, static_cast<double>(k));
    static const Table& powers = table();
    return powers[static_cast<size_t>(k - LOWEST)];
}

// floor(std::log10(a)) for a finite a > 0, bit for bit.
int32_t decimalExponent(double a);

}  // namespace Norv
