#pragma once

#include "norv/Values.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading a script without running it, for editors and other tools: every error at once, the
// declarations and their uses, and what is known at a position. Made by Engine::analyze; the
// engine's own tokenizer, parser and checker do the reading, so an Analysis agrees with what
// compile would say (its first diagnostic is exactly compile's error).
//
// Positions and lengths count characters (code points) from the start of the whole source, as
// Error does; lines count from 1 and columns from 0 in characters.
//
// Threads: an Analysis never changes once made; any number of threads may read it at once.
namespace Norv {

struct SourceSpan {
    uint32_t position = 0;
    uint32_t length = 0;
    uint32_t end() const { return position + length; }
};

struct Diagnostic {
    std::string message;  // the sentence alone, as compile reports it
    SourceSpan span;
    uint32_t line = 0;
    uint32_t column = 0;
};

enum class SymbolKind { Global, Local, Parameter, Function, Builtin, HostFunction, Constant };

// A declaration of the script (a variable, a parameter, a function or one of its overloads), or
// a built-in, host function or constant that the script uses.
struct Symbol {
    std::string name;
    SymbolKind kind = SymbolKind::Global;
    // A variable's or constant's type; a function's result type.
    ValueType type = ValueType::Void;
    // Functions only: the parameters' types and, for the script's own, their names.
    std::vector<ValueType> parameterTypes;
    std::vector<std::string> parameterNames;
    // The name where it is declared (empty for built-ins, host functions and constants) and the
    // whole declaration (a function's through its closing brace).
    SourceSpan nameSpan;
    SourceSpan extent;
    // The index in Analysis::symbols() of the function whose body declares it, or -1 for the
    // main code and for what the script does not declare.
    int32_t scope = -1;
    // Every use of the name that refers to this declaration, in source order (not the
    // declaration itself).
    std::vector<SourceSpan> references;
    // A built-in's or host function's one-line description; empty for the script's own.
    std::string description;

    // "real x", "real[] f(real a, string s)", "function real f(real)" for a built-in.
    std::string signature() const;
};

// The classes of semantic tokens, in the order an editor's legend lists them.
enum class TokenClass { Keyword, Type, Function, Builtin, Variable, Parameter, Number, String, Comment, Operator };

struct SemanticToken {
    SourceSpan span;
    TokenClass tokenClass = TokenClass::Operator;
    bool declaration = false;  // the name where a variable, parameter or function is declared
};

enum class CompletionKind { Variable, Parameter, Function, Builtin, HostFunction, Constant, Keyword, Type };

struct Completion {
    std::string label;
    CompletionKind kind = CompletionKind::Keyword;
    std::string detail;       // the type or the signature
    std::string description;  // a built-in's or host function's description
};

struct SignatureHelp {
    struct Overload {
        std::string label;  // "string string_part(string, real, real)"
        // Each parameter's stretch inside the label, in bytes.
        std::vector<std::pair<uint32_t, uint32_t>> parameters;
        std::string description;
    };
    std::vector<Overload> overloads;
    uint32_t activeOverload = 0;
    uint32_t activeParameter = 0;
};

// One entry of the outline: a function (with its nested functions and locals as children) or a
// global variable.
struct OutlineItem {
    std::string name;
    std::string detail;  // the signature or the type
    SymbolKind kind = SymbolKind::Global;
    SourceSpan extent;
    SourceSpan nameSpan;
    std::vector<OutlineItem> children;
};

struct FoldingRange {
    uint32_t startLine = 0;
    uint32_t endLine = 0;
    bool comment = false;
};

struct AnalysisState;

class Analysis {
public:
    const std::string& source() const;
    // Every error, empty for a script that compiles. The first is exactly compile's error (which
    // may lie after others: the checker checks a block's functions before its statements); the
    // rest follow in source order. Errors of one kind hide those of the later stages, as in
    // compile: lexical errors anywhere come alone, and syntax errors hide type errors. A name
    // that is not declared is reported once per function.
    const std::vector<Diagnostic>& diagnostics() const;
    // The script's declarations, then the built-ins, host functions and constants it uses.
    const std::vector<Symbol>& symbols() const;
    // Every token of the source, comments included, in source order.
    const std::vector<SemanticToken>& semanticTokens() const;
    std::vector<OutlineItem> outline() const;
    std::vector<FoldingRange> foldingRanges() const;

    // The index in symbols() of the declaration named at `position` (its name, or a use of it),
    // or none.
    std::optional<uint32_t> symbolAt(uint32_t position) const;
    // Where the name at `position` is declared; none for built-ins and where nothing is named.
    std::optional<SourceSpan> definition(uint32_t position) const;
    // Every occurrence of the symbol named at `position`, in source order.
    std::vector<SourceSpan> references(uint32_t position, bool includeDeclaration) const;
    // Markdown-free text describing the name at `position` (a variable's declaration and type, a
    // function's signature, a built-in's signature and description); empty where nothing is named.
    std::string hover(uint32_t position) const;
    // What may be typed at `position`: the names visible there, the built-ins and host
    // functions, keywords and type names, narrowed by the partial name that ends at `position`.
    std::vector<Completion> completions(uint32_t position) const;
    // Inside the parentheses of a call: the function's overloads and the argument at `position`.
    std::optional<SignatureHelp> signatureHelp(uint32_t position) const;

    // Line (from 1) and column (from 0) of a character position.
    std::pair<uint32_t, uint32_t> lineColumn(uint32_t position) const;

private:
    friend class Engine;
    explicit Analysis(std::shared_ptr<const AnalysisState> state) : state_(std::move(state)) {}

    std::shared_ptr<const AnalysisState> state_;
};

// A host function as tools see it: what scripts may call, without the function itself.
struct FunctionDescription {
    std::string name;
    ValueType result = ValueType::Void;
    std::vector<ValueType> parameters;
    std::string description;
};

}  // namespace Norv
