#include "norv/Engine.h"

#include "engine/api/CompiledScript.h"
#include "engine/api/ErrorData.h"
#include "engine/vm/VirtualMachine.h"
#include "library/Random.h"

#include <algorithm>

namespace Norv {

static_assert(RunOptions::DEFAULT_MEMORY_LIMIT == MemoryBudget::DEFAULT_LIMIT);
static_assert(RunOptions::MAX_MEMORY_LIMIT == MemoryBudget::MAX_LIMIT);

namespace {

constexpr const char* ALREADY_RUN = "The main code has already run.";
constexpr const char* NOT_RUN = "The main code has not run to its end.";
constexpr const char* NO_SUCH_FUNCTION = "No top-level function has this name and these types.";
constexpr const char* ALREADY_RUNNING = "The instance is running already.";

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

Instance::Instance(const Script& script, RunOptions options)
    : state_(std::make_unique<InstanceState>(script.compiled_, options)) {}

Instance::~Instance() = default;

Result<void> Instance::run() {
    InstanceState& s = *state_;
    if (s.stage != InstanceState::Stage::Fresh || s.busy) return usageError(ALREADY_RUN);
    s.busy = true;
    bool ok = s.machine.execute(s.options.timeLimitSeconds, s.report);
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
    for (size_t i = 1; i < program.functionInfos.size(); ++i)
        if (program.functionInfos[i].name == name && matches(program.interfaces[i])) return static_cast<int32_t>(i);
    return usageError(NO_SUCH_FUNCTION);
}

VirtualMachine& Instance::machine() { return state_->machine; }

// A call from inside one of the instance's own host functions would run on the stacks the
// interrupted code is using: it is refused, and its arguments are dropped again.
const Error* Instance::callFunction(int32_t index) {
    InstanceState& s = *state_;
    if (s.busy) {
        for (TypeCode type : s.compiled->program.interfaces[static_cast<size_t>(index)].parameters)
            HostStack::drop(s.machine, static_cast<ValueType>(type), 1);
        s.error = usageError(ALREADY_RUNNING);
        return &s.error;
    }
    s.busy = true;
    bool ok = s.machine.call(index, s.options.timeLimitSeconds, s.report);
    s.busy = false;
    return ok ? nullptr : s.failed();
}

}  // namespace Norv
