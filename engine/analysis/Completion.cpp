/*
 * Answers two cursor requests from a finished analysis, without parsing again. Completion takes
 * the name characters before the cursor as a prefix and gathers matching script names, then
 * library names, then keywords and type words. Signature help walks the tokens backwards to the
 * call that is still open, counts commas on the way to find the argument, and collects the
 * overloads of that name. Script symbols are filtered by where they are visible, library names are
 * not.
 */
#include "engine/analysis/AnalysisState.h"
#include "engine/analysis/Signatures.h"

#include <algorithm>
#include <map>
#include <set>

// What may be typed at a position, and the signatures of the call around it.
namespace Norv {

namespace {

constexpr std::string_view STATEMENT_KEYWORDS[] = {"function", "if", "else", "while", "for", "continue", "break", "return"};
constexpr std::string_view TYPE_WORDS[] = {"real", "string", "void"};

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Both ends count, so a name is still offered with the cursor right at the end of its span. Only
// the script's own symbols have an entry in visibility, so the index must be below scriptSymbols.
bool visibleAt(const AnalysisState& state, uint32_t symbol, uint32_t pos) {
    SourceSpan span = state.visibility[symbol];
    return span.position <= pos && pos <= span.end();
}

// Inside a comment, a string literal or a number nothing is completed.
bool insideText(const AnalysisState& state, uint32_t pos) {
    size_t next = state.firstTokenFrom(pos);
    if (next == 0) return false;
    const ListedToken& token = state.tokens[next - 1];
    if (token.kind != TokenKind::String && token.kind != TokenKind::Number && !token.comment) return false;
    return pos < token.end() || (token.comment && state.textOf({token.pos, 2}) == "//");
}

CompletionKind completionKindOf(SymbolKind kind) {
    switch (kind) {
    case SymbolKind::Parameter: return CompletionKind::Parameter;
    case SymbolKind::Function: return CompletionKind::Function;
    case SymbolKind::Builtin: return CompletionKind::Builtin;
    case SymbolKind::HostFunction: return CompletionKind::HostFunction;
    case SymbolKind::Constant: return CompletionKind::Constant;
    case SymbolKind::Global:
    case SymbolKind::Local: break;
    }
    return CompletionKind::Variable;
}

// The script's names visible at `pos`: of several variables of one name the innermost, every
// overload of a function.
void addScriptNames(const AnalysisState& state, uint32_t pos, std::string_view prefix, std::vector<Completion>& out) {
    std::map<std::string_view, uint32_t> innermost;
    std::set<std::string> functions;
    for (uint32_t i = 0; i < state.scriptSymbols; ++i) {
        const Symbol& symbol = state.symbols[i];
        if (!symbol.name.starts_with(prefix) || !visibleAt(state, i, pos)) continue;
        if (symbol.kind == SymbolKind::Function) {
            std::string detail = symbol.signature();
            if (functions.insert(detail).second)
                out.push_back({symbol.name, CompletionKind::Function, std::move(detail), {}});
            continue;
        }
        auto [entry, added] = innermost.try_emplace(symbol.name, i);
        // Blocks that all hold pos are nested, so the shortest span is the innermost: an x visible
        // over 40 characters replaces one visible over 200. On equal lengths the earlier symbol
        // stays.
        if (!added && state.visibility[i].length < state.visibility[entry->second].length) entry->second = i;
    }
    for (const auto& [name, i] : innermost) {
        const Symbol& symbol = state.symbols[i];
        out.push_back({symbol.name, completionKindOf(symbol.kind), std::string(typeText(symbol.type)), {}});
    }
}

// One entry for each name, its first overload's signature for the detail: signature help
// shows the others once the call is typed.
void addLibraryNames(const AnalysisState& state, std::string_view prefix, std::vector<Completion>& out) {
    std::set<std::string_view> named;
    for (const LibraryFunction& function : state.library) {
        if (!function.name.starts_with(prefix) || !named.insert(function.name).second) continue;
        std::vector<ValueType> types;
        for (TypeCode type : function.parameters) types.push_back(static_cast<ValueType>(type));
        out.push_back({function.name, function.host ? CompletionKind::HostFunction : CompletionKind::Builtin,
                       functionLabel(static_cast<ValueType>(function.result), function.name, types, {}),
                       function.description});
    }
    for (const LibraryConstant& constant : state.constants)
        if (constant.name.starts_with(prefix))
            out.push_back({constant.name, CompletionKind::Constant, std::string(typeText(static_cast<ValueType>(constant.type))), {}});
}

void addWords(std::string_view prefix, std::vector<Completion>& out) {
    for (std::string_view word : STATEMENT_KEYWORDS)
        if (word.starts_with(prefix)) out.push_back({std::string(word), CompletionKind::Keyword, {}, {}});
    for (std::string_view word : TYPE_WORDS)
        if (word.starts_with(prefix)) out.push_back({std::string(word), CompletionKind::Type, {}, {}});
}

}  // namespace

std::vector<Completion> Analysis::completions(uint32_t position) const {
    const AnalysisState& state = *state_;
    position = std::min(position, state.index.characters());
    if (insideText(state, position)) return {};
    size_t end = state.index.byteOffset(position);
    // Stepping back by bytes is enough, because name characters are ASCII and no byte of a longer
    // UTF-8 character passes the test. In "x = pri" with the cursor at 7, start stops at 4 and the
    // prefix is "pri". With no name before the cursor the prefix is empty and matches every name.
    size_t start = end;
    while (start > 0 && isNameCharacter(state.source[start - 1])) --start;
    std::string_view prefix = std::string_view(state.source).substr(start, end - start);
    // A number that ends right at the cursor does not count as inside for insideText, so its
    // digits would otherwise be taken for a prefix.
    if (!prefix.empty() && prefix[0] >= '0' && prefix[0] <= '9') return {};
    std::vector<Completion> out;
    addScriptNames(state, position, prefix, out);
    addLibraryNames(state, prefix, out);
    addWords(prefix, out);
    return out;
}

namespace {

struct CallAround {
    std::string_view name;
    uint32_t argument = 0;
};

// Comments may stand before the parenthesis and before the name, so both walks step over them. The
// name is written before the last tests and is meaningful only when the result is true.
bool isCallName(const AnalysisState& state, size_t open, std::string_view& name) {
    size_t i = open;
    while (i > 0 && state.tokens[i - 1].comment) --i;
    if (i == 0) return false;
    const ListedToken& token = state.tokens[i - 1];
    if (token.kind != TokenKind::Identifier) return false;
    name = state.textOf({token.pos, token.length});
    if (isKeyword(name)) return false;
    // "function real f(": a definition's header, not a call.
    size_t j = i - 1;
    while (j > 0 && state.tokens[j - 1].comment) --j;
    if (j == 0) return true;
    const ListedToken& before = state.tokens[j - 1];
    // A type word or a closing bracket, as at the end of an array type, right before the name
    // marks a definition; after an operator, a comma or a parenthesis the name is a call.
    return !(before.kind == TokenKind::Identifier && baseTypeOf(state.textOf({before.pos, before.length})) != NOT_A_TYPE) &&
           before.kind != TokenKind::CloseBracket;
}

// The innermost call whose parentheses are open at `pos`, and which of its arguments `pos` is in.
std::optional<CallAround> callAround(const AnalysisState& state, uint32_t pos) {
    // The walk begins at the last token that starts before pos, so with the cursor just before a
    // closing parenthesis the call is still open, and just after it the call is closed.
    size_t i = state.firstTokenFrom(pos);
    int depth = 0;
    uint32_t commas = 0;
    while (i-- > 0) {
        const ListedToken& token = state.tokens[i];
        if (token.comment) continue;
        switch (token.kind) {
        case TokenKind::CloseParenthesis:
        case TokenKind::CloseBracket: ++depth; break;
        case TokenKind::Comma:
            // Commas at a depth above zero belong to something already closed. For "f(a, g(b), "
            // the walk counts one comma, passes over g(b), counts the second and returns f with
            // argument 2.
            if (depth == 0) ++commas;
            break;
        case TokenKind::OpenBracket:
        case TokenKind::OpenParenthesis:
            if (depth > 0) {
                --depth;
                break;
            }
            if (std::string_view name; token.kind == TokenKind::OpenParenthesis && isCallName(state, i, name))
                return CallAround{name, commas};
            // The commas counted so far were inside this bracket or grouping parenthesis, so
            // counting starts again outside it: in "f(a, [b, " the argument of f is 1.
            commas = 0;
            break;
        // A statement boundary ends the search at any depth, so unbalanced parentheses in
        // half-typed code cannot make it reach a call in an earlier statement.
        case TokenKind::Semicolon:
        case TokenKind::OpenBrace:
        case TokenKind::CloseBrace: return std::nullopt;
        default: break;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<SignatureHelp> Analysis::signatureHelp(uint32_t position) const {
    const AnalysisState& state = *state_;
    if (insideText(state, position)) return std::nullopt;
    std::optional<CallAround> call = callAround(state, position);
    if (!call) return std::nullopt;
    SignatureHelp help;
    for (uint32_t i = 0; i < state.scriptSymbols; ++i) {
        const Symbol& symbol = state.symbols[i];
        if (symbol.kind != SymbolKind::Function || symbol.name != call->name || !visibleAt(state, i, position)) continue;
        SignatureHelp::Overload overload;
        overload.label = functionLabel(symbol.type, symbol.name, symbol.parameterTypes, symbol.parameterNames,
                                       &overload.parameters);
        help.overloads.push_back(std::move(overload));
    }
    for (const LibraryFunction& function : state.library) {
        if (function.name != call->name) continue;
        std::vector<ValueType> types;
        for (TypeCode type : function.parameters) types.push_back(static_cast<ValueType>(type));
        SignatureHelp::Overload overload;
        overload.label = functionLabel(static_cast<ValueType>(function.result), function.name, types, {}, &overload.parameters);
        overload.description = function.description;
        help.overloads.push_back(std::move(overload));
    }
    if (help.overloads.empty()) return std::nullopt;
    help.activeParameter = call->argument;
    for (size_t i = 0; i < help.overloads.size(); ++i) {
        // The first overload long enough for the argument is preselected: with overloads of one
        // and three parameters and argument 1, that is the second. If none is long enough,
        // activeOverload stays as it was created and activeParameter may lie beyond the
        // parameters.
        if (help.overloads[i].parameters.size() > call->argument) {
            help.activeOverload = static_cast<uint32_t>(i);
            break;
        }
    }
    return help;
}

}  // namespace Norv
