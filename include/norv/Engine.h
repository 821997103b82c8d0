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
#include <vector>

// Embedding Norv: an Engine holds the functions scripts can call (the built-ins and the
// host's own) and compiles source text into Scripts; an Instance runs a Script's main code once,
// which sets its globals, and then calls its functions as often as the host likes.
//
// Threads:
// - An Engine is set up (addFunction) on one thread. After that, any number of threads may
//   compile with it and read its reference text at the same time; it must not be changed
//   while they do. Compiled Scripts keep what they need of it alive.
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
    Engine(Engine&&) noexcept;
    Engine& operator=(Engine&&) noexcept;

    // Adds a function that scripts call by `name`: a function pointer or a lambda whose
    // parameters are Norv types (double, std::string or std::string_view, std::vector of
    // double or std::string, or a vector of those), returning one of them or void. Overloads
    // by parameter types are allowed; a function with the name and parameter types of an
    // earlier one (a built-in too) hides it. To fail the run, it throws ScriptError. The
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

    std::shared_ptr<EngineRegistry> registry_;
};

// The limits of each run of the main code and of each call, and where random numbers come
// from.
struct RunOptions {
    static constexpr uint64_t DEFAULT_MEMORY_LIMIT = uint64_t{2} << 30;
    // The largest memory limit: below it, no value can be held by so many others that its
    // count overflows. A larger one counts as this.
    static constexpr uint64_t MAX_MEMORY_LIMIT = (uint64_t{16} << 30) - (uint64_t{1} << 20);

    // Processor time of the running thread, in seconds, for the main code and for each call.
    int timeLimitSeconds = 5;
    // Bytes the instance's values may hold, its globals included, shared by the main code and
    // every call.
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
// nothing. The check may end the run by throwing; let the exception pass.
void noteHostWork(size_t bytes);

// Byte offset of the first invalid UTF-8 sequence in `text`, or text.size() when it is valid.
size_t firstInvalidUtf8Byte(std::string_view text);

// Byte offset of the character after the one starting at `offset`, counted as error positions
// count characters: a character starts at every byte that is not a continuation byte, so text
// that is not valid UTF-8 still has the same boundaries everywhere.
size_t nextCharacter(std::string_view text, size_t offset);

template <class Signature>
class Function;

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

    // The top-level function (declared in the main code, outside any function) with this
    // name, parameter types and result type, once the main code has run.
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
    VirtualMachine& machine();
    // Runs function `index` with its arguments pushed: null, its result on the stack; or the
    // error.
    const Error* callFunction(int32_t index);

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
    VirtualMachine& vm = instance_->machine();
    (ValueTraits<std::remove_cvref_t<A>>::push(vm, args), ...);
    if (const Error* error = instance_->callFunction(index_)) return *error;
    if constexpr (std::is_void_v<R>) {
        return {};
    } else {
        R result = ValueTraits<R>::get(vm, 0);
        HostStack::drop(vm, valueTypeOf<R>, 1);
        return result;
    }
}

}  // namespace Norv
