#pragma once

#include "norv/Analysis.h"
#include "norv/Error.h"
#include "norv/HostFunction.h"
#include "norv/Values.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// Embedding Norv: an Engine holds the functions scripts can call (the built-ins and the
// host's own) and compiles source text into Scripts; an Instance runs a Script's main code once,
// which sets its globals, and then calls its functions as often as the host likes.
//
// Threads:
// - An Engine is set up (addFunction, declareFunction) on one thread. After that, any number
//   of threads may compile and analyze with it and read its reference text at the same time;
//   it must not be changed while they do. Compiled Scripts keep what they need of it alive.
// - A Script never changes: any number of threads may make Instances of it at once.
// - An Instance is used by one thread at a time: run, function, call, the Function handles
//   and its destruction must not overlap. Any thread may call cancel at any time while the
//   instance exists.
// - A host function runs on the thread that runs the script; a function added to an engine
//   that several threads use may run on all of them at once.
// - Instances with RunOptions::processRandom share one generator, which is not locked: only
//   one thread may run such instances.
namespace Norv {

struct CompiledScript;
struct EngineRegistry;
struct InstanceState;
class Instance;

// A compiled program: immutable, cheap to copy, shared by every Instance made of it.
class Script {
public:
    const std::string& source() const;
    // The bytecode as text, one instruction a line.
    std::string disassembly() const;

private:
    friend class Engine;
    friend class Instance;
    explicit Script(std::shared_ptr<const CompiledScript> compiled) : compiled_(std::move(compiled)) {}

    std::shared_ptr<const CompiledScript> compiled_;
};

class Engine {
public:
    // The built-in operators, functions and constants, in their fixed order.
    Engine();
    ~Engine();
    // A moved-from engine is empty until another is assigned to it: compile fails with "The
    // engine has been moved from.", and every other member but destruction and assignment
    // throws std::logic_error. Scripts compiled before the move are unaffected.
    Engine(Engine&&) noexcept;
    Engine& operator=(Engine&&) noexcept;

    // Adds a function that scripts call by `name`: a function pointer or a lambda, noexcept or
    // not, whose parameters are Norv types (double, std::string or std::string_view,
    // std::vector of double or std::string, or a vector of those), returning one of them or
    // void. The result may be a view of an argument or a reference to one: it is copied before
    // the arguments go. Overloads by parameter types are allowed; a function with the name and
    // parameter types of an earlier one (a built-in too) hides it. To fail the run, it throws
    // ScriptError.
    // `name` must be one a script can call: a letter or "_", then letters, digits and "_" (ASCII),
    // and not a keyword or type name; any other throws std::invalid_argument and adds nothing. The
    // one-line description is what tools show for it (hostFunctions).
    template <class F>
    void addFunction(std::string name, F function, std::string description = {}) {
        using Callable = std::decay_t<F>;
        using S = HostFunctions::Signature<Callable>;
        static_assert(HostFunctions::allNorvTypes<typename S::Result>(static_cast<typename S::Parameters*>(nullptr)),
                      "a host function takes and returns Norv types only");
        auto stored = std::make_shared<Callable>(std::move(function));
        void* callable = stored.get();
        addHostFunction(std::move(name), &HostFunctions::handle<Callable>, callable, std::move(stored),
                        valueTypeOf<typename S::Result>,
                        HostFunctions::parameterTypes(static_cast<typename S::Parameters*>(nullptr)),
                        std::move(description));
    }

    // The compiled script, or the first compile-time error. `source` is UTF-8. Compiling holds
    // memory in proportion to the source, counted against `memoryLimitBytes` (by default the
    // same 2 GiB as a run): a script too large for it gets a compile-time report of
    // "Internal exception (std::bad_alloc)." at the token or node being built.
    Result<Script> compile(std::string_view source) const;
    Result<Script> compile(std::string_view source, uint64_t memoryLimitBytes) const;
    // The same, taking the text over instead of copying it, for a host that has no further use
    // for its own string: a long script is then held once rather than twice. After a
    // compile-time error `source` holds the text again.
    Result<Script> compileTakingSource(std::string& source, uint64_t memoryLimitBytes) const;

    // Every operator, function (the host's included) and constant with its types.
    std::string referenceText() const;

    // Reads `source` (UTF-8) without running it: every error, the symbols, and what editors ask
    // at a position (see Analysis). Bounded as compile is by the memory limit and the nesting
    // limit, whose failures become diagnostics; it never fails otherwise.
    Analysis analyze(std::string_view source) const;
    Analysis analyze(std::string_view source, uint64_t memoryLimitBytes) const;

    // The host's own functions (not the built-ins), in the order they were added.
    std::vector<FunctionDescription> hostFunctions() const;
    // hostFunctions() as a JSON array of {"name", "result", "parameters", "description"}, the
    // types written as the language writes them ("real[]"): what tools read to know a host.
    std::string hostFunctionsJson() const;
    // Makes a function known to scripts without providing it: for tools that check scripts
    // written for another host (from its hostFunctionsJson). A call of it fails the run. A
    // parameter of type void, or a type outside ValueType, throws std::invalid_argument.
    void declareFunction(const FunctionDescription& function);

private:
    void addHostFunction(std::string name, HostFunctions::Handler handler, void* callable,
                         std::shared_ptr<void> owner, ValueType result, std::vector<ValueType> parameters,
                         std::string description);
    // The registry, or std::logic_error for a moved-from engine.
    EngineRegistry& registry() const;

    std::shared_ptr<EngineRegistry> registry_;
};

// The limits of each run of the main code and of each call, and where random numbers come
// from.
struct RunOptions {
    static constexpr uint64_t DEFAULT_MEMORY_LIMIT = uint64_t{2} << 30;
    // The largest memory limit: below it, no value can be held by so many others that its
    // count overflows. A larger one counts as this.
    static constexpr uint64_t MAX_MEMORY_LIMIT = (uint64_t{16} << 30) - (uint64_t{1} << 20);

    // Processor time of the running thread, in seconds, for the main code and for each call;
    // 0: no limit. A negative limit fails every run and call with "The time limit is negative.".
    int timeLimitSeconds = 5;
    // Bytes the instance's values may hold, its globals included, shared by the main code and
    // every call. It counts every value the instance holds, whoever made it: the host's
    // arguments (one that does not fit fails the call before it starts), and a result until
    // the host has its copy; a call from a host function of another instance counts against
    // this one, never against that other.
    uint64_t memoryLimitBytes = DEFAULT_MEMORY_LIMIT;
    // Instructions the main code and each call may run (0: no limit), counted in blocks of
    // 1000; running out ends it as a time-out.
    uint64_t instructionLimit = 0;
    // The instance's own generator starts from this seed; none: from the clock.
    std::optional<uint32_t> randomSeed = std::nullopt;
    // Draws from the process-wide generator instead (seedProcessRandom), which consecutive
    // runs continue.
    bool processRandom = false;
};

// Seeds the process-wide generator from the clock, or from a given value.
void seedProcessRandom();
void seedProcessRandom(uint32_t seed);

// For a host function whose work grows with its input (writing a long text, say): notes about
// `bytes` of work done, so that the running script's time limit and cancel are checked while
// the function works, as they are during the built-ins' long calls. Outside a run it does
// nothing. The check may end the run by throwing; let the exception pass. It never throws
// inside a noexcept host function or while an exception is unwinding (from a destructor, say):
// there the stop waits, and ends the call as soon as the host function returns. So does a stop
// that the host function catches and drops: a stop always ends the running call.
// From a destructor that runs outside unwinding, which is noexcept, do not call it.
void noteHostWork(size_t bytes);

// Byte offset of the first invalid UTF-8 sequence in `text`, or text.size() when it is valid.
size_t firstInvalidUtf8Byte(std::string_view text);

// Byte offset of the character after the one starting at `offset`, counted as error positions
// count characters: a character starts at every byte that is not a continuation byte, so text
// that is not valid UTF-8 still has the same boundaries everywhere.
size_t nextCharacter(std::string_view text, size_t offset);

template <class Signature>
class Function;

// How a call from the host moves its arguments onto the instance's stacks and its result off
// them, inside the instance's memory budget. Not for hosts to use directly.
namespace ScriptCalls {
using PushArguments = void (*)(VirtualMachine& vm, const void* arguments);
using TakeResult = void (*)(const VirtualMachine& vm, void* result);

template <class... A>
void pushArguments(VirtualMachine& vm, const void* arguments) {
    std::apply([&vm](const A&... a) { (ValueTraits<std::remove_cvref_t<A>>::push(vm, a), ...); },
               *static_cast<const std::tuple<const A&...>*>(arguments));
}

// Copies the result from the top of its stack into the std::optional at `result`.
template <class R>
void takeResult(const VirtualMachine& vm, void* result) {
    static_cast<std::optional<R>*>(result)->emplace(ValueTraits<R>::get(vm, 0));
}
}  // namespace ScriptCalls

// A handle on a script function for calling it from the host; valid while its Instance lives.
template <class R, class... A>
class Function<R(A...)> {
public:
    Result<R> operator()(const A&... args) const;

private:
    friend class Instance;
    Function(Instance& instance, int32_t index) : instance_(&instance), index_(index) {}

    Instance* instance_;
    int32_t index_;
};

// One run of a Script: its main code runs once and sets the globals; afterwards every call of
// a function sees the globals as the main code and the calls before it left them, changes
// included. A call that fails (an error, a time-out, a cancel) leaves the globals as they were
// at that moment, and the instance stays usable; a main code that fails leaves no globals and
// no function can be called.
class Instance {
public:
    explicit Instance(const Script& script, RunOptions options = {});
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Runs the main code; only once.
    Result<void> run();

    // The top-level function (declared in the main code, outside any function and any block)
    // with this name, parameter types and result type, once the main code has run. Of two with
    // the same name and types, the later one, which is also the one the script calls.
    template <class Signature>
    Result<Function<Signature>> function(std::string_view name);

    // Looks the function up and calls it: call<double>("f", 2.0).
    template <class R, class... A>
    Result<R> call(std::string_view name, const A&... args) {
        Result<Function<R(A...)>> found = function<R(A...)>(name);
        if (!found) return found.error();
        return found.value()(args...);
    }

    // Stops the running main code or call at its next check, within about 1000 instructions,
    // with the error "Script cancelled."; when nothing runs, the next run or call stops at its
    // start. Safe from any thread.
    void cancel();

private:
    template <class>
    friend class Function;

    Result<int32_t> find(std::string_view name, ValueType result, std::initializer_list<ValueType> parameters);
    // Calls function `index`: pushes its arguments, runs it and takes its result (when `take`
    // is not null), all counted against the instance's memory limit. Null, or the error.
    const Error* callFunction(int32_t index, ScriptCalls::PushArguments push, const void* arguments,
                              ScriptCalls::TakeResult take, void* result);

    std::unique_ptr<InstanceState> state_;
};

template <class Signature>
Result<Function<Signature>> Instance::function(std::string_view name) {
    return [&]<class R, class... A>(R (*)(A...)) -> Result<Function<Signature>> {
        static_assert(!std::is_same_v<R, std::string_view>, "a script function's string result is a std::string");
        Result<int32_t> index = find(name, valueTypeOf<R>, {valueTypeOf<A>...});
        if (!index) return index.error();
        return Function<Signature>(*this, index.value());
    }(static_cast<Signature*>(nullptr));
}

template <class R, class... A>
Result<R> Function<R(A...)>::operator()(const A&... args) const {
    std::tuple<const A&...> arguments(args...);
    if constexpr (std::is_void_v<R>) {
        if (const Error* error =
                instance_->callFunction(index_, &ScriptCalls::pushArguments<A...>, &arguments, nullptr, nullptr))
            return *error;
        return {};
    } else {
        std::optional<R> result;
        if (const Error* error = instance_->callFunction(index_, &ScriptCalls::pushArguments<A...>, &arguments,
                                                         &ScriptCalls::takeResult<R>, &result))
            return *error;
        return std::move(*result);
    }
}

}  // namespace Norv
