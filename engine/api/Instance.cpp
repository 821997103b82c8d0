#include "norv/Engine.h"

#include "engine/api/CompiledScript.h"
#include "engine/api/ErrorData.h"
#include "engine/vm/VirtualMachine.h"
#include "library/Random.h"

#include <algorithm>
#include <array>
#include <limits>

namespace Norv {

static_assert(RunOptions::DEFAULT_MEMORY_LIMIT == MemoryBudget::DEFAULT_LIMIT);
static_assert(RunOptions::MAX_MEMORY_LIMIT == MemoryBudget::MAX_LIMIT);

namespace {

constexpr const char* ALREADY_RUN = "The main code has already run.";
constexpr const char* NOT_RUN = "The main code has not run to its end.";
constexpr const char* NO_SUCH_FUNCTION = "No top-level function has this name and these types.";
constexpr const char* ALREADY_RUNNING = "The instance is running already.";
constexpr const char* NEGATIVE_TIME_LIMIT = "The time limit is negative.";
constexpr const char* INTERNAL_EXCEPTION = "Internal exception (";

Error internalError(const std::exception& error) {
    return usageError((std::string(INTERNAL_EXCEPTION) + error.what() + ").").c_str());
}

// The height of every value stack, to take back what a call pushed before it failed.
class StackHeights {
public:
    explicit StackHeights(const VirtualMachine& vm)
        : heights_{vm.realStack.size(), vm.realArrayStack.size(), vm.realArray2DStack.size(),
                   vm.stringStack.size(), vm.stringArrayStack.size(), vm.stringArray2DStack.size()} {}

    void restore(VirtualMachine& vm) const {
        vm.realStack.truncate(heights_[Type::Real]);
        vm.realArrayStack.truncate(heights_[Type::RealArray]);
        vm.realArray2DStack.truncate(heights_[Type::RealArray2D]);
        vm.stringStack.truncate(heights_[Type::String]);
        vm.stringArrayStack.truncate(heights_[Type::StringArray]);
        vm.stringArray2DStack.truncate(heights_[Type::StringArray2D]);
    }

private:
    std::array<uint32_t, VALUE_TYPE_COUNT> heights_;
};

// Deep copies: the shared constants' counts change whenever a script uses them, and runs on
// other threads use the same Script.
std::vector<String> ownCopies(const std::vector<String>& strings) {
    std::vector<String> copies;
    copies.reserve(strings.size());
    for (const String& s : strings) copies.emplace_back(s.view(), s.length());
    return copies;
}

}  // namespace

// What one instance owns beside the shared program. The machine writes the bases of the
// function records, so it gets its own copy of them; it is declared last so that it goes
// first, releasing its values while everything they may refer to still exists.
struct InstanceState {
    enum class Stage { Fresh, Ready, Failed };

    InstanceState(std::shared_ptr<const CompiledScript> script, RunOptions runOptions)
        : compiled(std::move(script)),
          functions(compiled->program.functionInfos),
          strings(ownCopies(compiled->program.strings)),
          options(runOptions),
          // Only through `functions` and `strings`, both this instance's own.
          machine(const_cast<Program&>(compiled->program)) {
        machine.functions = functions.data();
        machine.stringConstants = strings.data();
        machine.memoryLimit = std::min(options.memoryLimitBytes, RunOptions::MAX_MEMORY_LIMIT);
        machine.instructionBudget = options.instructionLimit;
        machine.cancelRequest = &cancelRequested;
        if (!options.processRandom) {
            seedRandomFrom(random, options.randomSeed ? *options.randomSeed : clockMilliseconds());
            machine.randomState = &random;
        }
    }

    const std::string& source() const { return compiled->program.source; }

    int timeLimit() const {
        return options.timeLimitSeconds == 0 ? std::numeric_limits<int>::max() : options.timeLimitSeconds;
    }

    const Error* usage(const char* message) {
        error = usageError(message);
        return &error;
    }

    const Error* call(int32_t index, ScriptCalls::PushArguments push, const void* arguments,
                      ScriptCalls::TakeResult take, void* result);

    // The outcome of a run or call that failed; a cancel it answered is used up.
    const Error* failed() {
        error = errorFromReport(std::move(report), source());
        if (cancelRequested.load() && error.message == SCRIPT_CANCELLED) cancelRequested = false;
        return &error;
    }

    std::shared_ptr<const CompiledScript> compiled;
    std::vector<FunctionInfo> functions;
    std::vector<String> strings;
    RunOptions options;
    RandomState random;
    std::atomic<bool> cancelRequested{false};
    Stage stage = Stage::Fresh;
    bool busy = false;  // the main code or a call is running
    ErrorReport report;  // kept, so that a call that succeeds makes and frees nothing
    Error error;
    VirtualMachine machine;
};

// Every value the call makes or frees is counted against this instance's budget, whichever
// instance's run the host is in (a host function of another one, say): the arguments, the
// call's own values and the result, until it is copied out and dropped.
const Error* InstanceState::call(int32_t index, ScriptCalls::PushArguments push, const void* arguments,
                                 ScriptCalls::TakeResult take, void* result) {
    MemoryBudget::Scope scope(machine.budget());
    StackHeights before(machine);
    try {
        push(machine, arguments);
    } catch (const std::exception& failure) {
        before.restore(machine);
        error = internalError(failure);
        return &error;
    }
    if (!machine.call(index, timeLimit(), report)) return failed();
    if (!take) return nullptr;
    const Error* outcome = nullptr;
    try {
        take(machine, result);
    } catch (const std::exception& failure) {
        error = internalError(failure);
        outcome = &error;
    }
    HostStack::drop(machine, static_cast<ValueType>(compiled->program.interfaces[static_cast<size_t>(index)].result), 1);
    return outcome;
}

// The instance's own values are made and freed outside every run: none of them counts against
// a run that is on the thread meanwhile (when a host function makes or drops an instance).
Instance::Instance(const Script& script, RunOptions options) {
    MemoryBudget::Scope none(nullptr);
    state_ = std::make_unique<InstanceState>(script.compiled_, options);
}

Instance::~Instance() {
    MemoryBudget::Scope none(nullptr);
    state_.reset();
}

Result<void> Instance::run() {
    InstanceState& s = *state_;
    if (s.stage != InstanceState::Stage::Fresh || s.busy) return usageError(ALREADY_RUN);
    if (s.options.timeLimitSeconds < 0) return usageError(NEGATIVE_TIME_LIMIT);
    s.busy = true;
    bool ok = s.machine.execute(s.timeLimit(), s.report);
    s.busy = false;
    s.stage = ok ? InstanceState::Stage::Ready : InstanceState::Stage::Failed;
    if (ok) return {};
    return *s.failed();
}

void Instance::cancel() { state_->cancelRequested = true; }

Result<int32_t> Instance::find(std::string_view name, ValueType result, std::initializer_list<ValueType> parameters) {
    const InstanceState& s = *state_;
    if (s.stage != InstanceState::Stage::Ready) return usageError(NOT_RUN);
    const Program& program = s.compiled->program;
    auto matches = [&](const FunctionInterface& f) {
        return f.topLevel && static_cast<ValueType>(f.result) == result &&
               std::equal(f.parameters.begin(), f.parameters.end(), parameters.begin(), parameters.end(),
                          [](TypeCode a, ValueType b) { return static_cast<ValueType>(a) == b; });
    };
    // The latest first: of two top-level functions with one signature, the later hides the
    // earlier from the script's calls too.
    for (size_t i = program.functionInfos.size() - 1; i >= 1; --i)
        if (program.functionInfos[i].name == name && matches(program.interfaces[i])) return static_cast<int32_t>(i);
    return usageError(NO_SUCH_FUNCTION);
}

// A call from inside one of the instance's own host functions would run on the stacks the
// interrupted code is using: it is refused before anything is pushed.
const Error* Instance::callFunction(int32_t index, ScriptCalls::PushArguments push, const void* arguments,
                                    ScriptCalls::TakeResult take, void* result) {
    InstanceState& s = *state_;
    if (s.busy) return s.usage(ALREADY_RUNNING);
    if (s.options.timeLimitSeconds < 0) return s.usage(NEGATIVE_TIME_LIMIT);
    s.busy = true;
    const Error* error = s.call(index, push, arguments, take, result);
    s.busy = false;
    return error;
}

}  // namespace Norv
