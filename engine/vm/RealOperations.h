#pragma once

#include "engine/core/Program.h"
#include "engine/vm/InlineOperations.h"
#include "engine/vm/VirtualMachine.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The real operators and the cheapest real functions, as plain arithmetic and as native
// handlers built from it. The library registers these very handlers; the lowering recognises
// them by their function pointers, and the interpreter applies the same arithmetic in place,
// which saves the call that dominates arithmetic-heavy scripts. A script's meaning is therefore the
// same whichever way an operation runs.
namespace Norv {

namespace RealOperation {

inline double truth(bool b) { return b ? 1.0 : 0.0; }
// NaN compares false with everything, so it counts as false.
[[gnu::always_inline]] inline bool isTrue(double x) { return x >= 0.5; }

[[gnu::always_inline]] inline double identity(double x) { return x; }
[[gnu::always_inline]] inline double negate(double x) { return -x; }
[[gnu::always_inline]] inline double logicalNot(double x) { return truth(!isTrue(x)); }
[[gnu::always_inline]] inline double squareRoot(double x) { return std::sqrt(x); }
[[gnu::always_inline]] inline double square(double x) { return x * x; }

[[gnu::always_inline]] inline double add(double l, double r) { return l + r; }
[[gnu::always_inline]] inline double subtract(double l, double r) { return l - r; }
[[gnu::always_inline]] inline double multiply(double l, double r) { return l * r; }
[[gnu::always_inline]] inline double divide(double l, double r) { return l / r; }

// fmod is slow, and scripts mostly take remainders of whole numbers. Below 2^53 whole numbers
// are exact in int64, where % truncates like fmod; a zero result takes the sign of l as
// fmod's does (-6 % 3 is -0). Both conversions are exact exactly when the operands are whole
// numbers in range, which the round trip tests. Positive operands below 2^31 come first: they
// are the usual case, need no sign care, and divide faster in 32 bits.
[[gnu::noinline]] inline double wideRemainder(double l, double r) {
    constexpr double EXACT = 9007199254740992.0;
    if (std::fabs(l) <= EXACT && std::fabs(r) <= EXACT && r != 0.0) {
        auto li = static_cast<int64_t>(l);
        auto ri = static_cast<int64_t>(r);
        if (static_cast<double>(li) == l && static_cast<double>(ri) == r) {
            int64_t q = li % ri;
            return q == 0 ? std::copysign(0.0, l) : static_cast<double>(q);
        }
    }
    return std::fmod(l, r);
}

// Truncates to int32 with the processor's own conversion, which gives INT32_MIN for NaN and for
// anything out of range instead of being undefined, so no range test has to come first.
[[gnu::always_inline]] inline int32_t truncateToInt32(double x) {
#if defined(__SSE2__)
    return _mm_cvttsd_si32(_mm_set_sd(x));
#else
    return x > -2147483649.0 && x < 2147483648.0 ? static_cast<int32_t>(x) : INT32_MIN;
#endif
}

// Whether x is a whole number in [1, 2^31), the divisors that take the 32-bit path.
[[gnu::always_inline]] inline bool isWholeDivisor(double x) {
    int32_t i = truncateToInt32(x);
    return i > 0 && static_cast<double>(i) == x;
}

// The remainder by a divisor that isWholeDivisor accepts, as an integer. Only the dividend is
// tested, which is all that a remainder by such a constant of the code needs (checked and
// converted when the code was lowered).
[[gnu::always_inline]] inline double remainderByWhole(double l, int32_t r) {
    int32_t li = truncateToInt32(l);
    if (li > 0 && static_cast<double>(li) == l) [[likely]]
        return li % r;
    return wideRemainder(l, r);
}

[[gnu::always_inline]] inline double remainderOf(double l, double r) {
    return isWholeDivisor(r) ? remainderByWhole(l, truncateToInt32(r)) : wideRemainder(l, r);
}

}  // namespace RealOperation

// The comparisons as conditions, for the branches that test them without making a real of
// the outcome first.
namespace Holds {
[[gnu::always_inline]] inline bool equal(double l, double r) { return l == r; }
[[gnu::always_inline]] inline bool notEqual(double l, double r) { return l != r; }
[[gnu::always_inline]] inline bool greater(double l, double r) { return l > r; }
[[gnu::always_inline]] inline bool less(double l, double r) { return l < r; }
[[gnu::always_inline]] inline bool greaterEqual(double l, double r) { return l >= r; }
[[gnu::always_inline]] inline bool lessEqual(double l, double r) { return l <= r; }
}  // namespace Holds

namespace RealOperation {

[[gnu::always_inline]] inline double equal(double l, double r) { return truth(Holds::equal(l, r)); }
[[gnu::always_inline]] inline double notEqual(double l, double r) { return truth(Holds::notEqual(l, r)); }
[[gnu::always_inline]] inline double greater(double l, double r) { return truth(Holds::greater(l, r)); }
[[gnu::always_inline]] inline double less(double l, double r) { return truth(Holds::less(l, r)); }
[[gnu::always_inline]] inline double greaterEqual(double l, double r) { return truth(Holds::greaterEqual(l, r)); }
[[gnu::always_inline]] inline double lessEqual(double l, double r) { return truth(Holds::lessEqual(l, r)); }
[[gnu::always_inline]] inline double logicalAnd(double l, double r) { return truth(isTrue(l) && isTrue(r)); }
[[gnu::always_inline]] inline double logicalOr(double l, double r) { return truth(isTrue(l) || isTrue(r)); }
[[gnu::always_inline]] inline double logicalXor(double l, double r) { return truth(isTrue(l) != isTrue(r)); }

}  // namespace RealOperation



// The result replaces the operand in place.
template <double (*F)(double)>
void realUnaryHandler(VirtualMachine& vm, void*) {
    double& x = vm.realStack.top();
    x = F(x);
}

// The right operand is popped, the result replaces the left one in place.
template <double (*F)(double, double)>
void realBinaryHandler(VirtualMachine& vm, void*) {
    double r = vm.realStack.pop();
    double& l = vm.realStack.top();
    l = F(l, r);
}

template <double (*F)(double)>
constexpr NativeHandler realUnary() {
    return {&realUnaryHandler<F>, nullptr};
}

template <double (*F)(double, double)>
constexpr NativeHandler realBinary() {
    return {&realBinaryHandler<F>, nullptr};
}

}  // namespace Norv
