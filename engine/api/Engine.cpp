#include "norv/Engine.h"

#include "engine/api/CompiledScript.h"
#include "engine/api/ErrorData.h"
#include "engine/core/Compile.h"
#include "engine/core/MemoryBudget.h"
#include "engine/core/Utf8.h"
#include "engine/vm/Disassembler.h"
#include "library/Random.h"
#include "library/ReferenceText.h"

namespace Norv {

Engine::Engine() : registry_(std::make_shared<EngineRegistry>()) {}
Engine::~Engine() = default;
Engine::Engine(Engine&&) noexcept = default;
Engine& Engine::operator=(Engine&&) noexcept = default;

void Engine::addHostFunction(std::string name, HostFunctions::Handler handler, void* callable,
                             std::shared_ptr<void> owner, ValueType result, std::vector<ValueType> parameters) {
    std::vector<TypeCode> argTypes;
    argTypes.reserve(parameters.size());
    for (ValueType type : parameters) argTypes.push_back(static_cast<TypeCode>(type));
    registry_->builtins.addFunction(std::move(name), NativeHandler{handler, callable}, static_cast<TypeCode>(result),
                                    std::move(argTypes));
    registry_->callables.push_back(std::move(owner));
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

const std::string& Script::source() const { return compiled_->program.source; }

std::string Script::disassembly() const { return disassemble(compiled_->program); }

void seedProcessRandom() { seedRandom(); }

void seedProcessRandom(uint32_t seed) { seedRandomFrom(seed); }

void noteHostWork(size_t bytes) { noteWork(bytes); }

size_t firstInvalidUtf8Byte(std::string_view text) { return Utf8::firstInvalidByte(text); }

size_t nextCharacter(std::string_view text, size_t offset) { return Utf8::nextChar(text, offset); }

}  // namespace Norv
