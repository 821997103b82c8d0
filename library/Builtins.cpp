#include "library/Builtins.h"

#include "library/Registration.h"

#include <limits>

namespace Norv {

Builtins::Builtins() {
    addOperators(operatorRows());
    addFunctions(conversionRows());
    addFunctions(mathRows());
    addFunctions(randomRows());
    addFunctions(classificationRows());
    addFunctions(stringRows());
    addFunctions(arrayRows());

    addConstant("pi", TaggedValue::ofReal(3.141592653589793));
    addConstant("true", TaggedValue::ofReal(1.0));
    addConstant("false", TaggedValue::ofReal(0.0));
    addConstant("inf", TaggedValue::ofReal(std::numeric_limits<double>::infinity()));
    addConstant("nan", TaggedValue::ofReal(std::numeric_limits<double>::quiet_NaN()));
}

void Builtins::addOperator(std::string name, NativeHandler handler, bool unary, TypeCode resultType,
                           TypeCode leftType, TypeCode rightType) {
    operators_.push_back({std::move(name), handler, unary, resultType, leftType, rightType});
}

void Builtins::addFunction(std::string name, NativeHandler handler, TypeCode returnType,
                           std::vector<TypeCode> argTypes) {
    functions_.push_back({std::move(name), handler, returnType, std::move(argTypes)});
}

void Builtins::addConstant(std::string name, TaggedValue value) {
    constants_.push_back({std::move(name), std::move(value)});
}

const TaggedValue* Builtins::findConstant(std::string_view name) const {
    for (const BuiltinConstant& constant : constants_)
        if (constant.name == name) return &constant.value;
    return nullptr;
}

void Builtins::addOperators(std::span<const OperatorRow> rows) {
    for (const OperatorRow& row : rows)
        addOperator(row.name, row.handler, row.unary, row.resultType, row.leftType, row.rightType);
}

void Builtins::addFunctions(std::span<const FunctionRow> rows) {
    for (const FunctionRow& row : rows) addFunction(row.name, row.handler, row.returnType, row.argTypes);
}

}  // namespace Norv
