/*
 * Connects the public engine interface to the registry, the compiler and the analyzer. Host
 * functions are added to one registry, and compiling, analyzing and the listings all read from it.
 * Each compiled script shares ownership of that registry, so the callables its handlers point to
 * outlive the Engine if need be. Moving an Engine away leaves it without a registry: compiling
 * then answers a usage error, while the members that go through registry() throw std::logic_error.
 */
#include "norv/Engine.h"

#include "engine/analysis/Analyzer.h"
#include "engine/api/CompiledScript.h"
#include "engine/api/ErrorData.h"
#include "engine/core/Compile.h"
#include "engine/core/MemoryBudget.h"
#include "engine/core/TypeCode.h"
#include "engine/core/Utf8.h"
#include "engine/vm/Disassembler.h"
#include "library/Random.h"
#include "library/NumberFormatting.h"
#include "library/ReferenceText.h"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <exception>
#include <stdexcept>

namespace Norv {

namespace {

constexpr const char* MOVED_FROM = "The engine has been moved from.";
constexpr const char* NOT_A_NAME = "A host function's name must be an identifier that is not a keyword: ";

bool isFunctionName(std::string_view name) {
    // The ASCII ranges are spelled out, so the locale has no say and bytes of other characters are
    // refused. "_load2" passes, while "2load" fails on its first character; the test for an empty
    // name must precede name[0].
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return !name.empty() && letter(name[0]) &&
           std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || digit(c); }) && !isKeyword(name);
}

void requireFunctionName(std::string_view name) {
    if (isFunctionName(name)) return;
    std::string message = NOT_A_NAME;
    quoteString(message, name);
    throw std::invalid_argument(message);
}

// Registries and compiled programs belong to no run: they are made and freed outside every
// budget, even when a host function of a running instance makes an engine or lets go of the
// last holder of a Script.
template <class T>
std::shared_ptr<T> makeUncounted() {
    MemoryBudget::Scope none(nullptr);
    // `none` is still in force while the shared_ptr is built, so its control block is allocated
    // outside the budgets along with the object.
    return std::shared_ptr<T>(new T, [](T* object) {
        MemoryBudget::Scope outside(nullptr);
        delete object;
    });
}

std::shared_ptr<CompiledScript> newCompiledScript(std::shared_ptr<EngineRegistry> registry) {
    auto compiled = makeUncounted<CompiledScript>();
    compiled->registry = std::move(registry);
    return compiled;
}

}  // namespace

Engine::Engine() : registry_(makeUncounted<EngineRegistry>()) {}
Engine::~Engine() = default;
Engine::Engine(Engine&&) noexcept = default;
Engine& Engine::operator=(Engine&&) noexcept = default;

void Engine::addHostFunction(std::string name, HostFunctions::Handler handler, void* callable,
                             std::shared_ptr<void> owner, ValueType result, std::vector<ValueType> parameters,
                             std::string description) {
    EngineRegistry& entries = registry();
    // The name is checked before the registry is touched, so a refused name leaves nothing half
    // added.
    requireFunctionName(name);
    std::vector<TypeCode> argTypes;
    argTypes.reserve(parameters.size());
    for (ValueType type : parameters) argTypes.push_back(static_cast<TypeCode>(type));
    entries.builtins.addFunction(std::move(name), NativeHandler{handler, callable}, static_cast<TypeCode>(result),
                                 std::move(argTypes), std::move(description));
    // The handler holds only the raw `callable` pointer. Keeping the owner in the registry makes
    // it last as long as the engine or any script compiled from it.
    entries.callables.push_back(std::move(owner));
}

EngineRegistry& Engine::registry() const {
    if (!registry_) throw std::logic_error(MOVED_FROM);
    return *registry_;
}

Result<Script> Engine::compile(std::string_view source) const {
    return compile(source, RunOptions::DEFAULT_MEMORY_LIMIT);
}

Result<Script> Engine::compile(std::string_view source, uint64_t memoryLimitBytes) const {
    if (!registry_) return usageError(MOVED_FROM);
    auto compiled = newCompiledScript(registry_);
    ErrorReport report;
    // On failure the half-built program is dropped with `compiled`, and only the report, together
    // with the source, goes into the error.
    if (!registry_->builtins.compile(source, compiled->program, report, memoryLimitBytes))
        return errorFromReport(std::move(report), source);
    return Script(std::move(compiled));
}

Result<Script> Engine::compileTakingSource(std::string& source, uint64_t memoryLimitBytes) const {
    if (!registry_) return usageError(MOVED_FROM);
    auto compiled = newCompiledScript(registry_);
    ErrorReport report;
    // The source is read again when compiling fails, so compileOwnedSource has to leave the text
    // in `source` in that case.
    if (!compileOwnedSource(registry_->builtins, source, compiled->program, report, memoryLimitBytes))
        return errorFromReport(std::move(report), source);
    return Script(std::move(compiled));
}

// The qualification is needed: inside the class the plain name would find this member, which takes
// no arguments, and not the free function.
std::string Engine::referenceText() const { return Norv::referenceText(registry().builtins); }

Analysis Engine::analyze(std::string_view source) const { return analyze(source, RunOptions::DEFAULT_MEMORY_LIMIT); }

Analysis Engine::analyze(std::string_view source, uint64_t memoryLimitBytes) const {
    return Analysis(analyzeSource(registry(), source, memoryLimitBytes));
}

std::vector<FunctionDescription> Engine::hostFunctions() const {
    const EngineRegistry& entries = registry();
    const std::vector<BuiltinFunction>& functions = entries.builtins.functions();
    std::vector<FunctionDescription> hosts;
    // The registry lists the built-ins first, so everything from firstHostFunction on was added by
    // the host, including functions that were only declared.
    for (size_t i = entries.firstHostFunction; i < functions.size(); ++i) {
        const BuiltinFunction& function = functions[i];
        FunctionDescription& host = hosts.emplace_back();
        host.name = function.name;
        host.result = static_cast<ValueType>(function.returnType);
        for (TypeCode type : function.argTypes) host.parameters.push_back(static_cast<ValueType>(type));
        host.description = function.description;
    }
    return hosts;
}

std::string Engine::hostFunctionsJson() const {
    // Starting from an explicit array makes an engine without host functions give "[]" and not
    // "null".
    nlohmann::json hosts = nlohmann::json::array();
    for (const FunctionDescription& function : hostFunctions()) {
        nlohmann::json parameters = nlohmann::json::array();
        for (ValueType type : function.parameters) parameters.push_back(typeName(static_cast<TypeCode>(type)));
        hosts.push_back({{"name", function.name},
                         {"result", typeName(static_cast<TypeCode>(function.result))},
                         {"parameters", std::move(parameters)},
                         {"description", function.description}});
    }
    // Names and descriptions come from the host and may hold malformed UTF-8. The replace handler
    // puts U+FFFD in its place, where the default handler would throw; other non-ASCII text is
    // written unescaped.
    return hosts.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

constexpr const char* NOT_PROVIDED = "Function not provided by this host.";
constexpr const char* INVALID_DECLARATION = "A declared function takes values and returns a value or nothing.";

// What a declared function does when a script calls it after all.
void failNotProvided(VirtualMachine&, void*) { throw RuntimeErrorException(NOT_PROVIDED); }

}  // namespace

// Registers a signature without an implementation, so scripts that call the function can be
// compiled and analyzed, but reaching the call at run time raises an error. Void is accepted as a
// result only. All checks come before addFunction, so a refused declaration changes nothing.
void Engine::declareFunction(const FunctionDescription& function) {
    EngineRegistry& entries = registry();
    requireFunctionName(function.name);
    bool valid = isValueType(static_cast<TypeCode>(function.result)) || function.result == ValueType::Void;
    std::vector<TypeCode> argTypes;
    for (ValueType type : function.parameters) {
        valid = valid && isValueType(static_cast<TypeCode>(type));
        argTypes.push_back(static_cast<TypeCode>(type));
    }
    if (!valid) throw std::invalid_argument(INVALID_DECLARATION);
    entries.builtins.addFunction(function.name, NativeHandler{&failNotProvided, nullptr},
                                 static_cast<TypeCode>(function.result), std::move(argTypes), function.description);
    // The empty owner keeps one entry in callables for each host function, as addHostFunction
    // does.
    entries.callables.emplace_back();
}

// The reference points into the compiled program and stays valid only while something still holds
// that program.
const std::string& Script::source() const { return compiled_->program.source; }

std::string Script::disassembly() const { return disassemble(compiled_->program); }

void seedProcessRandom() { seedRandom(); }

void seedProcessRandom(uint32_t seed) { seedRandomFrom(seed); }

// A throw while an exception unwinds, or out of a noexcept host function, would end the
// process: there the check only records the stop, which raiseSwallowedStop raises once the
// host function returns.
void noteHostWork(size_t bytes) {
    // In a destructor run by unwinding, for example, uncaught_exceptions() is 1, so the call takes
    // the catching path below. Otherwise, where stops may throw, the exception passes on into the
    // host function.
    if (std::uncaught_exceptions() == 0 && HostFunctions::StopsMayThrow::allowed()) return noteWork(bytes);
    try {
        noteWork(bytes);
    } catch (...) {  // recorded by the budget
    }
}

size_t firstInvalidUtf8Byte(std::string_view text) { return Utf8::firstInvalidByte(text); }

// Both `offset` and the answer count bytes, so feeding the answer back in walks the text one
// character at a time.
size_t nextCharacter(std::string_view text, size_t offset) { return Utf8::nextChar(text, offset); }

}  // namespace Norv
