#pragma once

#include "engine/core/Diagnostics.h"
#include "engine/core/MemoryBudget.h"
#include "engine/core/Program.h"
#include "engine/core/String.h"
#include "engine/vm/Lowering.h"
#include "engine/vm/RuntimeValues.h"
#include "engine/vm/VmStack.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Norv {

struct RandomState;

// The message of a run stopped by VirtualMachine::cancelRequest.
inline constexpr const char* SCRIPT_CANCELLED = "Script cancelled.";

// One activation of a script function. Frame 0 (the main function) sets only `function`.
struct CallFrame {
    int32_t function = 0;
    int32_t realBase = 0;              // where the activation's reals start on their stack
    const Record* returnTo = nullptr;  // the lowered record where the caller continues
    // The bases of the function's previous activation; not kept for light functions, whose
    // bases nothing reads.
    std::array<int32_t, VALUE_TYPE_COUNT> savedBase{};
};

// Runs one compiled Program once. Variables are entries of the typed value stacks; native
// handlers receive the machine and work on its stacks directly: they pop their arguments last
// first, push their result, and throw RuntimeErrorException on error.
class VirtualMachine {
public:
    // Processor time used by the process, in microseconds (sampled: see the definition).
    using ProcessorClock = int64_t (*)();
    static int64_t processorMicroseconds();

    explicit VirtualMachine(Program& compiled);
    // Releases what is left on the value stacks: string[][] first, real last (the reverse of
    // the declaration order below).
    ~VirtualMachine();
    VirtualMachine(const VirtualMachine&) = delete;
    VirtualMachine& operator=(const VirtualMachine&) = delete;

    // Runs the main function to its end. On a run-time error or time-out, fills `report` and
    // returns false; an allocation failure while the globals are set up is reported too.
    bool execute(int timeLimitSeconds, ErrorReport& report);

    // Calls script function `function` after execute has returned true, with its arguments
    // already pushed in source order; on success its result is left on its stack. Each call
    // gets the time limit afresh and shares the run's memory budget. A failed call fills
    // `report` and releases everything above the globals, which stay for the next call.
    bool call(int32_t function, int timeLimitSeconds, ErrorReport& report);

    // The budget of the run and its calls, from the first execute on; null before.
    MemoryBudget* budget() { return budget_ ? &*budget_ : nullptr; }

    // Builds the report of a failed run: message, call trace, excerpt at `at`.
    void reportError(std::string_view message, SourcePosition at, ErrorReport& report) const;

    Program& program;
    const uint8_t* code;
    const String* stringConstants;
    const NativeHandler* natives;
    FunctionInfo* functions;

    VmStack<CallFrame> frames;
    VmStack<double> realStack;
    VmStack<RealArray*> realArrayStack;
    VmStack<RealArray2D*> realArray2DStack;
    VmStack<String> stringStack;
    VmStack<StringArray*> stringArrayStack;
    VmStack<StringArray2D*> stringArray2DStack;

    // Seams for tests and the fuzzer, consulted only at the clock checks. The budget (0 = none)
    // ends the run as a time-out once that many instructions have run, counted as the checks
    // count them (see interpret) and rounded up to a whole block of 1000.
    ProcessorClock processorClock = &processorMicroseconds;
    uint64_t instructionBudget = 0;

    // Set from any thread to stop the run at its next check with "Script cancelled."; the
    // machine only reads it.
    const std::atomic<bool>* cancelRequest = nullptr;

    // The state random and irandom draw from; null: the process-wide generator.
    RandomState* randomState = nullptr;

    // Bytes of values the run may hold (see MemoryBudget); more ends it with std::bad_alloc.
    uint64_t memoryLimit = MemoryBudget::DEFAULT_LIMIT;

    // The instruction being executed; errors are reported at its source position.
    const uint8_t* executing = nullptr;

    // The one-character string of an ASCII character, made on first use and shared for the
    // rest of the run, so that taking text apart character by character allocates nothing.
    const String& asciiCharacter(char c) {
        String& cached = asciiCharacters_[static_cast<unsigned char>(c)];
        if (cached.empty()) cached = String(std::string_view(&c, 1), 1);
        return cached;
    }
    // The same string if it has been made already, else the empty string; never allocates.
    const String& madeAsciiCharacter(char c) const {
        return asciiCharacters_[static_cast<unsigned char>(c) & 0x7F];
    }

private:
    void enterMainFunction();
    // Lowers the program on its first run and charges the lowered code to the budget.
    void prepare();
    // `checkFirst`: the clock check comes before the first instruction, else after 1000.
    void interpret(const Record* start, bool checkFirst);
    template <class Body>
    bool guarded(Body body, bool keepGlobals, ErrorReport& report);
    void checkTime(uint64_t executed);
    // The memory budget's work check: the time limit between two instruction-count checks.
    static void checkTimeDuringWork(void* machine);
    bool fail(std::string_view message, bool keepGlobals, ErrorReport& report);
    // Releases the values on the stacks, all of them or all but the globals.
    void releaseValues(bool keepGlobals);

    // Adds the activation's locals (parameters are already on the stacks) to every stack.
    void growFrame(const FunctionInfo& function);
    FunctionInfo& enterActivation(int32_t function, const Record* next);
    const Record* exitActivation();
    // Returns where execution continues.
    const Record* callFunction(int32_t function, const Record* next);
    // Pops the current activation (its result, if any, already taken off its stack).
    const Record* leaveFunction();
    void releaseWindows(const FunctionInfo& function);
    template <TypeCode T>
    const Record* returnWith();

    static constexpr int64_t NOT_STARTED = INT64_MIN;
    int64_t startTime_ = 0;  // processor time at the start of the run, or NOT_STARTED
    int64_t limit_ = 0;      // microseconds of processor time the run may use
    std::optional<MemoryBudget> budget_;  // from execute on; calls share it
    // Made by the first run and kept for later calls; its handlers are resolved to addresses
    // by the first interpret.
    LoweredCode lowered_;
    bool handlersResolved_ = false;
    std::array<String, 128> asciiCharacters_;
};

}  // namespace Norv
