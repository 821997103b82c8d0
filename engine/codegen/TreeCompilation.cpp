#include "engine/codegen/TreeCompilation.h"

#include "engine/codegen/CodeGenerator.h"
#include "engine/codegen/ProgramAssembly.h"
#include "engine/core/MemoryBudget.h"
#include "engine/core/OptimisationSwitch.h"
#include "library/Builtins.h"

#include <pthread.h>

#include <exception>
#include <functional>
#include <new>
#include <optional>

namespace Norv {

namespace {

// Generation recurses once per nesting level of the script, so it needs a deep stack only for
// a deeply nested script, and it has to be ready for one. A level takes at most about 200
// bytes in optimised builds (measured: 48-192 by kind of node); LEVEL_STACK_BYTES adds a
// reserve, and is generous where frames are larger (no optimisation, the sanitizers). The
// helper thread's stack holds MAX_NESTING levels with a wide margin; under AddressSanitizer a
// level takes several times as much.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NORV_WIDE_FRAMES
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(NORV_WIDE_FRAMES) || !defined(__OPTIMIZE__)
constexpr size_t LEVEL_STACK_BYTES = 2048;
#else
constexpr size_t LEVEL_STACK_BYTES = 240;
#endif
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t GENERATION_STACK_BYTES = size_t{256} << 20;
#else
constexpr size_t GENERATION_STACK_BYTES = size_t{32} << 20;
#endif

// The stack below the caller's frame that generation at the deepest nesting allowed may take.
constexpr size_t DEEPEST_GENERATION_BYTES =
    CodeGenerator::MAX_NESTING * LEVEL_STACK_BYTES + CodeGenerator::STACK_MARGIN_BYTES;

// NORV_CALLER_STACK=0 in the environment always generates on a thread of its own (for
// comparisons).
bool callerStackWanted() {
    static const bool wanted = optimisationWanted("NORV_CALLER_STACK");
    return wanted;
}

// The lowest address of the running thread's stack, or null where the system does not tell
// or the stack is too small to keep the margin.
const char* lowestStackAddress() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return nullptr;
    void* lowest = nullptr;
    size_t size = 0;
    bool known = pthread_attr_getstack(&attributes, &lowest, &size) == 0 && size > CodeGenerator::STACK_MARGIN_BYTES;
    pthread_attr_destroy(&attributes);
    return known ? static_cast<const char*>(lowest) : nullptr;
}

using StackWork = std::function<void(const char* lowestStackAddress)>;

struct StackJob {
    const StackWork* work;
    MemoryBudget* budget;
    std::exception_ptr error;
};

void* runStackJob(void* argument) {
    auto* job = static_cast<StackJob*>(argument);
    try {
        std::optional<MemoryBudget::Scope> scope;
        if (job->budget) scope.emplace(*job->budget);
        (*job->work)(lowestStackAddress());
    } catch (...) {
        job->error = std::current_exception();
    }
    return nullptr;
}

// Runs `work` on a helper thread whose stack holds MAX_NESTING levels with a wide margin, and
// waits for it, so the caller sees a synchronous call; an exception from `work` is rethrown on
// the caller's thread. The stack is reserved address space: pages are touched only as the
// depth needs them. Where no such thread can start (a tight address-space limit), `work` runs
// on the caller's own stack, and the generator's stack check (NestingGuard) ends a script
// nested too deeply for it.
void runOnLargeStack(const StackWork& work, const char* callerLowest) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, GENERATION_STACK_BYTES);
    StackJob job{&work, MemoryBudget::current(), nullptr};
    pthread_t thread;
    int failure = pthread_create(&thread, &attributes, runStackJob, &job);
    pthread_attr_destroy(&attributes);
    if (failure != 0) return work(callerLowest);
    pthread_join(thread, nullptr);
    if (job.error) std::rethrow_exception(job.error);
}

// A caller whose stack has room for the deepest generation (a main thread's usual 8 MiB has)
// runs `work` itself: starting a thread, with its stack and its allocator arena, costs more
// than compiling a short script. Generation that goes on after errors takes more stack for each
// level than that room allows for, so it always has a thread of its own, where it reaches the
// same nesting limit as compiling.
void runWithDeepStack(const StackWork& work, bool tolerant) {
    const char* lowest = lowestStackAddress();
    auto* here = static_cast<const char*>(__builtin_frame_address(0));
    bool roomHere = lowest != nullptr && here > lowest && static_cast<size_t>(here - lowest) >= DEEPEST_GENERATION_BYTES;
    if (roomHere && callerStackWanted() && !tolerant) return work(lowest);
    runOnLargeStack(work, lowest);
}

// Operators first, then functions, all from one counter: native index i is entry i of the
// handler table that compileTree appends afterwards in the same order.
void registerBuiltins(const Builtins& builtins, CodeGenerator& generator) {
    generator.operators.reserve(builtins.operators().size());
    generator.builtinFunctions.reserve(builtins.functions().size());
    for (const BuiltinOperator& op : builtins.operators())
        generator.registerOperator(op.name, op.unary, op.resultType, op.leftType, op.rightType);
    for (const BuiltinFunction& function : builtins.functions())
        generator.registerBuiltinFunction(function.name, function.returnType, function.argTypes);
}

void appendHandlers(const Builtins& builtins, Program& program) {
    for (const BuiltinOperator& op : builtins.operators()) program.natives.push_back(op.handler);
    for (const BuiltinFunction& function : builtins.functions()) program.natives.push_back(function.handler);
}

}  // namespace

void compileTree(const Builtins& builtins, SyntaxTree& tree, Program& program, CheckObserver* observer) {
    CodeGenerator generator(builtins, tree, program);
    generator.observer = observer;
    registerBuiltins(builtins, generator);
    runWithDeepStack([&](const char* lowestStack) {
        generator.limitStackUse(lowestStack);
        try {
            assemble(generator, tree, program);
        } catch (const std::bad_alloc&) {
            throw ParseErrorException(OUT_OF_MEMORY, generator.building);
        }
    }, observer != nullptr);
    appendHandlers(builtins, program);
}

}  // namespace Norv
