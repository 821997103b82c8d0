/*
 * Implements the real-valued math, angle, screen geometry and number classification functions of
 * the language. The calculations are plain functions on doubles that know nothing of the virtual
 * machine; the apply templates wrap them into handlers that take their arguments from the real
 * stack and leave one result there. The two tables at the end tie each handler to its script name
 * and signature, and the registry reads them through the span functions.
 */
#include "engine/vm/RealOperations.h"
#include "library/NativeSupport.h"
#include "library/Registration.h"

#include <cmath>
#include <limits>

namespace Norv {

namespace {

constexpr double DEGREES_TO_RADIANS = 0.017453292519943295;
constexpr double RADIANS_TO_DEGREES = 57.29577951308232;
constexpr double LN_2 = 0.6931471805599453;

// The result replaces the first argument in place; the other arguments are popped.
template <double (*F)(double)>
void apply1(VirtualMachine& vm) {
    // A reference to the stack slot, so writing x is what returns the result; the stack keeps its
    // height.
    double& x = vm.realStack.top();
    x = F(x);
}

// The last argument lies on top, so y comes off first. For power(2, 3) it pops 3, finds 2 on top
// and overwrites it with 8. The reference is taken after the pop, when the first argument has
// become the top.
template <double (*F)(double, double)>
void apply2(VirtualMachine& vm) {
    double y = vm.realStack.pop();
    double& x = vm.realStack.top();
    x = F(x, y);
}

// Pops in reverse order of the parameters. For point_distance(0, 0, 3, 4) it takes off 4, 3 and 0,
// then replaces the remaining 0 with 5.
template <double (*F)(double, double, double, double)>
void apply4(VirtualMachine& vm) {
    double y2 = vm.realStack.pop();
    double x2 = vm.realStack.pop();
    double y1 = vm.realStack.pop();
    double& x1 = vm.realStack.top();
    x1 = F(x1, y1, x2, y2);
}

// These wrappers give the templates one fixed double signature to name, where the <cmath>
// functions are overloaded for other floating types.
double absolute(double x) { return std::fabs(x); }
// -0 and NaN are neither positive nor negative.
double sign(double x) { return x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0; }
// Ties and NaNs give the first argument.
double minimum(double x, double y) { return x > y ? y : x; }
// The order of the comparison matters: with a NaN it is false and x is returned, so max(nan, 1) is
// nan but max(1, nan) is 1.
double maximum(double x, double y) { return y > x ? y : x; }
double roundHalfAway(double x) { return std::round(x); }
double floorOf(double x) { return std::floor(x); }
double ceilOf(double x) { return std::ceil(x); }
// modf truncates toward zero and gives both parts the sign of x: -2.75 splits into -2, which is
// discarded, and -0.75.
double fraction(double x) {
    double whole;
    return std::modf(x, &whole);
}
double power(double x, double y) { return std::pow(x, y); }
double hypotenuse(double x, double y) { return std::hypot(x, y); }
double exponential(double x) { return std::exp(x); }
double naturalLog(double x) { return std::log(x); }
// Change of base: log2(8) is 2.0794 / 0.6931, which is 3. As with ln, 0 gives -inf and a negative
// x gives nan.
double binaryLog(double x) { return std::log(x) / LN_2; }
double decimalLog(double x) { return std::log10(x); }
double sine(double x) { return std::sin(x); }
double cosine(double x) { return std::cos(x); }
double tangent(double x) { return std::tan(x); }
double arcsine(double x) { return std::asin(x); }
double arccosine(double x) { return std::acos(x); }
double arctangent(double x) { return std::atan(x); }
// y comes first, as in std::atan2, and apply2 keeps the script's argument order: arctan2(1, 0) is
// pi/2.
double arctangent2(double y, double x) { return std::atan2(y, x); }
double degreesToRadians(double x) { return x * DEGREES_TO_RADIANS; }
double radiansToDegrees(double x) { return x * RADIANS_TO_DEGREES; }

// Geometry in degrees on a screen whose y axis points down: up is 90, left 180, down 270.
double pointDistance(double x1, double y1, double x2, double y2) {
    return std::hypot(x1 - x2, y1 - y2);
}
double pointDirection(double x1, double y1, double x2, double y2) {
    // The x difference is reversed, which turns the angle by half a circle, and adding 180 turns
    // it back while moving atan2's range from -180..180 to 0..360. Straight up, from (0, 0) to (0,
    // -1), is atan2(-1, 0) = -90, plus 180 gives 90. Two equal points give 180, since atan2(0, 0)
    // is 0.
    return std::atan2(y2 - y1, x1 - x2) * RADIANS_TO_DEGREES + 180.0;
}
double lengthdirX(double length, double direction) {
    // Cosine is even, so the minus sign has no effect here; it only mirrors lengthdirY.
    return length * std::cos(direction * -DEGREES_TO_RADIANS);
}
double lengthdirY(double length, double direction) {
    // The minus sign makes up negative, in agreement with pointDirection: length 10 and direction
    // 90 give 10 * sin(-90 degrees) = -10.
    return length * std::sin(direction * -DEGREES_TO_RADIANS);
}

double truth(bool b) { return b ? 1.0 : 0.0; }
double isNan(double x) { return truth(std::isnan(x)); }
// One comparison rules out both cases: an infinity exceeds the largest double, and a comparison
// with NaN is false.
double isFinite(double x) { return truth(std::fabs(x) <= std::numeric_limits<double>::max()); }
double isInfinite(double x) { return truth(std::isinf(x)); }

using Type::Real;

// The number of Real arguments in a row must match what its handler takes off the stack: one for
// apply1, two for apply2, four for apply4. A mismatch would leave the real stack at the wrong
// height for the code that follows. sqrt and sqr get their handlers from realUnary instead of a
// function above.
const FunctionRow MATH_ROWS[] = {
    {"abs", native<apply1<absolute>>(), Real, {Real},
     "The absolute value of x."},
    {"sign", native<apply1<sign>>(), Real, {Real},
     "1 for a positive x, -1 for a negative x, otherwise 0 (also for -0 and nan)."},
    {"min", native<apply2<minimum>>(), Real, {Real, Real},
     "The smaller of x and y; on a tie or a nan, x."},
    {"max", native<apply2<maximum>>(), Real, {Real, Real},
     "The larger of x and y; on a tie or a nan, x."},
    {"round", native<apply1<roundHalfAway>>(), Real, {Real},
     "x rounded to the nearest whole number, halves away from zero (2.5 gives 3, -2.5 gives -3)."},
    {"floor", native<apply1<floorOf>>(), Real, {Real},
     "The largest whole number not above x."},
    {"ceil", native<apply1<ceilOf>>(), Real, {Real},
     "The smallest whole number not below x."},
    {"frac", native<apply1<fraction>>(), Real, {Real},
     "The fractional part of x, with the sign of x (frac(-2.75) is -0.75)."},
    {"power", native<apply2<power>>(), Real, {Real, Real},
     "x raised to the power y."},
    {"sqrt", realUnary<RealOperation::squareRoot>(), Real, {Real},
     "The square root of x; nan for a negative x."},
    {"sqr", realUnary<RealOperation::square>(), Real, {Real},
     "x multiplied by itself."},
    {"hypot", native<apply2<hypotenuse>>(), Real, {Real, Real},
     "The square root of x * x + y * y, computed without overflow on the way."},
    {"exp", native<apply1<exponential>>(), Real, {Real},
     "e raised to the power x."},
    {"ln", native<apply1<naturalLog>>(), Real, {Real},
     "The natural logarithm of x; -inf for 0 and nan for a negative x."},
    {"log2", native<apply1<binaryLog>>(), Real, {Real},
     "The base-2 logarithm of x."},
    {"log10", native<apply1<decimalLog>>(), Real, {Real},
     "The base-10 logarithm of x."},
    {"sin", native<apply1<sine>>(), Real, {Real},
     "The sine of x, in radians."},
    {"cos", native<apply1<cosine>>(), Real, {Real},
     "The cosine of x, in radians."},
    {"tan", native<apply1<tangent>>(), Real, {Real},
     "The tangent of x, in radians."},
    {"arcsin", native<apply1<arcsine>>(), Real, {Real},
     "The angle in radians whose sine is x; nan outside -1 to 1."},
    {"arccos", native<apply1<arccosine>>(), Real, {Real},
     "The angle in radians whose cosine is x; nan outside -1 to 1."},
    {"arctan", native<apply1<arctangent>>(), Real, {Real},
     "The angle in radians, from -pi/2 to pi/2, whose tangent is x."},
    {"arctan2", native<apply2<arctangent2>>(), Real, {Real, Real},
     "The angle in radians, from -pi to pi, of the point whose y is the first argument and whose x is "
     "the second."},
    {"degtorad", native<apply1<degreesToRadians>>(), Real, {Real},
     "Degrees converted to radians."},
    {"radtodeg", native<apply1<radiansToDegrees>>(), Real, {Real},
     "Radians converted to degrees."},
    {"point_distance", native<apply4<pointDistance>>(), Real, {Real, Real, Real, Real},
     "The distance between the points (x1, y1) and (x2, y2)."},
    {"point_direction", native<apply4<pointDirection>>(), Real, {Real, Real, Real, Real},
     "The direction in degrees from (x1, y1) to (x2, y2), counter-clockwise with the y axis pointing "
     "down: 90 is up, and straight right gives 360."},
    {"lengthdir_x", native<apply2<lengthdirX>>(), Real, {Real, Real},
     "The x part of a vector of the given length and direction in degrees."},
    {"lengthdir_y", native<apply2<lengthdirY>>(), Real, {Real, Real},
     "The y part of a vector of the given length and direction in degrees; y points down, so direction "
     "90 gives -length."},
};

// Kept apart from MATH_ROWS because the registry adds the random functions between the two tables.
const FunctionRow CLASSIFICATION_ROWS[] = {
    {"is_nan", native<apply1<isNan>>(), Real, {Real},
     "1 if x is nan, else 0."},
    {"is_finite", native<apply1<isFinite>>(), Real, {Real},
     "1 if x is neither infinite nor nan, else 0."},
    {"is_infinite", native<apply1<isInfinite>>(), Real, {Real},
     "1 if x is inf or -inf, else 0."},
};

}  // namespace

// The spans view static arrays, so they stay valid after the call returns.
std::span<const FunctionRow> mathRows() { return MATH_ROWS; }
std::span<const FunctionRow> classificationRows() { return CLASSIFICATION_ROWS; }

}  // namespace Norv
