#include "engine/codegen/TreeCompilation.h"

#include "engine/codegen/CodeGenerator.h"
#include "engine/codegen/ProgramAssembly.h"
#include "engine/core/MemoryBudget.h"
#include "library/Builtins.h"

#include <pthread.h>

#include <exception>
#include <functional>
#include <new>
#include <optional>

namespace Norv {

namespace {

// Generation recurses once per nesting level of the script. It runs on a thread of its own
// whose stack holds CodeGenerator::MAX_NESTING levels with a wide margin, whatever stack the
// caller has. Under the sanitizers a level takes several times as much stack. The stack is
// reserved address space: pages are touched only as the depth needs them.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t GENERATION_STACK_BYTES = size_t{256} << 20;
#else
constexpr size_t GENERATION_STACK_BYTES = size_t{32} << 20;
#endif

struct StackJob {
    const std::function<void()>* work;
    MemoryBudget* budget;
    std::exception_ptr error;
};

void* runStackJob(void* argument) {
    auto* job = static_cast<StackJob*>(argument);
    try {
        std::optional<MemoryBudget::Scope> scope;
        if (job->budget) scope.emplace(*job->budget);
        (*job->work)();
    } catch (...) {
        job->error = std::current_exception();
    }
    return nullptr;
}

// Runs `work` on a helper thread with a large stack and waits for it, so the caller sees a
// synchronous call; an exception from `work` is rethrown on the caller's thread. Where no such
// thread can start (a tight address-space limit), `work` runs on the caller's own stack, and
// the generator's stack check (NestingGuard) ends a script nested too deeply for it.
void runWithLargeStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, GENERATION_STACK_BYTES);
    StackJob job{&work, MemoryBudget::current(), nullptr};
    pthread_t thread;
    int failure = pthread_create(&thread, &attributes, runStackJob, &job);
    pthread_attr_destroy(&attributes);
    if (failure != 0) return work();
    pthread_join(thread, nullptr);
    if (job.error) std::rethrow_exception(job.error);
}

// Operators first, then functions, all from one counter: native index i is entry i of the
// handler table that compileTree appends afterwards in the same order.
void registerBuiltins(const Builtins& builtins, CodeGenerator& generator) {
    for (const BuiltinOperator& op : builtins.operators())
        generator.registerOperator(op.name, op.unary, op.resultType, op.leftType, op.rightType);
    for (const BuiltinFunction& function : builtins.functions()) {
        generator.registerBuiltinFunction(function.name, function.returnType);
        for (TypeCode type : function.argTypes) generator.addBuiltinArgumentType(type);
    }
}

void appendHandlers(const Builtins& builtins, Program& program) {
    for (const BuiltinOperator& op : builtins.operators()) program.natives.push_back(op.handler);
    for (const BuiltinFunction& function : builtins.functions()) program.natives.push_back(function.handler);
}

}  // namespace

void compileTree(const Builtins& builtins, SyntaxTree& tree, Program& program) {
    CodeGenerator generator(builtins, tree, program);
    registerBuiltins(builtins, generator);
    runWithLargeStack([&] {
        generator.limitStackUse();
        try {
            assemble(generator, tree, program);
        } catch (const std::bad_alloc&) {
            throw ParseErrorException(OUT_OF_MEMORY, generator.building);
        }
    });
    appendHandlers(builtins, program);
}

}  // namespace Norv
