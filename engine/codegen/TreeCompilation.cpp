#include "engine/codegen/TreeCompilation.h"

#include "engine/codegen/CodeGenerator.h"
#include "engine/codegen/ProgramAssembly.h"
#include "library/Builtins.h"

#include <pthread.h>

#include <exception>
#include <functional>
#include <system_error>

namespace Norv {

namespace {

// Generation recurses once per nesting level of the script. The thread that runs it gets a
// stack that holds CodeGenerator::MAX_NESTING levels with a wide margin in every build, whatever stack
// the caller has. It is only reserved address space: pages are touched as the depth needs them.
constexpr size_t GENERATION_STACK_BYTES = size_t{256} << 20;

struct StackJob {
    const std::function<void()>* work;
    std::exception_ptr error;
};

void* runStackJob(void* argument) {
    auto* job = static_cast<StackJob*>(argument);
    try {
        (*job->work)();
    } catch (...) {
        job->error = std::current_exception();
    }
    return nullptr;
}

// Runs `work` on a helper thread with a large stack and waits for it, so the caller sees a
// synchronous call; an exception from `work` is rethrown on the caller's thread.
void runWithLargeStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, GENERATION_STACK_BYTES);
    StackJob job{&work, nullptr};
    pthread_t thread;
    int failure = pthread_create(&thread, &attributes, runStackJob, &job);
    pthread_attr_destroy(&attributes);
    if (failure != 0) throw std::system_error(failure, std::generic_category(), "cannot start the compiler thread");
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
    runWithLargeStack([&] { assemble(generator, tree, program); });
    appendHandlers(builtins, program);
}

}  // namespace Norv
