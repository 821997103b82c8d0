#include "engine/vm/VirtualMachine.h"

#include "engine/vm/CodeBuffer.h"

#include <chrono>
#include <ctime>

namespace Norv {

namespace {

constexpr const char* SCRIPT_TIMED_OUT = "Script timed out.";

}  // namespace

// Processor time of the running thread: where a host runs scripts on several threads, each
// run's limit counts its own work; in a single-threaded process it is the process's time.
// Reading it is a system call, which in a virtual machine costs over a microsecond: as much as
// the thousand cheap instructions between two checks. The monotonic clock is read in user space
// for a few nanoseconds, so it decides when the processor clock is worth reading again; in
// between, the last reading stands. The value therefore lags by less than the interval, keeping
// the limit's resolution well under a millisecond while the loop spends a fraction of a
// percent on the clock.
int64_t VirtualMachine::processorMicroseconds() {
    using Wall = std::chrono::steady_clock;
    constexpr auto SAMPLE_INTERVAL = std::chrono::microseconds(250);
    thread_local Wall::time_point sampledAt{};
    thread_local int64_t sample = 0;
    auto now = Wall::now();
    if (now - sampledAt < SAMPLE_INTERVAL) return sample;
    sampledAt = now;
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    sample = int64_t{used.tv_sec} * 1'000'000 + used.tv_nsec / 1000;
    return sample;
}

VirtualMachine::VirtualMachine(Program& compiled)
    : program(compiled),
      code(compiled.code.data()),
      stringConstants(compiled.strings.data()),
      natives(compiled.natives.data()),
      functions(compiled.functionInfos.data()) {}

// The members go in reverse order of declaration, which is the order they must be released in.
VirtualMachine::~VirtualMachine() = default;

// Frame 0 and the globals: the bottom of every value stack. Reals are left undefined because
// the code clears each global at its declaration.
void VirtualMachine::enterMainFunction() {
    frames.push(CallFrame{});
    FunctionInfo& main = functions[0];
    for (auto& perType : main.types) perType.base = 0;
    growFrame(main);
    realStack.reserveRoom(lowered_.functions[0].realRoom);
}

// The lowered code lives as long as the machine and grows with the program: it counts like the
// run's values.
void VirtualMachine::prepare() {
    if (!lowered_.records.empty()) return;
    LoweredCode lowered = lower(program, functions, fusionEnabled());
    chargeMemory(loweredBytes(lowered));
    lowered_ = std::move(lowered);
}

// 64-bit arithmetic throughout: the process's processor time passes 2^31 microseconds after
// about 36 minutes, and a 32-bit difference would then stop the limit from ever triggering.
void VirtualMachine::checkTime(uint64_t executed) {
    if (startTime_ == NOT_STARTED) startTime_ = processorClock();
    bool overBudget = instructionBudget != 0 && executed >= instructionBudget;
    if (overBudget || processorClock() - startTime_ > limit_)
        throw RuntimeErrorException(SCRIPT_TIMED_OUT);
    if (cancelRequest && cancelRequest->load(std::memory_order_relaxed))
        throw RuntimeErrorException(SCRIPT_CANCELLED);
}

void VirtualMachine::checkTimeDuringWork(void* machine) {
    static_cast<VirtualMachine*>(machine)->checkTime(0);
}

bool VirtualMachine::fail(std::string_view message, bool keepGlobals, ErrorReport& report) {
    releaseValues(keepGlobals);
    SourcePosition at{CodeBuffer::read<uint32_t>(executing + 4), CodeBuffer::read<uint32_t>(executing + 8)};
    reportError(message, at, report);
    return false;
}

// The call frames stay: the report lists them. The globals are the bottom of every stack.
void VirtualMachine::releaseValues(bool keepGlobals) {
    auto kept = [&](TypeCode type) {
        return keepGlobals ? static_cast<uint32_t>(functions[0].types[type].frameSize) : 0u;
    };
    stringArray2DStack.truncate(kept(Type::StringArray2D));
    stringArrayStack.truncate(kept(Type::StringArray));
    stringStack.truncate(kept(Type::String));
    realArray2DStack.truncate(kept(Type::RealArray2D));
    realArrayStack.truncate(kept(Type::RealArray));
    realStack.truncate(kept(Type::Real));
}

}  // namespace Norv
