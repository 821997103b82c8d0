#pragma once

#include "engine/core/TypeCode.h"
#include "engine/frontend/Tokenizer.h"
#include "norv/Analysis.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Norv {

// Character positions of a source text as bytes and as lines, found without walking the text
// from its start.
class SourceIndex {
public:
    void build(std::string_view source);

    uint32_t characters() const { return characters_; }
    // The byte where character `pos` starts; the text's size from its end on.
    size_t byteOffset(uint32_t pos) const;
    // Line from 1 and column from 0, counted as compile's reports count them: a line ends at a
    // line feed or a carriage return, and lines are numbered by their line feeds.
    std::pair<uint32_t, uint32_t> lineColumn(uint32_t pos) const;

private:
    static constexpr uint32_t STEP = 64;  // characters between two recorded byte offsets

    struct LineStart {
        uint32_t pos;   // the character after a line break
        uint32_t line;  // the line it is on
    };

    std::string_view source_;
    std::vector<uint32_t> checkpoints_;  // byte offset of every STEP-th character
    std::vector<LineStart> lineStarts_;
    uint32_t characters_ = 0;
};

// One token of the source as the engine's tokenizer reads it, or a comment between two.
struct ListedToken {
    uint32_t pos = 0;
    uint32_t length = 0;
    uint32_t byte = 0;  // where it starts in the source's bytes
    TokenKind kind = TokenKind::Operator;
    bool comment = false;
    // The token's index of the "{" of the innermost braces around it, or -1 at the top
    // level; for a brace, that of the braces around its pair.
    int32_t enclosingBrace = -1;
    // For a bracket, brace or parenthesis, the index of its partner, or -1.
    int32_t partner = -1;

    uint32_t end() const { return pos + length; }
};

// A built-in or host function or a constant, as tools describe it.
struct LibraryFunction {
    std::string name;
    TypeCode result = Type::Void;
    std::vector<TypeCode> parameters;
    std::string description;
    bool host = false;
};

struct LibraryConstant {
    std::string name;
    TypeCode type = Type::Real;
};

// A name in the source that refers to a symbol.
struct Occurrence {
    SourceSpan span;
    uint32_t symbol = 0;
    bool declaration = false;
};

struct AnalysisState {
    std::string source;
    SourceIndex index;
    std::vector<ListedToken> tokens;  // comments included, in source order
    std::vector<Diagnostic> diagnostics;
    // The script's declarations first, then the library's names the script uses.
    std::vector<Symbol> symbols;
    uint32_t scriptSymbols = 0;
    // Where each of the script's symbols can be named: its block, or a parameter's function.
    std::vector<SourceSpan> visibility;
    std::vector<Occurrence> occurrences;  // by position
    std::vector<SemanticToken> semanticTokens;
    std::vector<LibraryFunction> library;  // the registry's functions, built-ins first
    std::vector<LibraryConstant> constants;

    std::string_view textOf(SourceSpan span) const;
    // The index of the token that contains `pos` or ends there (the one starting there
    // preferred), or -1.
    int32_t tokenAt(uint32_t pos) const;
    // The index of the first token that starts at or after `pos`.
    size_t firstTokenFrom(uint32_t pos) const;
};

}  // namespace Norv
