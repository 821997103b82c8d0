// String functions on long non-ASCII strings: each call must stay linear in the length, so
// doubling the size should double the time.
#include "engine/vm/VirtualMachine.h"
#include "library/Builtins.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Norv;

namespace {

const Builtins& builtins() {
    static const Builtins instance;
    return instance;
}

NativeHandler handler(std::string_view name, const std::vector<TypeCode>& argTypes) {
    for (const BuiltinFunction& f : builtins().functions())
        if (f.name == name && f.argTypes == argTypes) return f.handler;
    throw std::logic_error("no such built-in");
}

// About `bytes` bytes of text mixing one- and two-byte characters, so the character walks
// cannot take the ASCII shortcut.
String mixedText(size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += "abc\xC3\xA9xyz\xC3\xB6 ";
    return String(text);
}

// The subject ends with the only match, so the search covers the whole string.
// Times string_find of `needle` in `subject`, counting the subject's size per call.
void timeFind(benchmark::State& state, const String& subject, const String& needle) {
    NativeHandler find = handler("string_find", {Type::String, Type::String});
    Program program;
    VirtualMachine vm(program);
    for (auto _ : state) {
        vm.stringStack.push(subject);
        vm.stringStack.push(needle);
        find(vm);
        benchmark::DoNotOptimize(vm.realStack.pop());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_StringFind(benchmark::State& state) {
    String subject(mixedText(static_cast<size_t>(state.range(0))).str() + "needle");
    String needle("needle");
    timeFind(state, subject, needle);
}

// A needle that almost matches everywhere: naive searching would be quadratic.
void BM_StringFindRepetitive(benchmark::State& state) {
    auto size = static_cast<size_t>(state.range(0));
    String subject(std::string(size, 'a'));
    String needle(std::string(size / 4, 'a') + "b");
    timeFind(state, subject, needle);
}

// Every one of many short matches is replaced.
void BM_StringReplace(benchmark::State& state) {
    String subject = mixedText(static_cast<size_t>(state.range(0)));
    String from("\xC3\xA9");
    String to("E");
    NativeHandler replace = handler("string_replace", {Type::String, Type::String, Type::String});
    Program program;
    VirtualMachine vm(program);
    for (auto _ : state) {
        vm.stringStack.push(subject);
        vm.stringStack.push(from);
        vm.stringStack.push(to);
        replace(vm);
        benchmark::DoNotOptimize(vm.stringStack.pop());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The tail of the string from its middle: the start position is found by one forward walk.
void BM_StringPart(benchmark::State& state) {
    String subject = mixedText(static_cast<size_t>(state.range(0)));
    double middle = subject.length() / 2;
    NativeHandler part = handler("string_part", {Type::String, Type::Real, Type::Real});
    Program program;
    VirtualMachine vm(program);
    for (auto _ : state) {
        vm.stringStack.push(subject);
        vm.realStack.push(middle);
        vm.realStack.push(1000);
        part(vm);
        benchmark::DoNotOptimize(vm.stringStack.pop());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

constexpr int64_t MB = 1 << 20;

}  // namespace

BENCHMARK(BM_StringFind)->Arg(MB)->Arg(2 * MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StringFindRepetitive)->Arg(MB)->Arg(2 * MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StringReplace)->Arg(MB)->Arg(2 * MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StringPart)->Arg(MB)->Arg(2 * MB)->Unit(benchmark::kMicrosecond);
