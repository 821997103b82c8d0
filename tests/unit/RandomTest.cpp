#include "LibraryTestSupport.h"
#include "library/Random.h"

#include <cmath>
#include <limits>

using namespace Norv;
using namespace Norv::Testing;

namespace {

// An independent model of the generator: two 16-bit multiply-with-carry generators whose
// outputs form a 32-bit word, seeded from the two interleaved halves of a clock reading.
struct Model {
    uint32_t high;
    uint32_t low;

    explicit Model(uint32_t t)
        : high((t & 0x55555555u) ^ 0x4AB0A1E9u), low((t & 0xAAAAAAAAu) ^ 0x8BA5629Au) {
        for (int i = 0; i < 20; ++i) step();
    }
    void step() {
        high = 65192u * (high & 0xFFFFu) + (high >> 16);
        low = 64473u * (low & 0xFFFFu) + (low >> 16);
    }
    uint32_t next() {
        step();
        return static_cast<uint32_t>((uint64_t{high} << 16) + low);
    }
};

TEST(Random, WordsFollowTheGenerator) {
    for (uint32_t seed : {0u, 1700000000u, 0xFFFFFFFFu}) {
        seedRandomFrom(seed);
        Model model(seed);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(nextRandomWord(), model.next()) << seed << " " << i;
    }
}

// The first words for two seeds, computed separately from the generator's definition.
TEST(Random, PinnedFirstWords) {
    seedRandomFrom(0);
    EXPECT_EQ(nextRandomWord(), 0x5807768Bu);
    EXPECT_EQ(nextRandomWord(), 0xE3D0CDE1u);
    EXPECT_EQ(nextRandomWord(), 0xADE99357u);
    seedRandomFrom(1700000000);
    EXPECT_EQ(nextRandomWord(), 0xD7206069u);
    EXPECT_EQ(nextRandomWord(), 0xB56A599Bu);
    EXPECT_EQ(nextRandomWord(), 0x2E9D4C3Cu);
}

class RandomFunctionsTest : public LibraryTest {};

TEST_F(RandomFunctionsTest, RandomScalesTheWord) {
    seedRandomFrom(42);
    Model model(42);
    double x = real("random", 10, 20);
    EXPECT_EQ(x, static_cast<double>(10.0L + 10.0L * model.next() * 0x1p-32L));
    EXPECT_EQ(real("random", 5, 5), 5);
    EXPECT_TRUE(std::isnan(real("random", 0, std::numeric_limits<double>::quiet_NaN())));
    double reversed = real("random", 1, 0);
    EXPECT_TRUE(reversed > 0 && reversed <= 1);
}

TEST_F(RandomFunctionsTest, IrandomBounds) {
    seedRandomFrom(7);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(real("irandom", 3, 3), 3);
        double x = real("irandom", -5, 5);
        EXPECT_TRUE(x >= -5 && x <= 5 && x == std::floor(x));
        double y = real("irandom", 0.5, 2.5);  // bounds 0 and 2 (ties to even)
        EXPECT_TRUE(y >= 0 && y <= 2);
    }
}

// The 32-bit formula the ranges narrower than 2^31 have always used: lo + floor(m * r / 2^32).
double narrowRangeResult(int32_t lo, int32_t hi, uint32_t r) {
    int64_t m = int64_t{hi} - lo + 1;
    return static_cast<double>(lo + ((m * int64_t{r}) >> 32));
}

// Ranges of 2^31 integers and more get their size exactly, so the result never leaves
// [lo, hi]; the full range adds the word itself to lo. Narrower ranges keep their numbers.
TEST_F(RandomFunctionsTest, IrandomRangeSizeIsExact) {
    struct Range {
        double lo, hi;
    };
    const Range ranges[] = {{0, 2147483647.0},           {-2147483648.0, 2147483647.0},
                            {-2147483648.0, 0},          {-1, 2147483647.0},
                            {-1073741824.0, 1073741823}, {-2147483648.0, -2147483648.0}};
    seedRandomFrom(3);
    Model model(3);
    for (int i = 0; i < 100; ++i) {
        for (const Range& range : ranges) {
            double x = real("irandom", range.lo, range.hi);
            uint64_t m = static_cast<uint64_t>(range.hi - range.lo) + 1;
            EXPECT_EQ(x, range.lo + static_cast<double>((m * model.next()) >> 32));
            EXPECT_TRUE(x >= range.lo && x <= range.hi) << range.lo << " " << range.hi << " " << x;
        }
        double narrow = real("irandom", -1073741824.0, 1073741822);
        EXPECT_EQ(narrow, narrowRangeResult(-1073741824, 1073741822, model.next()));
    }
}

// lo > hi gives m = -1: lo when the word is 0, lo - 1 otherwise.
TEST_F(RandomFunctionsTest, IrandomReversedBounds) {
    seedRandomFrom(99);
    Model model(99);
    double x = real("irandom", 5, 3);
    EXPECT_EQ(x, model.next() == 0 ? 5 : 4);
}

// A failed call leaves the generator where it was.
TEST_F(RandomFunctionsTest, IrandomArgumentErrors) {
    seedRandomFrom(5);
    Model model(5);
    const double bad[][2] = {
        {0, 2147483648.0}, {std::nan(""), 1}, {-2147483649.0, 0}, {0, -INFINITY}};
    for (const auto& b : bad) {
        EXPECT_EQ(runtimeError([&] { real("irandom", b[0], b[1]); }), "Argument out of range.");
        vm.realStack.truncate(0);
    }
    EXPECT_EQ(nextRandomWord(), model.next());
}

}  // namespace
