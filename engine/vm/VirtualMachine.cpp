#include "engine/vm/VirtualMachine.h"

#include "engine/vm/CodeBuffer.h"

#include <chrono>
#include <ctime>

namespace Norv {

namespace {

constexpr const char* SCRIPT_TIMED_OUT = "Script timed out.";

}  // namespace

// Reading the processor clock is a system call, which in a virtual machine costs over a
// microsecond: as much as the thousand cheap instructions between two checks. The monotonic
// clock is read in user space for a few nanoseconds, so it decides when the processor clock is
// worth reading again; in between, the last reading stands. The value therefore lags by less
// than the interval (for one busy thread), keeping the limit's resolution well under a
// millisecond while the loop spends a fraction of a percent on the clock.
int64_t VirtualMachine::processorMicroseconds() {
    using Wall = std::chrono::steady_clock;
    constexpr auto SAMPLE_INTERVAL = std::chrono::microseconds(250);
    thread_local Wall::time_point sampledAt{};
    thread_local int64_t sample = 0;
    auto now = Wall::now();
    if (now - sampledAt < SAMPLE_INTERVAL) return sample;
    sampledAt = now;
    auto ticks = static_cast<int64_t>(std::clock());
    if constexpr (CLOCKS_PER_SEC == 1'000'000)
        sample = ticks;
    else
        sample = ticks * 1'000'000 / CLOCKS_PER_SEC;
    return sample;
}

VirtualMachine::VirtualMachine(Program& compiled)
    : program(compiled),
      code(compiled.code.data()),
      stringConstants(compiled.strings.data()),
      natives(compiled.natives.data()),
      functions(compiled.functionInfos.data()) {}

// The members go in reverse order of declaration, which is the specified release order.
VirtualMachine::~VirtualMachine() = default;

// Frame 0 and the globals: the bottom of every value stack. Reals are left undefined because
// the code clears each global at its declaration.
void VirtualMachine::enterMainFunction() {
    frames.push(CallFrame{});
    FunctionInfo& main = functions[0];
    for (auto& perType : main.types) perType.base = 0;
    growFrame(main);
}

// 64-bit arithmetic throughout: the process's processor time passes 2^31 microseconds after
// about 36 minutes, and a 32-bit difference would then stop the limit from ever triggering.
void VirtualMachine::checkTime(uint64_t executed) const {
    bool overBudget = instructionBudget != 0 && executed >= instructionBudget;
    if (overBudget || processorClock() - startTime_ > limit_)
        throw RuntimeErrorException(SCRIPT_TIMED_OUT);
}

void VirtualMachine::checkTimeDuringWork(void* machine) {
    static_cast<const VirtualMachine*>(machine)->checkTime(0);
}

bool VirtualMachine::fail(std::string_view message, ErrorReport& report) {
    releaseValues();
    SourcePosition at{CodeBuffer::read<uint32_t>(executing + 4), CodeBuffer::read<uint32_t>(executing + 8)};
    reportError(message, at, report);
    return false;
}

// The call frames stay: the report lists them.
void VirtualMachine::releaseValues() {
    stringArray2DStack.truncate(0);
    stringArrayStack.truncate(0);
    stringStack.truncate(0);
    realArray2DStack.truncate(0);
    realArrayStack.truncate(0);
    realStack.truncate(0);
}

}  // namespace Norv
