#pragma once

#include "engine/analysis/AnalysisState.h"
#include "engine/codegen/CheckObserver.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace Norv {

// Records what the checker finds as symbols with their references, and its errors, leaving
// out the repeats of an unknown name in the same function.
class SymbolCollector : public CheckObserver {
public:
    explicit SymbolCollector(AnalysisState& state) : state_(state) {}

    void variableDeclared(int32_t scopeIndex, TypeCode type, SourcePosition name, bool parameter,
                          int32_t function) override;
    void functionDeclared(int32_t index, const AbstractSyntaxTree_Node_LocalFunction& node, int32_t enclosing) override;
    void variableUsed(int32_t scopeIndex, SourcePosition at) override;
    void functionUsed(int32_t index, SourcePosition at) override;
    void builtinUsed(int32_t index, SourcePosition at) override;
    void constantUsed(std::string_view name, SourcePosition at) override;
    void errorFound(const ParseErrorException& error, int32_t function) override;

    // The errors in the order found.
    const std::vector<ParseErrorException>& errors() const { return errors_; }
    // Puts the references in order, adds the library's symbols after the script's and
    // gives each of the script's symbols its extent and where it can be named.
    void finish();

private:
    uint32_t addSymbol(Symbol symbol);
    static void addReference(Symbol& symbol, SourcePosition at);
    int32_t functionSymbol(int32_t function) const;
    SourceSpan nameSpanAtByte(const char* name) const;
    SourceSpan blockAround(uint32_t pos) const;
    SourceSpan functionExtent(const Symbol& function) const;
    SourceSpan declarationExtent(const Symbol& variable) const;

    AnalysisState& state_;
    std::vector<Symbol> library_;  // the library's names the script uses, in order of first use
    std::vector<int32_t> scopeSymbols_;     // by the generator's scope index
    std::vector<int32_t> functionSymbols_;  // by function record; the main function has none
    std::map<int32_t, uint32_t> builtinSymbols_;  // by registry index, into library_
    std::map<std::string, uint32_t, std::less<>> constantSymbols_;
    std::vector<int32_t> parameterOf_;  // for each symbol, the function symbol of a parameter
    std::vector<ParseErrorException> errors_;
    std::set<std::tuple<std::string_view, std::string_view, int32_t>> unknownNames_;
};

}  // namespace Norv
