/*
 * Turns the symbols collected by the checker into a class for each listed token. Name spans and
 * references are first flattened into state.occurrences and sorted by position; the tokens are
 * then taken in order, and names are looked up in that list by binary search, so the sort has to
 * come first. Each occurrence holds an index into state.symbols, which must therefore be in its
 * final order beforehand. The result runs parallel to state.tokens, comments included.
 */
#include "engine/analysis/SemanticTokens.h"

#include "engine/core/TypeCode.h"

#include <algorithm>

namespace Norv {

namespace {

void listOccurrences(AnalysisState& state) {
    std::vector<Occurrence>& occurrences = state.occurrences;
    for (size_t i = 0; i < state.symbols.size(); ++i) {
        const Symbol& symbol = state.symbols[i];
        auto index = static_cast<uint32_t>(i);
        // Symbols from scriptSymbols on come from the library and are declared nowhere in the
        // script, so they add only references. A script symbol whose name matched no token has an
        // empty span and gets no declaration entry either.
        if (i < state.scriptSymbols && symbol.nameSpan.length > 0) occurrences.push_back({symbol.nameSpan, index, true});
        for (const SourceSpan& reference : symbol.references) occurrences.push_back({reference, index, false});
    }
    std::sort(occurrences.begin(), occurrences.end(),
              [](const Occurrence& a, const Occurrence& b) { return a.span.position < b.span.position; });
}

TokenClass classOfSymbol(SymbolKind kind) {
    switch (kind) {
    case SymbolKind::Function: return TokenClass::Function;
    case SymbolKind::Builtin:
    case SymbolKind::HostFunction:
    case SymbolKind::Constant: return TokenClass::Builtin;
    case SymbolKind::Parameter: return TokenClass::Parameter;
    case SymbolKind::Global:
    case SymbolKind::Local: break;
    }
    return TokenClass::Variable;
}

bool callFollows(const AnalysisState& state, size_t token) {
    for (size_t i = token + 1; i < state.tokens.size(); ++i)
        if (!state.tokens[i].comment) return state.tokens[i].kind == TokenKind::OpenParenthesis;
    return false;
}

// A name the checker did not resolve: a call, a library name, or a variable.
TokenClass classOfUnresolved(const AnalysisState& state, size_t token, std::string_view name) {
    if (callFollows(state, token)) {
        // "iif" is tested by itself, so it counts as a library name even when state.library has no
        // entry for it.
        bool library = name == "iif" || std::any_of(state.library.begin(), state.library.end(),
                                                     [&](const LibraryFunction& f) { return f.name == name; });
        return library ? TokenClass::Builtin : TokenClass::Function;
    }
    bool constant = std::any_of(state.constants.begin(), state.constants.end(),
                                [&](const LibraryConstant& c) { return c.name == name; });
    return constant ? TokenClass::Builtin : TokenClass::Variable;
}

const Occurrence* occurrenceAt(const AnalysisState& state, uint32_t pos) {
    // The search answers the first occurrence at or after `pos`, so equality must still be
    // checked: with occurrences at 4 and 10, position 7 lands on 10 and gives null.
    auto found = std::lower_bound(state.occurrences.begin(), state.occurrences.end(), pos,
                                  [](const Occurrence& o, uint32_t p) { return o.span.position < p; });
    return found != state.occurrences.end() && found->span.position == pos ? &*found : nullptr;
}

SemanticToken classify(const AnalysisState& state, size_t index) {
    const ListedToken& token = state.tokens[index];
    SemanticToken result{{token.pos, token.length}, TokenClass::Operator, false};
    if (token.comment) {
        result.tokenClass = TokenClass::Comment;
    } else if (token.kind == TokenKind::Number) {
        result.tokenClass = TokenClass::Number;
    } else if (token.kind == TokenKind::String) {
        result.tokenClass = TokenClass::String;
    } else if (token.kind == TokenKind::Identifier) {
        std::string_view text = state.textOf(result.span);
        // The text decides before the symbols do, and type words before keywords. Tokens that
        // match no branch, such as brackets, keep the Operator class set above.
        if (baseTypeOf(text) != NOT_A_TYPE) {
            result.tokenClass = TokenClass::Type;
        } else if (isKeyword(text)) {
            result.tokenClass = TokenClass::Keyword;
        } else if (const Occurrence* occurrence = occurrenceAt(state, token.pos)) {
            result.tokenClass = classOfSymbol(state.symbols[occurrence->symbol].kind);
            result.declaration = occurrence->declaration;
        } else {
            result.tokenClass = classOfUnresolved(state, index, text);
        }
    }
    return result;
}

}  // namespace

void classifyTokens(AnalysisState& state) {
    listOccurrences(state);
    state.semanticTokens.reserve(state.tokens.size());
    for (size_t i = 0; i < state.tokens.size(); ++i) state.semanticTokens.push_back(classify(state, i));
}

}  // namespace Norv
