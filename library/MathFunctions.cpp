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
    double& x = vm.realStack.top();
    x = F(x);
}

template <double (*F)(double, double)>
void apply2(VirtualMachine& vm) {
    double y = vm.realStack.pop();
    double& x = vm.realStack.top();
    x = F(x, y);
}

template <double (*F)(double, double, double, double)>
void apply4(VirtualMachine& vm) {
    double y2 = vm.realStack.pop();
    double x2 = vm.realStack.pop();
    double y1 = vm.realStack.pop();
    double& x1 = vm.realStack.top();
    x1 = F(x1, y1, x2, y2);
}

double absolute(double x) { return std::fabs(x); }
// -0 and NaN are neither positive nor negative.
double sign(double x) { return x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0; }
// Ties and NaNs give the first argument.
double minimum(double x, double y) { return x > y ? y : x; }
double maximum(double x, double y) { return y > x ? y : x; }
double roundHalfAway(double x) { return std::round(x); }
double floorOf(double x) { return std::floor(x); }
double ceilOf(double x) { return std::ceil(x); }
double fraction(double x) {
    double whole;
    return std::modf(x, &whole);
}
double power(double x, double y) { return std::pow(x, y); }
double hypotenuse(double x, double y) { return std::hypot(x, y); }
double exponential(double x) { return std::exp(x); }
double naturalLog(double x) { return std::log(x); }
double binaryLog(double x) { return std::log(x) / LN_2; }
double decimalLog(double x) { return std::log10(x); }
double sine(double x) { return std::sin(x); }
double cosine(double x) { return std::cos(x); }
double tangent(double x) { return std::tan(x); }
double arcsine(double x) { return std::asin(x); }
double arccosine(double x) { return std::acos(x); }
double arctangent(double x) { return std::atan(x); }
double arctangent2(double y, double x) { return std::atan2(y, x); }
double degreesToRadians(double x) { return x * DEGREES_TO_RADIANS; }
double radiansToDegrees(double x) { return x * RADIANS_TO_DEGREES; }

// Geometry in degrees on a screen whose y axis points down: up is 90, left 180, down 270.
double pointDistance(double x1, double y1, double x2, double y2) {
    return std::hypot(x1 - x2, y1 - y2);
}
double pointDirection(double x1, double y1, double x2, double y2) {
    return std::atan2(y2 - y1, x1 - x2) * RADIANS_TO_DEGREES + 180.0;
}
double lengthdirX(double length, double direction) {
    return length * std::cos(direction * -DEGREES_TO_RADIANS);
}
double lengthdirY(double length, double direction) {
    return length * std::sin(direction * -DEGREES_TO_RADIANS);
}

double truth(bool b) { return b ? 1.0 : 0.0; }
double isNan(double x) { return truth(std::isnan(x)); }
double isFinite(double x) { return truth(std::fabs(x) <= std::numeric_limits<double>::max()); }
double isInfinite(double x) { return truth(std::isinf(x)); }

using Type::Real;

const FunctionRow MATH_ROWS[] = {
    {"abs", native<apply1<absolute>>(), Real, {Real}},
    {"sign", native<apply1<sign>>(), Real, {Real}},
    {"min", native<apply2<minimum>>(), Real, {Real, Real}},
    {"max", native<apply2<maximum>>(), Real, {Real, Real}},
    {"round", native<apply1<roundHalfAway>>(), Real, {Real}},
    {"floor", native<apply1<floorOf>>(), Real, {Real}},
    {"ceil", native<apply1<ceilOf>>(), Real, {Real}},
    {"frac", native<apply1<fraction>>(), Real, {Real}},
    {"power", native<apply2<power>>(), Real, {Real, Real}},
    {"sqrt", realUnary<RealOperation::squareRoot>(), Real, {Real}},
    {"sqr", realUnary<RealOperation::square>(), Real, {Real}},
    {"hypot", native<apply2<hypotenuse>>(), Real, {Real, Real}},
    {"exp", native<apply1<exponential>>(), Real, {Real}},
    {"ln", native<apply1<naturalLog>>(), Real, {Real}},
    {"log2", native<apply1<binaryLog>>(), Real, {Real}},
    {"log10", native<apply1<decimalLog>>(), Real, {Real}},
    {"sin", native<apply1<sine>>(), Real, {Real}},
    {"cos", native<apply1<cosine>>(), Real, {Real}},
    {"tan", native<apply1<tangent>>(), Real, {Real}},
    {"arcsin", native<apply1<arcsine>>(), Real, {Real}},
    {"arccos", native<apply1<arccosine>>(), Real, {Real}},
    {"arctan", native<apply1<arctangent>>(), Real, {Real}},
    {"arctan2", native<apply2<arctangent2>>(), Real, {Real, Real}},
    {"degtorad", native<apply1<degreesToRadians>>(), Real, {Real}},
    {"radtodeg", native<apply1<radiansToDegrees>>(), Real, {Real}},
    {"point_distance", native<apply4<pointDistance>>(), Real, {Real, Real, Real, Real}},
    {"point_direction", native<apply4<pointDirection>>(), Real, {Real, Real, Real, Real}},
    {"lengthdir_x", native<apply2<lengthdirX>>(), Real, {Real, Real}},
    {"lengthdir_y", native<apply2<lengthdirY>>(), Real, {Real, Real}},
};

const FunctionRow CLASSIFICATION_ROWS[] = {
    {"is_nan", native<apply1<isNan>>(), Real, {Real}},
    {"is_finite", native<apply1<isFinite>>(), Real, {Real}},
    {"is_infinite", native<apply1<isInfinite>>(), Real, {Real}},
};

}  // namespace

std::span<const FunctionRow> mathRows() { return MATH_ROWS; }
std::span<const FunctionRow> classificationRows() { return CLASSIFICATION_ROWS; }

}  // namespace Norv
