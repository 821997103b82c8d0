#include "library/PowersOfTen.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace {

using Norv::decimalExponent;
using Norv::powerOfTen;

int32_t libraryExponent(double a) { return static_cast<int32_t>(std::floor(std::log10(a))); }

TEST(PowersOfTen, EveryPowerIsTheLibrarysOwn) {
    for (int32_t k = -400; k <= 400; ++k)
        EXPECT_EQ(std::bit_cast<uint64_t>(powerOfTen(k)), std::bit_cast<uint64_t>(std::pow(10.0, k))) << k;
}

// Where the two could part: the few doubles on either side of each power of ten, where the
// library's log10 rounds to the integer or away from it.
TEST(PowersOfTen, ExponentMatchesTheLibraryAtEveryPowerOfTen) {
    for (int32_t k = -324; k <= 308; ++k) {
        double p = std::pow(10.0, k);
        double below = p, above = p;
        for (int step = 0; step < 4; ++step) {
            for (double a : {below, above}) {
                if (a == 0 || !std::isfinite(a)) continue;
                EXPECT_EQ(decimalExponent(a), libraryExponent(a)) << a;
            }
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, std::numeric_limits<double>::infinity());
        }
        // Also just outside the margin in which the library decides.
        for (double a : {p * (1 - 2e-12), p * (1 + 2e-12)}) {
            if (a == 0 || !std::isfinite(a)) continue;
            EXPECT_EQ(decimalExponent(a), libraryExponent(a)) << a;
        }
    }
}

TEST(PowersOfTen, ExponentMatchesTheLibraryAcrossTheRange) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 1'000'000; ++i) {
        // Every finite positive double is as likely as any other, subnormals included.
        double a = std::bit_cast<double>(random() & 0x7fff'ffff'ffff'ffffULL);
        if (a == 0 || !std::isfinite(a)) continue;
        ASSERT_EQ(decimalExponent(a), libraryExponent(a)) << a;
    }
    for (double a : {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::max(), 1.0, 9.999999999999999e22, 1e23})
        EXPECT_EQ(decimalExponent(a), libraryExponent(a)) << a;
}

}  // namespace
