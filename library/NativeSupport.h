#pragma once

#include "engine/core/Diagnostics.h"
#include "engine/vm/VirtualMachine.h"

#include <bit>
#include <cstdint>
#include <type_traits>

// What the native handlers of the library share: the conversions and checks of the real
// arguments used as positions, counts, sizes, codes, precisions and bit patterns, and the
// choice of value stack by array type.
namespace Norv {

inline constexpr const char* ARGUMENT_OUT_OF_RANGE = "Argument out of range.";

// Adding 1.5 * 2^52 pushes every bit below the units out of the mantissa, so the double
// addition itself rounds to the nearest integer (ties to even); the low 32 bits of the sum's
// pattern are then the integer modulo 2^32, which also gives the two's complement of a
// negative one. Callers have checked that |x| < 2^51.
inline uint32_t roundToWord(double x) {
    double shifted = x + 6755399441055744.0;
    return static_cast<uint32_t>(std::bit_cast<uint64_t>(shifted));
}

// Whether x is an unsigned 32-bit argument: [0, 4294967295], not NaN (the comparisons fail
// for NaN).
inline bool isUnsignedArgument(double x) { return x >= 0.0 && x <= 4294967295.0; }

inline uint32_t toUnsignedArgument(double x) {
    if (!isUnsignedArgument(x)) throw RuntimeErrorException(ARGUMENT_OUT_OF_RANGE);
    return roundToWord(x);
}

// A signed 32-bit argument: [-2147483648, 2147483647], not NaN.
inline int32_t toSignedArgument(double x) {
    if (!(x >= -2147483648.0 && x <= 2147483647.0))
        throw RuntimeErrorException(ARGUMENT_OUT_OF_RANGE);
    return static_cast<int32_t>(roundToWord(x));
}

inline uint32_t popUnsignedArgument(VirtualMachine& vm) {
    return toUnsignedArgument(vm.realStack.pop());
}

// The value stack that holds arrays of type A.
template <class A>
VmStack<A*>& arrayStack(VirtualMachine& vm) {
    if constexpr (std::is_same_v<A, RealArray>) return vm.realArrayStack;
    if constexpr (std::is_same_v<A, RealArray2D>) return vm.realArray2DStack;
    if constexpr (std::is_same_v<A, StringArray>) return vm.stringArrayStack;
    if constexpr (std::is_same_v<A, StringArray2D>) return vm.stringArray2DStack;
}

// True for the 2D arrays, whose items are counted row references.
template <class A>
inline constexpr bool hasRows = std::is_pointer_v<typename decltype(A::items)::value_type>;

template <void (*F)(VirtualMachine&)>
constexpr NativeHandler native() {
    return NativeHandler::of<F>();
}

}  // namespace Norv
