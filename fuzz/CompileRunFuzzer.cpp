// Feeds arbitrary bytes to the compiler and runs whatever compiles: under an instruction budget,
// so that loops end quickly, and a small memory budget, with print discarding its text. Anything
// other than a clean report (a crash, a sanitizer finding, a hang, a runaway allocation) is a
// finding. So is a run whose memory budget counts less than the allocator holds for it: at
// every clock check, what the allocator holds beyond the run's start must be charged.
#include "engine/core/Utf8.h"
#include "engine/vm/Disassembler.h"
#include "engine/vm/VirtualMachine.h"
#include "library/Builtins.h"
#include "library/Random.h"

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

using namespace Norv;

// Enough for loops to do real work, few enough to keep each input fast.
constexpr uint64_t INSTRUCTION_BUDGET = 200'000;
constexpr int TIME_LIMIT_SECONDS = 5;
// Small enough that the largest values a script may build are made quickly.
constexpr uint64_t MEMORY_LIMIT = uint64_t{64} << 20;

// Small allocations a run makes outside the budget on purpose: the text of one formatted
// number, an exception in flight.
constexpr int64_t UNCHARGED_SLACK = 16 << 10;

void discardPrint(VirtualMachine& vm, void*) { vm.stringStack.drop(); }

// The bytes the allocator holds when the run starts.
size_t allocatedBeforeRun = 0;

// The run's processor clock, and the moment to compare the budget's count with the
// allocator's.
int64_t checkBudgetCoversAllocations() {
    const MemoryBudget* budget = MemoryBudget::current();
    if (!budget) return VirtualMachine::processorMicroseconds();  // the reading at the start
    auto held = static_cast<int64_t>(__sanitizer_get_current_allocated_bytes()) -
                static_cast<int64_t>(allocatedBeforeRun);
    auto charged = static_cast<int64_t>(budget->used());
    if (held > charged + UNCHARGED_SLACK) {
        std::fprintf(stderr, "the allocator holds %lld bytes for the run, the budget counts %lld\n",
                     static_cast<long long>(held), static_cast<long long>(charged));
        std::abort();
    }
    return VirtualMachine::processorMicroseconds();
}

const Builtins& registry() {
    static const Builtins builtins = [] {
        Builtins b;
        b.addFunction("print", {&discardPrint, nullptr}, Type::Void, {Type::String});
        return b;
    }();
    return builtins;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    // The runner and the demo hand the engine valid UTF-8 only.
    if (Utf8::firstInvalidByte(source) != source.size()) return -1;
    Program program;
    ErrorReport report;
    if (!registry().compile(source, program, report)) return 0;
    disassemble(program);
    seedRandomFrom(1);
    VirtualMachine machine(program);
    machine.instructionBudget = INSTRUCTION_BUDGET;
    machine.memoryLimit = MEMORY_LIMIT;
    machine.processorClock = &checkBudgetCoversAllocations;
    allocatedBeforeRun = __sanitizer_get_current_allocated_bytes();
    machine.execute(TIME_LIMIT_SECONDS, report);
    return 0;
}
