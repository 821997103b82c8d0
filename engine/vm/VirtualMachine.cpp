#include "engine/vm/VirtualMachine.h"

#include "engine/vm/CodeBuffer.h"

#include <ctime>

namespace Norv {

namespace {

constexpr const char* SCRIPT_TIMED_OUT = "Script timed out.";

}  // namespace

int64_t VirtualMachine::processorMicroseconds() {
    auto ticks = static_cast<int64_t>(std::clock());
    if constexpr (CLOCKS_PER_SEC == 1'000'000)
        return ticks;
    else
        return ticks * 1'000'000 / CLOCKS_PER_SEC;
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
