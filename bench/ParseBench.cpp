#include "engine/frontend/Parser.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace Norv;

namespace {

// A script of about `targetBytes` made of many small functions with loops, branches,
// arithmetic, string literals with escapes, array literals and calls.
std::string generateScript(size_t targetBytes) {
    std::string script;
    for (int i = 0; script.size() < targetBytes; ++i) {
        std::string n = std::to_string(i);
        script += "// function number " + n + "\n"
                  "function real compute" + n + "(real a, real[] values, string label) {\n"
                  "    real total, index;\n"
                  "    string message;\n"
                  "    total = 0;\n"
                  "    for (index = 0; index < size(values); index += 1) {\n"
                  "        if (values[index] > a * 2.5 + " + n + ") total += values[index] / (a - 1);\n"
                  "        else { total -= 0.125; continue; }\n"
                  "        while (total > 1000) { total = total / 3; if (total < 10 && !a) break; }\n"
                  "    }\n"
                  "    message = \"Result for \" + label + \": \\\"done\\\"\\n\";\n"
                  "    print(message + to_string(total));\n"
                  "    return -total * (a + " + n + ") % 7;\n"
                  "}\n"
                  "real[] data" + n + ";\n"
                  "data" + n + " = [1, 2.5, 3e2, " + n + "];\n"
                  "compute" + n + "(1.5, data" + n + ", \"block " + n + "\");\n\n";
    }
    return script;
}

void tokenizeOnly(benchmark::State& state) {
    const std::string script = generateScript(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        Tokenizer tokens;
        tokens.tokenize(script);
        while (tokens.hasMore()) benchmark::DoNotOptimize(tokens.next());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.size()));
}

void tokenizeAndParse(benchmark::State& state) {
    const std::string script = generateScript(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        Tokenizer tokens;
        tokens.tokenize(script);
        SyntaxTree tree;
        Parser(tokens, tree).parse();
        benchmark::DoNotOptimize(tree.root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.size()));
}

}  // namespace

// The large script's tree exceeds what the allocator keeps between runs, so
// every iteration pays for fresh pages; the small one shows the steady state of repeated
// compilations.
BENCHMARK(tokenizeOnly)->Arg(256 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(tokenizeAndParse)->Arg(256 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
