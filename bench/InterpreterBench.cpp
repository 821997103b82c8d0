/*
 * Measures the interpreter's time per instruction on a hand-assembled counting loop. countingLoop
 * emits the bytecode directly, with plus and lessThan as its natives, so no parsing takes part.
 * countingLoopBench builds that program once, then runs it in a new VirtualMachine on each
 * benchmark iteration.
 */
#include "engine/vm/CodeBuffer.h"
#include "engine/vm/VirtualMachine.h"

#include <benchmark/benchmark.h>

using namespace Norv;

namespace {

void plus(VirtualMachine& vm) {
    double right = vm.realStack.pop();
    double left = vm.realStack.pop();
    vm.realStack.push(left + right);
}

void lessThan(VirtualMachine& vm) {
    // The right operand was pushed last, so it comes off first; with the pops swapped, i < n would
    // be tested as n < i.
    double right = vm.realStack.pop();
    double left = vm.realStack.pop();
    vm.realStack.push(left < right ? 1.0 : 0.0);
}

// Must match what countingLoop emits from the loop start through the backward jump, or the
// reported time is scaled wrongly.
constexpr int64_t INSTRUCTIONS_PER_ITERATION = 10;

// for (i = 0; i < n; i = i + 1) {}: ten instructions per iteration, two of them native calls.
Program countingLoop(double n) {
    using namespace CodeBuffer;
    Program program;
    program.internString("", 0);
    // The order matters: CallNativeReal below selects a handler by its index here, 0 for plus and
    // 1 for lessThan.
    program.natives = {NativeHandler::of<plus>(), NativeHandler::of<lessThan>()};
    program.addFunctionInfo("", {}, {1, 0, 0, 0, 0, 0}, 0);
    auto& code = program.code;
    SourcePosition at{};
    appendVariable(code, OpCode::ClearReal, 0, 0, at);
    int32_t loop = appendVariable(code, OpCode::LoadReal, 0, 0, at);
    appendReal(code, n, at);
    appendInt(code, OpCode::CallNativeReal, 1, at);
    // Target 0 is a placeholder, patched below once the position after the loop is known.
    int32_t exit = appendInt(code, OpCode::JumpIfFalse, 0, at);
    appendVariable(code, OpCode::LoadReal, 0, 0, at);
    appendReal(code, 1, at);
    appendInt(code, OpCode::CallNativeReal, 0, at);
    appendVariable(code, OpCode::StoreReal, 0, 0, at);
    append(code, OpCode::PopReal, at);
    patchJump(code, appendInt(code, OpCode::Jump, 0, at), loop);
    patchJump(code, exit, static_cast<int32_t>(code.size()));
    append(code, OpCode::ReturnVoid, at);
    return program;
}

void countingLoopBench(benchmark::State& state) {
    const double iterations = 1'000'000;
    Program program = countingLoop(iterations);
    for (auto _ : state) {
        VirtualMachine vm(program);
        ErrorReport report;
        if (!vm.execute(60, report)) state.SkipWithError(report.text.c_str());
        benchmark::DoNotOptimize(vm.realStack.at(0));
    }
    // Seconds per instruction of processor time, shown with an SI prefix (4.2n = 4.2 ns).
    auto instructions = static_cast<double>(INSTRUCTIONS_PER_ITERATION) * iterations;
    state.counters["ns_per_instruction"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * instructions,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::OneK::kIs1000);
}

BENCHMARK(countingLoopBench)->Unit(benchmark::kMillisecond);

}  // namespace
