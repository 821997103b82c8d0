// What crossing between a host and a script costs, through the public API only: one
// host-to-script call of f(x) = x + 1, and one script-to-host call of g(real). A
// script-to-script call of the same f is measured the same way as the script-to-host call:
// inside a script loop, from which the cost of the same loop doing the addition itself is
// taken off (bench/lua_calls.c measures Lua 5.4 in the same way).
#include "norv/Norv.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr double LOOP_CALLS = 1'000'000;

constexpr const char* SCRIPT = R"(
function real f(real x) { return x + 1; }
function real toHost(real n) { real i, s; for (i = 0; i < n; i += 1) s = g(s); return s; }
function real toScript(real n) { real i, s; for (i = 0; i < n; i += 1) s = f(s); return s; }
function real inLoop(real n) { real i, s; for (i = 0; i < n; i += 1) s = s + 1; return s; }
)";

// One engine and one instance whose main code has run, for all the benchmarks.
struct Fixture {
    Norv::Engine engine;
    Norv::Script script;
    Norv::Instance instance;

    Fixture() : engine(withHostFunction()), script(compiled(engine)), instance(script) {
        if (!instance.run()) std::abort();
    }
    static Norv::Engine withHostFunction() {
        Norv::Engine engine;
        engine.addFunction("g", [](double x) { return x + 1; });
        return engine;
    }
    static Norv::Script compiled(const Norv::Engine& engine) {
        auto script = engine.compile(SCRIPT);
        if (!script) std::abort();
        return script.value();
    }
    Norv::Function<double(double)> function(const char* name) {
        auto found = instance.function<double(double)>(name);
        if (!found) std::abort();
        return found.value();
    }
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

void HostToScript(benchmark::State& state) {
    auto f = fixture().function("f");
    double x = 0;
    for (auto _ : state) x = f(x).value();
    benchmark::DoNotOptimize(x);
}
BENCHMARK(HostToScript);

// Each iteration runs one script loop of LOOP_CALLS rounds; the counter is the time per round.
void scriptLoop(benchmark::State& state, const char* name) {
    auto loop = fixture().function(name);
    for (auto _ : state) benchmark::DoNotOptimize(loop(LOOP_CALLS).value());
    state.counters["ns_per_round"] = benchmark::Counter(LOOP_CALLS, benchmark::Counter::kIsIterationInvariantRate |
                                                                             benchmark::Counter::kInvert);
}

void ScriptToHostLoop(benchmark::State& state) { scriptLoop(state, "toHost"); }
void ScriptToScriptLoop(benchmark::State& state) { scriptLoop(state, "toScript"); }
void AdditionLoop(benchmark::State& state) { scriptLoop(state, "inLoop"); }
BENCHMARK(ScriptToHostLoop);
BENCHMARK(ScriptToScriptLoop);
BENCHMARK(AdditionLoop);

}  // namespace
