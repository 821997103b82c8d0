// Feeds arbitrary bytes to the analysis and asks it everything an editor asks, at positions
// taken from the input. A finding is a crash, a sanitizer report, a hang, a runaway allocation,
// or a first diagnostic other than compile's error (both within the same memory budget, which
// the analysis may exhaust sooner: a report of memory running out is not compared).
#include "norv/Norv.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

using namespace Norv;

constexpr uint64_t MEMORY_LIMIT = uint64_t{64} << 20;
constexpr std::string_view OUT_OF_MEMORY = "Internal exception (std::bad_alloc).";

const Engine& engine() {
    static const Engine instance = [] {
        Engine e;
        e.addFunction("print", [](std::string_view) {}, "Writes a line.");
        return e;
    }();
    return instance;
}

[[noreturn]] void reportMismatch(const char* what, std::string_view compiled, std::string_view analysed) {
    std::fprintf(stderr, "first diagnostic differs from compile's error (%s): compile %.*s, analysis %.*s\n", what,
                 static_cast<int>(compiled.size()), compiled.data(), static_cast<int>(analysed.size()), analysed.data());
    std::abort();
}

void compareWithCompile(std::string_view source, const Analysis& analysis) {
    Result<Script> compiled = engine().compile(source, MEMORY_LIMIT);
    const std::vector<Diagnostic>& diagnostics = analysis.diagnostics();
    if (compiled) {
        if (!diagnostics.empty()) reportMismatch("compiles", "ok", diagnostics.front().message);
        return;
    }
    const Error& error = compiled.error();
    if (error.message == OUT_OF_MEMORY) return;
    if (diagnostics.empty()) reportMismatch("none", error.message, "none");
    const Diagnostic& first = diagnostics.front();
    if (first.message == OUT_OF_MEMORY) return;
    if (first.message != error.message) reportMismatch("message", error.message, first.message);
    if (first.span.position != error.position || first.span.length != error.length || first.line != error.line ||
        first.column != error.column)
        reportMismatch("place", error.message, first.message);
}

// Every question at a few places: the input's first bytes choose them.
void askEverything(const Analysis& analysis, const uint8_t* data, size_t size) {
    auto characters = static_cast<uint32_t>(analysis.source().size());
    (void)analysis.outline();
    (void)analysis.foldingRanges();
    for (const Symbol& symbol : analysis.symbols()) (void)symbol.signature();
    for (size_t i = 0; i < 4 && i < size; ++i) {
        uint32_t position = characters == 0 ? 0 : (data[i] * 2654435761u) % (characters + 2);
        (void)analysis.symbolAt(position);
        (void)analysis.definition(position);
        (void)analysis.references(position, true);
        (void)analysis.hover(position);
        (void)analysis.completions(position);
        (void)analysis.signatureHelp(position);
        (void)analysis.lineColumn(position);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    Analysis analysis = engine().analyze(source, MEMORY_LIMIT);
    compareWithCompile(source, analysis);
    askEverything(analysis, data, size);
    return 0;
}
