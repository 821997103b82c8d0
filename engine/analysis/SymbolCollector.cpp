/*
 * Builds the symbol table from the checker's callbacks. Declarations go straight into
 * state_.symbols, library names are gathered in library_ when first used, and each use is attached
 * to its symbol as a reference span. The checker's scope and function indices are translated to
 * symbol indices through vectors in which -1 means no symbol. The token listing with its paired
 * brackets must exist before the first callback, since names, extents and blocks are found in it.
 * finish() comes once, after the last callback, and appends the library's symbols behind the
 * script's.
 */
#include "engine/analysis/SymbolCollector.h"

#include "engine/codegen/CodeGenerator.h"
#include "engine/frontend/SyntaxTree.h"

#include <algorithm>

namespace Norv {

namespace {

// How far back from a declared name its type word is looked for ("real a, b, c"): a longer
// list is rare, and the walk must not make a list of many names quadratic.
constexpr int DECLARATION_LOOKBACK = 64;

bool isUnknownName(const ParseErrorException& error) {
    return error.message == UNKNOWN_VARIABLE || error.message == UNKNOWN_FUNCTION;
}

}  // namespace

// Both lists grow together, so parameterOf_ has an entry for each script symbol; finish() indexes
// it by symbol and relies on that. The -1 stands for "not a parameter" until variableDeclared
// overwrites it.
uint32_t SymbolCollector::addSymbol(Symbol symbol) {
    state_.symbols.push_back(std::move(symbol));
    parameterOf_.push_back(-1);
    return static_cast<uint32_t>(state_.symbols.size() - 1);
}

// A compound assignment resolves its target twice at the same place.
void SymbolCollector::addReference(Symbol& symbol, SourcePosition at) {
    SourceSpan span{at.pos, at.length};
    // Only the last reference is compared, which is enough for an immediate repeat. Repeats that
    // arrive later are removed by finish().
    if (!symbol.references.empty() && symbol.references.back().position == span.position) return;
    symbol.references.push_back(span);
}

int32_t SymbolCollector::functionSymbol(int32_t function) const {
    // Function 0 is the main function and has no symbol, so whatever is declared directly in it
    // gets scope -1.
    if (function <= 0 || static_cast<size_t>(function) >= functionSymbols_.size()) return -1;
    return functionSymbols_[function];
}

void SymbolCollector::variableDeclared(int32_t scopeIndex, TypeCode type, SourcePosition name, bool parameter,
                                       int32_t function) {
    Symbol symbol;
    symbol.nameSpan = {name.pos, name.length};
    symbol.name = std::string(state_.textOf(symbol.nameSpan));
    symbol.kind = parameter ? SymbolKind::Parameter : function == 0 ? SymbolKind::Global : SymbolKind::Local;
    symbol.type = static_cast<ValueType>(type);
    symbol.scope = functionSymbol(function);
    uint32_t index = addSymbol(std::move(symbol));
    // The function has to be reported before its parameters: otherwise this stays -1, and finish()
    // limits the parameter to the braces around it, as it does for other variables.
    if (parameter) parameterOf_[index] = functionSymbol(function);
    // Gaps are filled with -1: index 5 on an empty list makes six entries, of which only the last
    // gets a symbol. An index declared again is overwritten, so later uses go to the newer
    // declaration.
    if (scopeSymbols_.size() <= static_cast<size_t>(scopeIndex)) scopeSymbols_.resize(scopeIndex + 1, -1);
    scopeSymbols_[scopeIndex] = static_cast<int32_t>(index);
}

void SymbolCollector::functionDeclared(int32_t index, const AbstractSyntaxTree_Node_LocalFunction& node,
                                       int32_t enclosing) {
    Symbol symbol;
    std::string_view name = node.name;
    symbol.name = std::string(name);
    symbol.kind = SymbolKind::Function;
    symbol.type = static_cast<ValueType>(node.returnType);
    symbol.nameSpan = nameSpanAtByte(name.data());
    symbol.extent = {node.pos, 0};  // from "function"; finish() finds its end
    for (const VariableDeclaration& argument : node.arguments) {
        symbol.parameterTypes.push_back(static_cast<ValueType>(argument.type));
        symbol.parameterNames.emplace_back(state_.textOf({argument.pos, argument.length}));
    }
    symbol.scope = functionSymbol(enclosing);
    uint32_t symbolIndex = addSymbol(std::move(symbol));
    if (functionSymbols_.size() <= static_cast<size_t>(index)) functionSymbols_.resize(index + 1, -1);
    functionSymbols_[index] = static_cast<int32_t>(symbolIndex);
}

// A function's name views the source; its token gives the character position.
SourceSpan SymbolCollector::nameSpanAtByte(const char* name) const {
    // The subtraction has a meaning only while `name` points into the buffer of state_.source; a
    // copy of the name would give a useless offset. The answer is an empty span when no token
    // starts at exactly that byte.
    auto byte = static_cast<uint32_t>(name - state_.source.data());
    auto found = std::lower_bound(state_.tokens.begin(), state_.tokens.end(), byte,
                                  [](const ListedToken& token, uint32_t b) { return token.byte < b; });
    if (found == state_.tokens.end() || found->byte != byte) return {};
    return {found->pos, found->length};
}

void SymbolCollector::variableUsed(int32_t scopeIndex, SourcePosition at) {
    // An index without a recorded declaration is ignored, so the use leaves no reference.
    if (scopeIndex < 0 || static_cast<size_t>(scopeIndex) >= scopeSymbols_.size()) return;
    if (int32_t symbol = scopeSymbols_[scopeIndex]; symbol >= 0) addReference(state_.symbols[symbol], at);
}

void SymbolCollector::functionUsed(int32_t index, SourcePosition at) {
    if (index < 0 || static_cast<size_t>(index) >= functionSymbols_.size()) return;
    if (int32_t symbol = functionSymbols_[index]; symbol >= 0) addReference(state_.symbols[symbol], at);
}

void SymbolCollector::builtinUsed(int32_t index, SourcePosition at) {
    if (index < 0 || static_cast<size_t>(index) >= state_.library.size()) return;
    // The entry is given the index that library_ is about to hand out, so the push below must
    // follow before anything else is added. Later uses find the entry and only add a reference.
    auto [entry, added] = builtinSymbols_.try_emplace(index, static_cast<uint32_t>(library_.size()));
    if (added) {
        const LibraryFunction& function = state_.library[index];
        Symbol symbol;
        symbol.name = function.name;
        symbol.kind = function.host ? SymbolKind::HostFunction : SymbolKind::Builtin;
        symbol.type = static_cast<ValueType>(function.result);
        for (TypeCode type : function.parameters) symbol.parameterTypes.push_back(static_cast<ValueType>(type));
        symbol.description = function.description;
        library_.push_back(std::move(symbol));
    }
    addReference(library_[entry->second], at);
}

void SymbolCollector::constantUsed(std::string_view name, SourcePosition at) {
    // The map's std::less<> lets a string_view be looked up without making a string; one is made
    // only when the constant is first used.
    auto entry = constantSymbols_.find(name);
    if (entry == constantSymbols_.end()) {
        auto constant = std::find_if(state_.constants.begin(), state_.constants.end(),
                                     [&](const LibraryConstant& c) { return c.name == name; });
        if (constant == state_.constants.end()) return;
        Symbol symbol;
        symbol.name = std::string(name);
        symbol.kind = SymbolKind::Constant;
        symbol.type = static_cast<ValueType>(constant->type);
        entry = constantSymbols_.emplace(std::string(name), static_cast<uint32_t>(library_.size())).first;
        library_.push_back(std::move(symbol));
    }
    addReference(library_[entry->second], at);
}

void SymbolCollector::errorFound(const ParseErrorException& error, int32_t function) {
    if (isUnknownName(error)) {
        // The key joins message, name and function: an unknown x used twice in function 2 is kept
        // once, and another use in function 3 is kept as well. Errors of other kinds are all kept.
        std::string_view name = state_.textOf({error.pos, error.length});
        if (!unknownNames_.emplace(std::string_view(error.message), name, function).second) return;
    }
    errors_.push_back(error);
}

// The innermost braces around `pos`, or the whole text at the top level.
SourceSpan SymbolCollector::blockAround(uint32_t pos) const {
    SourceSpan whole{0, state_.index.characters()};
    int32_t token = state_.tokenAt(pos);
    if (token < 0) return whole;
    int32_t open = state_.tokens[token].enclosingBrace;
    if (open < 0) return whole;
    const ListedToken& brace = state_.tokens[open];
    // An opening brace without a partner reaches to the end of the text. The length of `whole` can
    // serve as an end position because it starts at 0.
    uint32_t end = brace.partner < 0 ? whole.length : state_.tokens[brace.partner].end();
    return {brace.pos, end - brace.pos};
}

// From "function" through the body's closing brace, or through the ";" of a body without
// braces.
SourceSpan SymbolCollector::functionExtent(const Symbol& function) const {
    const std::vector<ListedToken>& tokens = state_.tokens;
    uint32_t start = function.extent.position;
    uint32_t end = function.nameSpan.end();
    size_t i = state_.firstTokenFrom(function.nameSpan.end());
    while (i < tokens.size() && tokens[i].comment) ++i;
    // Going to the partner skips the whole parameter list in one step. Without a paired
    // parenthesis after the name, the extent ends with the name.
    if (i < tokens.size() && tokens[i].kind == TokenKind::OpenParenthesis && tokens[i].partner >= 0) {
        i = static_cast<size_t>(tokens[i].partner);
        end = tokens[i].end();
        for (++i; i < tokens.size(); ++i) {
            const ListedToken& token = tokens[i];
            if (token.comment) continue;
            if (token.kind == TokenKind::OpenBrace && token.partner >= 0) {
                end = tokens[token.partner].end();
                break;
            }
            // `end` follows the last token seen, so a body cut off by the end of the text still
            // reaches its last token that is not a comment. An unpaired brace stops the walk as a
            // semicolon does.
            end = token.end();
            if (token.kind == TokenKind::Semicolon || token.kind == TokenKind::OpenBrace ||
                token.kind == TokenKind::CloseBrace)
                break;
        }
    }
    // The positions are unsigned, so an end before the start would wrap to a huge length; it
    // becomes 0 instead.
    return {start, end > start ? end - start : 0};
}

// From the type word before the name ("real[] a, b": b's starts at real) through the name.
SourceSpan SymbolCollector::declarationExtent(const Symbol& variable) const {
    const std::vector<ListedToken>& tokens = state_.tokens;
    int32_t i = state_.tokenAt(variable.nameSpan.position);
    uint32_t start = variable.nameSpan.position;
    // From b in "real[] a, b" the walk passes the comma, a and both brackets and stops at real. In
    // "real a = 1, b" it meets the number 1 first, so b's extent is its name alone. Comments use
    // up steps too.
    for (int steps = 0; i > 0 && steps < DECLARATION_LOOKBACK; ++steps) {
        const ListedToken& token = tokens[--i];
        if (token.comment) continue;
        if (token.kind == TokenKind::Identifier) {
            if (baseTypeOf(state_.textOf({token.pos, token.length})) != NOT_A_TYPE) {
                start = token.pos;
                break;
            }
            continue;
        }
        if (token.kind != TokenKind::Comma && token.kind != TokenKind::OpenBracket &&
            token.kind != TokenKind::CloseBracket)
            break;
    }
    return {start, variable.nameSpan.end() - start};
}

void SymbolCollector::finish() {
    std::vector<Symbol>& symbols = state_.symbols;
    // Taken before the library's symbols are appended, so it marks the border between the two
    // groups.
    state_.scriptSymbols = static_cast<uint32_t>(symbols.size());
    state_.visibility.resize(symbols.size());
    // Functions get their extents in a pass of their own, because a parameter's visibility below
    // copies the finished extent of its function.
    for (Symbol& symbol : symbols)
        if (symbol.kind == SymbolKind::Function) symbol.extent = functionExtent(symbol);
    for (size_t i = 0; i < symbols.size(); ++i) {
        Symbol& symbol = symbols[i];
        if (symbol.kind != SymbolKind::Function) symbol.extent = declarationExtent(symbol);
        int32_t function = parameterOf_[i];
        // A parameter can be named throughout its function's extent, other symbols throughout the
        // braces that hold their declaration, including the part before it.
        state_.visibility[i] = function >= 0 ? symbols[function].extent : blockAround(symbol.nameSpan.position);
    }
    // This empties the entries that builtinSymbols_ and constantSymbols_ point to, so no use may
    // be reported afterwards.
    for (Symbol& symbol : library_) symbols.push_back(std::move(symbol));
    for (Symbol& symbol : symbols) {
        // std::unique drops only neighbouring repeats, so the references are sorted first.
        std::sort(symbol.references.begin(), symbol.references.end(),
                  [](const SourceSpan& a, const SourceSpan& b) { return a.position < b.position; });
        auto same = [](const SourceSpan& a, const SourceSpan& b) { return a.position == b.position; };
        symbol.references.erase(std::unique(symbol.references.begin(), symbol.references.end(), same),
                                symbol.references.end());
    }
}

}  // namespace Norv
