/*
 * Builds the registry of built-in operators, functions and constants: the constructor copies the
 * library's row tables into vectors, then adds the constants one by one. Entries keep the order in
 * which they are added. No step checks for an equal name, so overloads such as the four array_size
 * functions stand side by side.
 */
#include "library/Builtins.h"

#include "library/Registration.h"

#include <limits>

namespace Norv {

// Moving a call here changes the positions of the entries in their vector; functions a host adds
// later come after all of these.
Builtins::Builtins() {
    addOperators(operatorRows());
    addFunctions(conversionRows());
    addFunctions(mathRows());
    addFunctions(randomRows());
    addFunctions(classificationRows());
    addFunctions(stringRows());
    addFunctions(arrayRows());

    addConstant("pi", TaggedValue::ofReal(3.141592653589793),
                "The ratio of a circle's circumference to its diameter, 3.141592653589793.");
    // The language has no boolean type, so true and false are ordinary reals.
    addConstant("true", TaggedValue::ofReal(1.0),
                "The truth value 1, which every comparison yields when it holds.");
    addConstant("false", TaggedValue::ofReal(0.0),
                "The truth value 0, which every comparison yields when it fails.");
    addConstant("inf", TaggedValue::ofReal(std::numeric_limits<double>::infinity()),
                "Positive infinity, greater than every finite real.");
    addConstant("nan", TaggedValue::ofReal(std::numeric_limits<double>::quiet_NaN()),
                "Not a number, the result of 0 / 0: it equals nothing, not even itself.");
}

void Builtins::addOperator(std::string name, NativeHandler handler, bool unary, TypeCode resultType,
                           TypeCode leftType, TypeCode rightType, std::string description) {
    operators_.push_back(
        {std::move(name), handler, unary, resultType, leftType, rightType, std::move(description)});
}

void Builtins::addFunction(std::string name, NativeHandler handler, TypeCode returnType,
                           std::vector<TypeCode> argTypes, std::string description) {
    functions_.push_back({std::move(name), handler, returnType, std::move(argTypes), std::move(description)});
}

void Builtins::addConstant(std::string name, TaggedValue value, std::string description) {
    constants_.push_back({std::move(name), std::move(value), std::move(description)});
}

// Linear search. The result points into constants_, so a later addConstant can leave it dangling
// when the vector grows.
const TaggedValue* Builtins::findConstant(std::string_view name) const {
    for (const BuiltinConstant& constant : constants_)
        if (constant.name == name) return &constant.value;
    return nullptr;
}

void Builtins::addOperators(std::span<const OperatorRow> rows) {
    for (const OperatorRow& row : rows)
        addOperator(row.name, row.handler, row.unary, row.resultType, row.leftType, row.rightType,
                    row.description);
}

// Each row's C strings and argument list are copied, so an entry owns its data.
void Builtins::addFunctions(std::span<const FunctionRow> rows) {
    for (const FunctionRow& row : rows)
        addFunction(row.name, row.handler, row.returnType, row.argTypes, row.description);
}

}  // namespace Norv
