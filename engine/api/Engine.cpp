#include "norv/Engine.h"

#include "engine/analysis/Analyzer.h"
#include "engine/api/CompiledScript.h"
#include "engine/api/ErrorData.h"
#include "engine/core/Compile.h"
#include "engine/core/MemoryBudget.h"
#include "engine/core/Utf8.h"
#include "engine/vm/Disassembler.h"
#include "library/Random.h"
#include "library/ReferenceText.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace Norv {

Engine::Engine() : registry_(std::make_shared<EngineRegistry>()) {}
Engine::~Engine() = default;
Engine::Engine(Engine&&) noexcept = default;
Engine& Engine::operator=(Engine&&) noexcept = default;

void Engine::addHostFunction(std::string name, HostFunctions::Handler handler, void* callable,
                             std::shared_ptr<void> owner, ValueType result, std::vector<ValueType> parameters,
                             std::string description) {
    std::vector<TypeCode> argTypes;
    argTypes.reserve(parameters.size());
    for (ValueType type : parameters) argTypes.push_back(static_cast<TypeCode>(type));
    registry_->builtins.addFunction(std::move(name), NativeHandler{handler, callable}, static_cast<TypeCode>(result),
                                    std::move(argTypes));
    registry_->callables.push_back(std::move(owner));
    registry_->hostDescriptions.push_back(std::move(description));
}

Result<Script> Engine::compile(std::string_view source) const {
    return compile(source, RunOptions::DEFAULT_MEMORY_LIMIT);
}

Result<Script> Engine::compile(std::string_view source, uint64_t memoryLimitBytes) const {
    auto compiled = std::make_shared<CompiledScript>();
    compiled->registry = registry_;
    ErrorReport report;
    if (!registry_->builtins.compile(source, compiled->program, report, memoryLimitBytes))
        return errorFromReport(std::move(report), source);
    return Script(std::move(compiled));
}

Result<Script> Engine::compileTakingSource(std::string& source, uint64_t memoryLimitBytes) const {
    auto compiled = std::make_shared<CompiledScript>();
    compiled->registry = registry_;
    ErrorReport report;
    if (!compileOwnedSource(registry_->builtins, source, compiled->program, report, memoryLimitBytes))
        return errorFromReport(std::move(report), source);
    return Script(std::move(compiled));
}

std::string Engine::referenceText() const { return Norv::referenceText(registry_->builtins); }

Analysis Engine::analyze(std::string_view source) const { return analyze(source, RunOptions::DEFAULT_MEMORY_LIMIT); }

Analysis Engine::analyze(std::string_view source, uint64_t memoryLimitBytes) const {
    return Analysis(analyzeSource(*registry_, source, memoryLimitBytes));
}

std::vector<FunctionDescription> Engine::hostFunctions() const {
    const std::vector<BuiltinFunction>& functions = registry_->builtins.functions();
    std::vector<FunctionDescription> hosts;
    for (size_t i = registry_->firstHostFunction; i < functions.size(); ++i) {
        const BuiltinFunction& function = functions[i];
        FunctionDescription& host = hosts.emplace_back();
        host.name = function.name;
        host.result = static_cast<ValueType>(function.returnType);
        for (TypeCode type : function.argTypes) host.parameters.push_back(static_cast<ValueType>(type));
        host.description = registry_->descriptionOf(i);
    }
    return hosts;
}

std::string Engine::hostFunctionsJson() const {
    nlohmann::json hosts = nlohmann::json::array();
    for (const FunctionDescription& function : hostFunctions()) {
        nlohmann::json parameters = nlohmann::json::array();
        for (ValueType type : function.parameters) parameters.push_back(typeName(static_cast<TypeCode>(type)));
        hosts.push_back({{"name", function.name},
                         {"result", typeName(static_cast<TypeCode>(function.result))},
                         {"parameters", std::move(parameters)},
                         {"description", function.description}});
    }
    return hosts.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

constexpr const char* NOT_PROVIDED = "Function not provided by this host.";
constexpr const char* INVALID_DECLARATION = "A declared function takes values and returns a value or nothing.";

// What a declared function does when a script calls it after all.
void failNotProvided(VirtualMachine&, void*) { throw RuntimeErrorException(NOT_PROVIDED); }

}  // namespace

void Engine::declareFunction(const FunctionDescription& function) {
    bool valid = isValueType(static_cast<TypeCode>(function.result)) || function.result == ValueType::Void;
    std::vector<TypeCode> argTypes;
    for (ValueType type : function.parameters) {
        valid = valid && isValueType(static_cast<TypeCode>(type));
        argTypes.push_back(static_cast<TypeCode>(type));
    }
    if (!valid) throw std::invalid_argument(INVALID_DECLARATION);
    registry_->builtins.addFunction(function.name, NativeHandler{&failNotProvided, nullptr},
                                    static_cast<TypeCode>(function.result), std::move(argTypes));
    registry_->callables.emplace_back();
    registry_->hostDescriptions.push_back(function.description);
}

const std::string& Script::source() const { return compiled_->program.source; }

std::string Script::disassembly() const { return disassemble(compiled_->program); }

void seedProcessRandom() { seedRandom(); }

void seedProcessRandom(uint32_t seed) { seedRandomFrom(seed); }

void noteHostWork(size_t bytes) { noteWork(bytes); }

size_t firstInvalidUtf8Byte(std::string_view text) { return Utf8::firstInvalidByte(text); }

size_t nextCharacter(std::string_view text, size_t offset) { return Utf8::nextChar(text, offset); }

}  // namespace Norv
