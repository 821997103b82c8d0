#pragma once

#include "engine/core/Diagnostics.h"
#include "engine/core/MemoryBudget.h"
#include "engine/core/Program.h"
#include "engine/core/TypeCode.h"
#include "engine/vm/RuntimeValues.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Norv {

struct BuiltinOperator {
    std::string name;
    NativeHandler handler;
    bool unary = false;
    TypeCode resultType = Type::Void;
    TypeCode leftType = Type::Void;   // the operand of a unary operator
    TypeCode rightType = Type::Void;  // void for unary operators
    std::string description;          // one sentence for script authors (hover, guide)
};

struct BuiltinFunction {
    std::string name;
    NativeHandler handler;
    TypeCode returnType = Type::Void;
    std::vector<TypeCode> argTypes;
    std::string description;  // one sentence for script authors; may be empty for host functions
};

struct BuiltinConstant {
    std::string name;
    TaggedValue value;
    std::string description;
};

// One row of a library file's registration table. Each library file exports its rows in the
// order in which they are registered; the Builtins constructor appends the tables in turn.
// The description is the one sentence that editors and the language guide show for the row.
struct OperatorRow {
    const char* name;
    NativeHandler handler;
    bool unary;
    TypeCode resultType;
    TypeCode leftType;
    TypeCode rightType;
    const char* description;
};

struct FunctionRow {
    const char* name;
    NativeHandler handler;
    TypeCode returnType;
    std::initializer_list<TypeCode> argTypes;
    const char* description;
};

// The registry of built-in operators, functions and constants, and the compiler that reads it.
// Filled once by the constructor (and by the host, which may append functions); read-only after.
class Builtins {
public:
    Builtins();

    void addOperator(std::string name, NativeHandler handler, bool unary, TypeCode resultType,
                     TypeCode leftType, TypeCode rightType, std::string description = {});
    void addFunction(std::string name, NativeHandler handler, TypeCode returnType,
                     std::vector<TypeCode> argTypes, std::string description = {});
    void addConstant(std::string name, TaggedValue value, std::string description = {});

    // The value of the first constant with that name, or null.
    const TaggedValue* findConstant(std::string_view name) const;

    const std::vector<BuiltinOperator>& operators() const { return operators_; }
    const std::vector<BuiltinFunction>& functions() const { return functions_; }
    const std::vector<BuiltinConstant>& constants() const { return constants_; }

    // Compiles `source` into `program` (reset first). On a compile-time error, leaves the
    // program empty, fills `report` and returns false. Compiling may hold at most
    // `memoryLimitBytes` (the copy of the source, the tree, the code); beyond that it fails
    // with a compile-time report at the token or node being built.
    bool compile(std::string_view source, Program& program, ErrorReport& report,
                 uint64_t memoryLimitBytes = MemoryBudget::DEFAULT_LIMIT) const;

private:
    void addOperators(std::span<const OperatorRow> rows);
    void addFunctions(std::span<const FunctionRow> rows);

    std::vector<BuiltinOperator> operators_;
    std::vector<BuiltinFunction> functions_;
    std::vector<BuiltinConstant> constants_;
};

// Runs a compiled program on a fresh virtual machine under a processor-time limit in seconds
// and a limit on the bytes its values may hold.
bool run(Program& program, int timeLimitSeconds, ErrorReport& report,
         uint64_t memoryLimitBytes = MemoryBudget::DEFAULT_LIMIT);

}  // namespace Norv
