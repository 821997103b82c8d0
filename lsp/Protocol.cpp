/*
 * Translates between the analysis's types and the protocol's JSON and numbers. Positions and
 * ranges go both ways, while symbol, completion and token kinds are only mapped outward. Semantic
 * tokens are sent as indexes and bits, so the legend and the token mapping share the tables below,
 * whose order is part of their meaning.
 */
#include "lsp/Protocol.h"

#include <array>
#include <string_view>

namespace Norv::Lsp {

namespace {

// The protocol's own numbers (SymbolKind and CompletionItemKind).
enum LspSymbolKind { LSP_FUNCTION = 12, LSP_VARIABLE = 13, LSP_CONSTANT = 14 };
enum LspCompletionKind {
    LSP_COMPLETION_FUNCTION = 3,
    LSP_COMPLETION_VARIABLE = 6,
    LSP_COMPLETION_KEYWORD = 14,
    LSP_COMPLETION_CONSTANT = 21,
    LSP_COMPLETION_STRUCT = 22,
};

// Bit flags: bit i stands for entry i of TOKEN_MODIFIERS, so 1 is "declaration" and 2 is
// "defaultLibrary". Both lists must change together.
enum Modifier : uint32_t { NONE = 0, DECLARATION = 1, DEFAULT_LIBRARY = 2 };
// Clients receive a type as its index here, so reordering the names means changing
// TOKEN_LEGEND_ROWS too.
constexpr std::array<std::string_view, 9> TOKEN_TYPES = {"keyword", "type",   "function", "variable", "parameter",
                                                         "number",  "string", "comment",  "operator"};
constexpr std::array<std::string_view, 2> TOKEN_MODIFIERS = {"declaration", "defaultLibrary"};

// Indexed by TokenClass: its type in TOKEN_TYPES and its own modifier. A built-in is a function
// of the standard library, as editors' themes know it.
struct TokenLegendRow {
    // An index into TOKEN_TYPES, not a bit.
    uint32_t type;
    uint32_t modifier;
};
// The rows must follow the order of TokenClass, as the class's value picks the row.
constexpr std::array<TokenLegendRow, 10> TOKEN_LEGEND_ROWS = {{
    {0, NONE},             // Keyword
    {1, NONE},             // Type
    {2, NONE},             // Function
    {2, DEFAULT_LIBRARY},  // Builtin
    {3, NONE},             // Variable
    {4, NONE},             // Parameter
    {5, NONE},             // Number
    {6, NONE},             // String
    {7, NONE},             // Comment
    {8, NONE},             // Operator
}};

}  // namespace

// A missing key or a value that is not a number throws the JSON library's exception.
Position positionFrom(const Json& json) {
    return {json.at("line").get<uint32_t>(), json.at("character").get<uint32_t>()};
}

Range rangeFrom(const Json& json) {
    return {positionFrom(json.at("start")), positionFrom(json.at("end"))};
}

Json toJson(Position position) {
    return {{"line", position.line}, {"character", position.character}};
}

Json toJson(Range range) {
    return {{"start", toJson(range.start)}, {"end", toJson(range.end)}};
}

// The index turns the span's position and length in the text into lines and columns.
Json rangeOf(const TextIndex& index, SourceSpan span) {
    return toJson(index.range(span.position, span.length));
}

Json location(const std::string& uri, const TextIndex& index, SourceSpan span) {
    return {{"uri", uri}, {"range", rangeOf(index, span)}};
}

// Anything neither callable nor constant is shown as a variable, including a kind added later.
int symbolKind(SymbolKind kind) {
    switch (kind) {
    case SymbolKind::Function:
    case SymbolKind::Builtin:
    case SymbolKind::HostFunction: return LSP_FUNCTION;
    case SymbolKind::Constant: return LSP_CONSTANT;
    default: return LSP_VARIABLE;
    }
}

// Unlike symbols, completions also offer keywords and types; a type appears as the protocol's
// struct.
int completionKind(CompletionKind kind) {
    switch (kind) {
    case CompletionKind::Function:
    case CompletionKind::Builtin:
    case CompletionKind::HostFunction: return LSP_COMPLETION_FUNCTION;
    case CompletionKind::Constant: return LSP_COMPLETION_CONSTANT;
    case CompletionKind::Keyword: return LSP_COMPLETION_KEYWORD;
    case CompletionKind::Type: return LSP_COMPLETION_STRUCT;
    default: return LSP_COMPLETION_VARIABLE;
    }
}

Json semanticTokensLegend() {
    return {{"tokenTypes", TOKEN_TYPES}, {"tokenModifiers", TOKEN_MODIFIERS}};
}

// The declaration bit is added to the class's own modifier. A function's declaration gives {2, 1},
// a use of a built-in {2, 2}. A class without a row makes `at` throw rather than read past the
// table.
std::pair<uint32_t, uint32_t> semanticTokenType(const SemanticToken& token) {
    const TokenLegendRow& row = TOKEN_LEGEND_ROWS.at(static_cast<size_t>(token.tokenClass));
    return {row.type, row.modifier | (token.declaration ? DECLARATION : NONE)};
}

}  // namespace Norv::Lsp
