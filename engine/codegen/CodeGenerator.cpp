#include "engine/codegen/CodeGenerator.h"

#include "engine/core/Program.h"
#include "engine/frontend/SyntaxTree.h"
#include "engine/vm/CodeBuffer.h"
#include "engine/vm/RuntimeValues.h"

#include <utility>

namespace Norv {

namespace {

constexpr const char* NESTED_TOO_DEEPLY = "Program is nested too deeply.";

// Searches positions count-1 down to 0, so later (inner) declarations win, for a record with
// this name and exactly these parameter types.
template <class RecordAt>
int32_t findLastMatch(int32_t count, std::string_view name, const std::vector<TypeCode>& argTypes,
                      RecordAt recordAt) {
    bool nameSeen = false;
    for (int32_t i = count - 1; i >= 0; --i) {
        const auto& candidate = recordAt(i);
        if (candidate.name != name) continue;
        if (candidate.argTypes == argTypes) return i;
        nameSeen = true;
    }
    return nameSeen ? CodeGenerator::WRONG_ARGUMENTS : CodeGenerator::NOT_FOUND;
}

}  // namespace

NestingGuard::NestingGuard(CodeGenerator& generator, const AbstractSyntaxTree_Node& node)
    : generator_(generator) {
    if (generator.nesting == CodeGenerator::MAX_NESTING)
        throw ParseErrorException(NESTED_TOO_DEEPLY, node.position());
    ++generator.nesting;
}

CodeGenerator::CodeGenerator(const Builtins& registry, SyntaxTree& syntaxTree, Program& target)
    : builtins(registry), tree(syntaxTree), program(target) {}

void CodeGenerator::registerOperator(std::string name, bool unary, TypeCode resultType,
                                     TypeCode leftType, TypeCode rightType) {
    operators.push_back({std::move(name), unary, resultType, leftType, rightType, takeNativeIndex()});
}

void CodeGenerator::registerBuiltinFunction(std::string name, TypeCode returnType) {
    builtinFunctions.push_back({std::move(name), returnType, {}, takeNativeIndex()});
}

void CodeGenerator::addBuiltinArgumentType(TypeCode type) { builtinFunctions.back().argTypes.push_back(type); }

void CodeGenerator::declareVariable(std::string_view name, TypeCode type, bool emitClear, SourcePosition at) {
    FunctionRecord& function = current();
    int32_t slot = function.liveCount[type];
    auto [innermost, added] = innermostVariable.try_emplace(name, 0);
    int32_t shadowed = added ? -1 : innermost->second;
    innermost->second = static_cast<int32_t>(scope.size());
    scope.push_back({name, type, slot, currentFunction, shadowed});
    if (emitClear) emitVariable(clearOp(type), scope.back(), at);
    function.liveCount[type] = slot + 1;
    if (function.peakCount[type] < slot + 1) function.peakCount[type] = slot + 1;
}

void CodeGenerator::popVariable() {
    const VariableRecord& variable = scope.back();
    --functionRecords[variable.function].liveCount[variable.type];
    if (variable.shadowed < 0)
        innermostVariable.erase(variable.name);
    else
        innermostVariable[variable.name] = variable.shadowed;
    scope.pop_back();
}

void CodeGenerator::declareFunction(std::string_view name, TypeCode returnType) {
    auto index = static_cast<int32_t>(functionRecords.size());
    auto [innermost, added] = innermostFunction.try_emplace(name, index);
    FunctionRecord record;
    if (!added) record.shadowed = std::exchange(innermost->second, index);
    visibleFunctions.push_back(index);
    record.name = name;
    record.returnType = returnType;
    record.enclosing = currentFunction;
    functionRecords.push_back(std::move(record));
}

void CodeGenerator::addParameterType(TypeCode type) { functionRecords.back().argTypes.push_back(type); }

void CodeGenerator::popVisibleFunction() {
    const FunctionRecord& function = functionRecords[visibleFunctions.back()];
    if (function.shadowed < 0)
        innermostFunction.erase(function.name);
    else
        innermostFunction.find(function.name)->second = function.shadowed;
    visibleFunctions.pop_back();
}

int32_t CodeGenerator::findVariable(std::string_view name) const {
    auto found = innermostVariable.find(name);
    return found == innermostVariable.end() ? NOT_FOUND : found->second;
}

int32_t CodeGenerator::findUnaryOperator(std::string_view name, TypeCode operand) const {
    for (size_t i = 0; i < operators.size(); ++i) {
        const OperatorRecord& op = operators[i];
        if (op.unary && op.leftType == operand && op.name == name) return static_cast<int32_t>(i);
    }
    return NOT_FOUND;
}

int32_t CodeGenerator::findBinaryOperator(std::string_view name, TypeCode left, TypeCode right) const {
    for (size_t i = 0; i < operators.size(); ++i) {
        const OperatorRecord& op = operators[i];
        if (!op.unary && op.leftType == left && op.rightType == right && op.name == name)
            return static_cast<int32_t>(i);
    }
    return NOT_FOUND;
}

// Answers a function index (the position in functionRecords), not a position in the list of
// visible functions.
int32_t CodeGenerator::findScriptFunction(std::string_view name, const std::vector<TypeCode>& argTypes) const {
    auto innermost = innermostFunction.find(name);
    if (innermost == innermostFunction.end()) return NOT_FOUND;
    for (int32_t i = innermost->second; i >= 0; i = functionRecords[i].shadowed)
        if (functionRecords[i].argTypes == argTypes) return i;
    return WRONG_ARGUMENTS;
}

int32_t CodeGenerator::findBuiltinFunction(std::string_view name, const std::vector<TypeCode>& argTypes) const {
    return findLastMatch(static_cast<int32_t>(builtinFunctions.size()), name, argTypes,
                         [this](int32_t i) -> const FunctionSignature& { return builtinFunctions[i]; });
}

void CodeGenerator::startFunctionCode() { current().codeStart = codePosition(); }

void CodeGenerator::finishFunctionCode() {
    FunctionRecord& function = current();
    auto start = code.begin() + function.codeStart;
    function.codeStart = static_cast<int32_t>(finishedCode.size());
    function.codeSize = static_cast<int32_t>(code.end() - start);
    finishedCode.insert(finishedCode.end(), start, code.end());
    code.erase(start, code.end());
}

void CodeGenerator::emit(OpCode op, SourcePosition at) { CodeBuffer::append(code, op, at); }

void CodeGenerator::emitPushReal(double value, SourcePosition at) {
    CodeBuffer::appendReal(code, value, at);
}

void CodeGenerator::emitPushString(std::string_view text, SourcePosition at) {
    emitOperand(OpCode::PushString, program.internString(text), at);
}

void CodeGenerator::emitOperand(OpCode op, int32_t operand, SourcePosition at) {
    CodeBuffer::appendInt(code, op, operand, at);
}

void CodeGenerator::emitIndex(TypeCode arrayType, bool popIndex, SourcePosition at) {
    CodeBuffer::appendFlag(code, indexOp(arrayType), popIndex, at);
}

void CodeGenerator::emitVariable(OpCode op, const VariableRecord& variable, SourcePosition at) {
    CodeBuffer::appendVariable(code, op, variable.slot, variable.function, at);
}

void CodeGenerator::emitCallNative(TypeCode resultType, int32_t nativeIndex, SourcePosition at) {
    emitOperand(callNativeOp(resultType), nativeIndex, at);
}

void CodeGenerator::emitPop(TypeCode type, SourcePosition at) {
    if (isValueType(type)) emit(popOp(type), at);
}

namespace {

template <class Element, class PushOne>
void emitArray(CodeGenerator& generator, TypeCode arrayType, const ArrayItems<Element>& items,
               SourcePosition at, PushOne pushOne) {
    for (const Element& item : items) pushOne(item);
    generator.emitOperand(makeOp(arrayType), static_cast<int32_t>(items.size()), at);
}

}  // namespace

// A constant is compiled into the code as a literal of its type; arrays are rebuilt from
// their elements, row by row.
void CodeGenerator::emitConstant(const TaggedValue& value, SourcePosition at) {
    auto pushReal = [&](double x) { emitPushReal(x, at); };
    auto pushString = [&](const String& s) { emitPushString(s.view(), at); };
    auto pushRealRow = [&](const RealArray* row) { emitArray(*this, Type::RealArray, row->items, at, pushReal); };
    auto pushStringRow = [&](const StringArray* row) {
        emitArray(*this, Type::StringArray, row->items, at, pushString);
    };
    switch (value.type) {
        case Type::Real: pushReal(value.real); break;
        case Type::RealArray: pushRealRow(value.realArray); break;
        case Type::RealArray2D: emitArray(*this, Type::RealArray2D, value.realArray2D->items, at, pushRealRow); break;
        case Type::String: pushString(value.string); break;
        case Type::StringArray: pushStringRow(value.stringArray); break;
        case Type::StringArray2D:
            emitArray(*this, Type::StringArray2D, value.stringArray2D->items, at, pushStringRow);
            break;
        default: break;
    }
}

int32_t CodeGenerator::emitJump(OpCode op, SourcePosition at) {
    return CodeBuffer::appendInt(code, op, 0, at);
}

void CodeGenerator::patchJump(int32_t at, int32_t target) { CodeBuffer::patchJump(code, at, target); }

void CodeGenerator::emitDefaultReturn(TypeCode returnType, SourcePosition at) {
    if (returnType == Type::Real)
        emitPushReal(0.0, at);
    else if (returnType == Type::String)
        emitOperand(OpCode::PushString, 0, at);  // constant 0 is always the empty string
    else if (isArrayType(returnType))
        emitOperand(makeOp(returnType), 0, at);
    emit(returnOp(returnType), at);
}

void CodeGenerator::deliverResult(TypeCode type, TypeCode* resultType, SourcePosition at) {
    if (resultType)
        *resultType = type;
    else
        emitPop(type, at);
}

}  // namespace Norv
