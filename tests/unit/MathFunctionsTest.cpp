/*
 * Checks numeric built-ins at their edges: NaN, signed zeros, infinities, halves and points on the
 * axes. Each call goes through real(), which pushes the arguments, finds the handler by name and
 * argument types, runs it and pops one result, so nothing is left on the stack for the next check.
 * Tolerances appear only where a logarithm or a rounded pi may leave a last-bit error.
 */
#include "LibraryTestSupport.h"

#include <cmath>
#include <limits>

using namespace Norv;
using namespace Norv::Testing;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

class MathFunctionsTest : public LibraryTest {};

TEST_F(MathFunctionsTest, MinMaxSignKeepTheFirstArgumentOnTiesAndNaN) {
    EXPECT_EQ(real("min", 1.0, NaN), 1);
    EXPECT_TRUE(std::isnan(real("min", NaN, 1.0)));
    EXPECT_EQ(real("max", 1.0, NaN), 1);
    EXPECT_TRUE(std::isnan(real("max", NaN, 1.0)));
    // Both zeros compare equal, so only the sign bit shows which argument came back.
    EXPECT_TRUE(std::signbit(real("min", -0.0, 0.0)));
    EXPECT_FALSE(std::signbit(real("max", 0.0, -0.0)));
    EXPECT_EQ(real("min", 3, 2), 2);
    EXPECT_EQ(real("max", 3, 2), 3);
    EXPECT_EQ(real("sign", -0.0), 0);
    EXPECT_FALSE(std::signbit(real("sign", -0.0)));
    EXPECT_EQ(real("sign", NaN), 0);
    EXPECT_EQ(real("sign", -INF), -1);
}

TEST_F(MathFunctionsTest, RoundingAndFraction) {
    EXPECT_EQ(real("round", -0.5), -1);
    EXPECT_EQ(real("round", 2.5), 3);
    // The largest double below 0.5: adding 0.5 to it rounds to 1, so floor(x + 0.5) would give 1
    // here.
    EXPECT_EQ(real("round", 0.49999999999999994), 0);
    EXPECT_EQ(real("floor", -1.5), -2);
    EXPECT_EQ(real("ceil", -1.5), -1);
    EXPECT_EQ(real("frac", -2.75), -0.75);
    EXPECT_EQ(real("frac", INF), 0);
    EXPECT_EQ(real("sqr", -3), 9);
    EXPECT_EQ(real("abs", -INF), INF);
}

TEST_F(MathFunctionsTest, DomainErrorsGiveNaNOrInfinity) {
    EXPECT_TRUE(std::isnan(real("sqrt", -1)));
    EXPECT_TRUE(std::isnan(real("ln", -1)));
    EXPECT_TRUE(std::isnan(real("arcsin", 2)));
    EXPECT_EQ(real("ln", 0), -INF);
    EXPECT_EQ(real("power", 0, -1), INF);
    EXPECT_NEAR(real("log2", 8), 3, 4.5e-16);
    EXPECT_EQ(real("log10", 1000), 3);
    EXPECT_EQ(real("hypot", 3, 4), 5);
    EXPECT_EQ(real("arctan2", 1, 0), std::atan2(1.0, 0.0));
    EXPECT_EQ(real("degtorad", 180), 180 * 0.017453292519943295);
    EXPECT_EQ(real("radtodeg", 1), 57.29577951308232);
}

TEST_F(MathFunctionsTest, ScreenGeometry) {
    // Screen y grows downwards, so the point at y = -1 lies at 90 degrees. Straight right is 360
    // rather than 0, and two equal points give 180.
    EXPECT_EQ(real("point_direction", 0, 0, 1, 0), 360);
    EXPECT_EQ(real("point_direction", 0, 0, 0, -1), 90);
    EXPECT_EQ(real("point_direction", 0, 0, -1, 0), 180);
    EXPECT_EQ(real("point_direction", 0, 0, 0, 1), 270);
    EXPECT_EQ(real("point_direction", 5, 5, 5, 5), 180);
    EXPECT_EQ(real("point_distance", 0, 0, 3, 4), 5);
    EXPECT_EQ(real("lengthdir_x", 2, 0), 2);
    // A zero angle gives a negated zero: it equals 0 but has its sign bit set.
    double up = real("lengthdir_y", 2, 0);
    EXPECT_EQ(up, 0);
    EXPECT_TRUE(std::signbit(up));
    EXPECT_NEAR(real("lengthdir_y", 2, 270), 2, 1e-15);
    EXPECT_NEAR(real("lengthdir_y", 1, 90), -1, 1e-15);
    EXPECT_NEAR(real("lengthdir_x", 1, 180), -1, 1e-15);
}

TEST_F(MathFunctionsTest, Classification) {
    EXPECT_EQ(real("is_finite", INF), 0);
    EXPECT_EQ(real("is_finite", NaN), 0);
    EXPECT_EQ(real("is_finite", 1.7976931348623157e308), 1);
    EXPECT_EQ(real("is_infinite", -INF), 1);
    EXPECT_EQ(real("is_infinite", NaN), 0);
    EXPECT_EQ(real("is_nan", NaN), 1);
    EXPECT_EQ(real("is_nan", INF), 0);
}

}  // namespace
