#include "library/Random.h"

#include "library/NativeSupport.h"
#include "library/Registration.h"

#include <chrono>

namespace Norv {

namespace {

// The one deliberate global of the engine: the runs of a host that gives them no generator of
// their own share one sequence for the whole process. It is not locked: such a host runs
// scripts on one thread.
RandomState processState;

void stepGenerators(RandomState& state) {
    state.high = 65192 * (state.high & 0xFFFF) + (state.high >> 16);
    state.low = 64473 * (state.low & 0xFFFF) + (state.low >> 16);
}

RandomState& stateOf(const VirtualMachine& vm) { return vm.randomState ? *vm.randomState : processState; }

}  // namespace

void seedRandomFrom(RandomState& state, uint32_t milliseconds) {
    state.high = (milliseconds & 0x55555555) ^ 0x4AB0A1E9;
    state.low = (milliseconds & 0xAAAAAAAA) ^ 0x8BA5629A;
    // Let the two halves of the seed spread before the first word is used.
    for (int i = 0; i < 20; ++i) stepGenerators(state);
}

uint32_t nextRandomWord(RandomState& state) {
    stepGenerators(state);
    return (state.high << 16) + state.low;
}

uint32_t clockMilliseconds() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return static_cast<uint32_t>(milliseconds);
}

void seedRandomFrom(uint32_t milliseconds) { seedRandomFrom(processState, milliseconds); }

void seedRandom() { seedRandomFrom(clockMilliseconds()); }

uint32_t nextRandomWord() { return nextRandomWord(processState); }

namespace {

// lo + (hi - lo) * r / 2^32, formed in extended precision and rounded once.
void randomBetween(VirtualMachine& vm) {
    double hi = vm.realStack.pop();
    double& lo = vm.realStack.top();
    long double span = static_cast<long double>(hi) - lo;
    long double scaled = span * nextRandomWord(stateOf(vm)) * 0x1p-32L;
    lo = static_cast<double>(lo + scaled);
}

// lo + floor(m * r / 2^32) with m = hi - lo + 1. For lo <= hi, m is taken exactly (up to
// 2^32), so the result always lies in [lo, hi]; for ranges narrower than 2^31 this is the same
// number the 32-bit arithmetic of lo > hi gives.
int32_t integerInRange(int32_t lo, int32_t hi, uint32_t r) {
    if (lo <= hi) {
        uint64_t m = static_cast<uint64_t>(int64_t{hi} - lo) + 1;
        return static_cast<int32_t>(lo + static_cast<int64_t>((m * r) >> 32));
    }
    // lo > hi: m wraps negative in 32-bit arithmetic, and the result follows it out of the
    // range, by design.
    auto m = static_cast<int32_t>(static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u);
    int64_t product = int64_t{m} * int64_t{r};
    // >> of a negative int64 is arithmetic (floor) in C++20.
    auto offset = static_cast<uint32_t>(product >> 32);
    return static_cast<int32_t>(static_cast<uint32_t>(lo) + offset);
}

void randomIntegerBetween(VirtualMachine& vm) {
    int32_t hi = toSignedArgument(vm.realStack.pop());
    int32_t lo = toSignedArgument(vm.realStack.pop());
    vm.realStack.push(integerInRange(lo, hi, nextRandomWord(stateOf(vm))));
}

using Type::Real;

const FunctionRow ROWS[] = {
    {"random", native<randomBetween>(), Real, {Real, Real},
     "A random real from lo up to hi (hi itself only through rounding); equal bounds give lo."},
    {"irandom", native<randomIntegerBetween>(), Real, {Real, Real},
     "A random whole number from lo to hi inclusive; the bounds are rounded (ties to even) and must "
     "lie in -2147483648 to 2147483647, else \"Argument out of range.\"."},
};

}  // namespace

std::span<const FunctionRow> randomRows() { return ROWS; }

}  // namespace Norv
