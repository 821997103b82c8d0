#include "engine/analysis/Analyzer.h"

#include "engine/analysis/SemanticTokens.h"
#include "engine/analysis/SymbolCollector.h"
#include "engine/analysis/TokenListing.h"
#include "engine/api/CompiledScript.h"
#include "engine/codegen/TreeCompilation.h"
#include "engine/core/MemoryBudget.h"
#include "engine/frontend/Parser.h"

#include <algorithm>
#include <new>

namespace Norv {

namespace {

void copyLibrary(const EngineRegistry& registry, AnalysisState& state) {
    const std::vector<BuiltinFunction>& functions = registry.builtins.functions();
    state.library.reserve(functions.size());
    for (size_t i = 0; i < functions.size(); ++i) {
        const BuiltinFunction& function = functions[i];
        state.library.push_back({function.name, function.returnType, function.argTypes, function.description,
                                 i >= registry.firstHostFunction});
    }
    for (const BuiltinConstant& constant : registry.builtins.constants())
        state.constants.push_back({constant.name, constant.value.type, constant.description});
}

// What the analysis found, in the order the stages found it.
struct Findings {
    std::vector<ParseErrorException> lexical;
    std::vector<ParseErrorException> syntax;
    std::vector<ParseErrorException> checking;
    std::vector<ParseErrorException> fatal;  // memory or nesting: nothing after it was read
};

// Parses past errors, then checks the tree, which is complete however many errors it had, so
// that its declarations and uses are known; the checker's errors count only when parsing
// found none, as compile would never have checked the tree.
void parseAndCheck(const EngineRegistry& registry, AnalysisState& state, SymbolCollector& collector,
                   Findings& findings) {
    Tokenizer tokenizer;
    try {
        tokenizer.tokenize(state.source);
    } catch (const ParseErrorException&) {
        if (!tokenizer.failed()) throw;
    }
    SyntaxTree tree;
    tree.keepWhole = true;
    Parser(tokenizer, tree).parseAll(findings.syntax);
    Program program;
    try {
        compileTree(registry.builtins, tree, program, &collector);
    } catch (const ParseErrorException& error) {
        findings.fatal.push_back(error);
    }
    findings.checking = collector.errors();
}

// The first error is the one compile reports: a lexical error anywhere comes first, then the
// parser's first, then the checker's first in the order it checks (functions before the
// statements around them). The rest follow in source order.
std::vector<ParseErrorException> chosenErrors(Findings& findings) {
    std::vector<ParseErrorException> errors;
    if (!findings.lexical.empty()) {
        errors = std::move(findings.lexical);
    } else if (!findings.syntax.empty()) {
        errors = std::move(findings.syntax);
    } else {
        errors = std::move(findings.checking);
        errors.insert(errors.end(), findings.fatal.begin(), findings.fatal.end());
    }
    if (errors.size() > 1)
        std::stable_sort(errors.begin() + 1, errors.end(),
                         [](const ParseErrorException& a, const ParseErrorException& b) { return a.pos < b.pos; });
    return errors;
}

Diagnostic diagnosticOf(const AnalysisState& state, const ParseErrorException& error) {
    auto [line, column] = state.index.lineColumn(error.pos);
    return {error.message, {error.pos, error.length}, line, column};
}

}  // namespace

std::shared_ptr<const AnalysisState> analyzeSource(const EngineRegistry& registry, std::string_view source,
                                                   uint64_t memoryLimitBytes) {
    auto state = std::make_shared<AnalysisState>();
    copyLibrary(registry, *state);
    MemoryBudget budget(memoryLimitBytes);
    MemoryBudget::Scope scope(budget);
    Findings findings;
    SymbolCollector collector(*state);
    try {
        chargeMemory(source.size());
        state->source.assign(source);
        state->index.build(state->source);
        chargeMemory(state->source.size() / 8);  // the index's byte offsets and line starts
        findings.lexical = listTokens(*state);
        parseAndCheck(registry, *state, collector, findings);
    } catch (const std::bad_alloc&) {
        findings.fatal.push_back(ParseErrorException(OUT_OF_MEMORY, {}));
    } catch (const ParseErrorException& error) {
        findings.fatal.push_back(error);
    }
    std::vector<ParseErrorException> errors = chosenErrors(findings);
    for (const ParseErrorException& error : errors) state->diagnostics.push_back(diagnosticOf(*state, error));
    // What is left takes memory in proportion to what was charged; should the system have none,
    // the analysis keeps its diagnostics and goes without the rest.
    try {
        collector.finish();
        classifyTokens(*state);
    } catch (const std::bad_alloc&) {
        state->scriptSymbols = 0;
        state->visibility.clear();
        state->occurrences.clear();
        state->semanticTokens.clear();
    }
    return state;
}

}  // namespace Norv
