#pragma once

#include "engine/core/Diagnostics.h"
#include "engine/core/TypeCode.h"

#include <cstdint>
#include <string_view>

namespace Norv {

class AbstractSyntaxTree_Node_LocalFunction;

// Told what the checker finds while it generates a tree, for tools that read a script without
// running it. With an observer the checker also goes on after an error: the statement (or the
// condition or clause of a loop header) that failed is left out, the error is handed to
// errorFound, and generation continues with the next one. Without one (compile), nothing of
// this happens and the first error ends the compilation.
class CheckObserver {
public:
    virtual ~CheckObserver() = default;

    // `scopeIndex` is the variable's entry in the generator's scope: variableUsed names it so.
    virtual void variableDeclared(int32_t scopeIndex, TypeCode type, SourcePosition name, bool parameter,
                                  int32_t function) = 0;
    // `index` is the function's record; `enclosing` the record of the function that declares it.
    virtual void functionDeclared(int32_t index, const AbstractSyntaxTree_Node_LocalFunction& node,
                                  int32_t enclosing) = 0;
    virtual void variableUsed(int32_t scopeIndex, SourcePosition at) = 0;
    virtual void functionUsed(int32_t index, SourcePosition at) = 0;
    // `index` is the built-in function's position in the registry's functions.
    virtual void builtinUsed(int32_t index, SourcePosition at) = 0;
    virtual void constantUsed(std::string_view name, SourcePosition at) = 0;
    // An error in the function with record `function`; generation goes on after it.
    virtual void errorFound(const ParseErrorException& error, int32_t function) = 0;
};

}  // namespace Norv
