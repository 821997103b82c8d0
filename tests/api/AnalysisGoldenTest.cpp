// The first diagnostic of an analysis is exactly compile's error, on every script of the golden
// suite and on broken versions of the scripts that compile.
#include "norv/Norv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Norv;

std::vector<std::filesystem::path> goldenScripts() {
    std::vector<std::filesystem::path> scripts;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(NORV_GOLDEN_SCRIPTS))
        if (entry.path().extension() == ".norv") scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Engine hostEngine() {
    Engine engine;
    engine.addFunction("print", [](std::string_view) {});
    return engine;
}

// Compile's verdict and the analysis's first diagnostic, side by side.
void expectSameFirstError(const Engine& engine, const std::string& source, const std::string& what) {
    Result<Script> compiled = engine.compile(source);
    Analysis analysis = engine.analyze(source);
    const std::vector<Diagnostic>& diagnostics = analysis.diagnostics();
    if (compiled) {
        EXPECT_TRUE(diagnostics.empty()) << what << ": " << diagnostics.front().message;
        return;
    }
    const Error& error = compiled.error();
    ASSERT_FALSE(diagnostics.empty()) << what << ": compile says " << error.message;
    const Diagnostic& first = diagnostics.front();
    EXPECT_EQ(first.message, error.message) << what;
    EXPECT_EQ(first.span.position, error.position) << what;
    EXPECT_EQ(first.span.length, error.length) << what;
    EXPECT_EQ(first.line, error.line) << what;
    EXPECT_EQ(first.column, error.column) << what;
}

TEST(AnalysisGoldenTest, FirstDiagnosticIsCompilesErrorOnEveryScript) {
    Engine engine = hostEngine();
    size_t errorScripts = 0;
    for (const auto& path : goldenScripts()) {
        std::string source = contents(path);
        errorScripts += !engine.compile(source).ok();
        expectSameFirstError(engine, source, path.string());
    }
    EXPECT_GT(errorScripts, 50u);
}

// Under the sanitizers every compile and analysis takes many times longer: fewer places keep
// the test within a minute there.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t BROKEN_PLACES = 2;
#else
constexpr size_t BROKEN_PLACES = 12;
#endif

// Broken copies of a script: a token deleted or doubled, the text cut before it, or a
// character of it replaced by one that starts no token, at tokens spread over the script.
std::vector<std::string> mutations(const std::string& source, const Analysis& analysis) {
    std::vector<std::pair<size_t, size_t>> tokens;  // byte stretches
    std::vector<size_t> starts;
    for (size_t b = 0, pos = 0; b <= source.size(); b = nextCharacter(source, b), ++pos) {
        starts.push_back(b);
        if (b == source.size()) break;
    }
    for (const SemanticToken& token : analysis.semanticTokens()) {
        if (token.tokenClass == TokenClass::Comment) continue;
        tokens.emplace_back(starts[token.span.position], starts[token.span.end()]);
    }
    std::vector<std::string> out;
    size_t step = std::max<size_t>(1, tokens.size() / BROKEN_PLACES);
    for (size_t i = 0; i < tokens.size(); i += step) {
        auto [from, to] = tokens[i];
        out.push_back(source.substr(0, from) + source.substr(to));
        out.push_back(source.substr(0, to) + " " + source.substr(from));
        out.push_back(source.substr(0, from));
        out.push_back(source.substr(0, from) + "#" + source.substr(from + 1));
    }
    return out;
}

TEST(AnalysisGoldenTest, FirstDiagnosticIsCompilesErrorOnBrokenScripts) {
    Engine engine = hostEngine();
    size_t broken = 0;
    for (const auto& path : goldenScripts()) {
        std::string source = contents(path);
        if (source.size() > 20000 || !engine.compile(source)) continue;
        for (const std::string& mutated : mutations(source, engine.analyze(source))) {
            expectSameFirstError(engine, mutated, path.string() + " broken as:\n" + mutated);
            ++broken;
        }
    }
    EXPECT_GT(broken, 100 * BROKEN_PLACES);
}

}  // namespace
