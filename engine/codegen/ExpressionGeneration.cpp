#include "engine/codegen/CodeGenerator.h"
#include "engine/frontend/SyntaxTree.h"
#include "library/Builtins.h"

namespace Norv {

namespace {

constexpr const char* INVALID_ASSIGNMENT = "Invalid assignment.";
constexpr const char* WRONG_DEPTH =
    "Invalid assignment: this variable isn't an array or doesn't have the correct depth.";
constexpr const char* WRONG_ASSIGNMENT_TYPE = "Wrong assignment type.";
constexpr const char* NOT_AN_ARRAY = "Invalid array access: this isn't an array.";
constexpr const char* INDEX_NOT_REAL = "Array index type is not \"real\".";
constexpr const char* WRONG_ELEMENT_TYPE = "Wrong element type: all elements should have the same type.";
constexpr const char* INVALID_ELEMENT_TYPE = "Invalid element type: arrays of this type are not supported.";
constexpr const char* WRONG_OPERAND_TYPE = "Wrong operand type.";
constexpr const char* WRONG_OPERAND_TYPES = "Wrong operand types.";

// The variable in scope that an assignment or update targets; constants are not assignable.
const VariableRecord& targetVariable(CodeGenerator& generator, const AbstractSyntaxTree_Node_Variable& node) {
    int32_t found = generator.findVariable(generator.tree.nameOf(node));
    if (found == CodeGenerator::NOT_FOUND) throw ParseErrorException(UNKNOWN_VARIABLE, node.position());
    if (generator.observer) generator.observer->variableUsed(found, node.position());
    return generator.scope[found];
}

// "+=" -> "+" and so on; empty for every other operator, "==" and "<=" included.
std::string_view compoundBase(std::string_view name) {
    bool compound = name.size() == 2 && name[1] == '=' &&
                    (name[0] == '+' || name[0] == '-' || name[0] == '*' || name[0] == '/');
    return compound ? name.substr(0, 1) : std::string_view{};
}

}  // namespace

// Only variables and array elements can be assigned to: the assignment operations go on by
// the node's kind to their own.

void AbstractSyntaxTree_Node_Expression::prepareAssignment(CodeGenerator& generator) {
    if (auto* variable = as<AbstractSyntaxTree_Node_Variable>()) return variable->prepareAssignment(generator);
    if (auto* element = as<AbstractSyntaxTree_Node_ArrayAccessor>()) return element->prepareAssignment(generator);
    throw ParseErrorException(INVALID_ASSIGNMENT, position());
}

void AbstractSyntaxTree_Node_Expression::loadForUpdate(CodeGenerator& generator, TypeCode* resultType) {
    if (auto* variable = as<AbstractSyntaxTree_Node_Variable>()) return variable->loadForUpdate(generator, resultType);
    if (auto* element = as<AbstractSyntaxTree_Node_ArrayAccessor>()) return element->loadForUpdate(generator, resultType);
    throw ParseErrorException(INVALID_ASSIGNMENT, position());
}

void AbstractSyntaxTree_Node_Expression::store(CodeGenerator& generator, TypeCode valueType, int depth) {
    if (auto* variable = as<AbstractSyntaxTree_Node_Variable>()) return variable->store(generator, valueType, depth);
    if (auto* element = as<AbstractSyntaxTree_Node_ArrayAccessor>()) return element->store(generator, valueType, depth);
    throw ParseErrorException(INVALID_ASSIGNMENT, position());
}

// Literals and variable reads have no effect, so without a wanted result they emit nothing.
void AbstractSyntaxTree_Node_Number::generate(CodeGenerator& generator, TypeCode* resultType) {
    if (!resultType) return;
    generator.emitPushReal(value, position());
    *resultType = Type::Real;
}

void AbstractSyntaxTree_Node_String::generate(CodeGenerator& generator, TypeCode* resultType) {
    if (!resultType) return;
    generator.emitPushString(text(), textCharacters(), position());
    *resultType = Type::String;
}

// A variable hides a built-in constant of the same name; a constant is compiled as a literal.
void AbstractSyntaxTree_Node_Variable::generate(CodeGenerator& generator, TypeCode* resultType) {
    std::string_view name = generator.tree.nameOf(*this);
    if (int32_t found = generator.findVariable(name); found != CodeGenerator::NOT_FOUND) {
        if (generator.observer) generator.observer->variableUsed(found, position());
        if (!resultType) return;
        const VariableRecord& variable = generator.scope[found];
        generator.emitVariable(loadOp(variable.type), variable, position());
        *resultType = variable.type;
        return;
    }
    const TaggedValue* constant = generator.builtins.findConstant(name);
    if (!constant) throw ParseErrorException(UNKNOWN_VARIABLE, position());
    if (generator.observer) generator.observer->constantUsed(name, position());
    if (!resultType) return;
    generator.emitConstant(*constant, position());
    *resultType = constant->type;
}

void AbstractSyntaxTree_Node_Variable::prepareAssignment(CodeGenerator&) {}

void AbstractSyntaxTree_Node_Variable::loadForUpdate(CodeGenerator& generator, TypeCode* resultType) {
    const VariableRecord& variable = targetVariable(generator, *this);
    generator.emitVariable(loadOp(variable.type), variable, position());
    *resultType = variable.type;
}

// The end of every assignment chain: `depth` counts the indices between this variable and
// the assigned element.
void AbstractSyntaxTree_Node_Variable::store(CodeGenerator& generator, TypeCode valueType, int depth) {
    const VariableRecord& variable = targetVariable(generator, *this);
    if (depth > arrayDepth(variable.type)) throw ParseErrorException(WRONG_DEPTH, position());
    if (valueType != variable.type - depth) throw ParseErrorException(WRONG_ASSIGNMENT_TYPE, position());
    generator.emitVariable(storeOp(variable.type, depth), variable, position());
}

namespace {

void generateIndex(CodeGenerator& generator, AbstractSyntaxTree_Node_ArrayAccessor& node) {
    TypeCode indexType = Type::Void;
    node.index->generate(generator, &indexType);
    if (indexType != Type::Real) throw ParseErrorException(INDEX_NOT_REAL, node.position());
}

void checkIsArray(TypeCode arrayType, const AbstractSyntaxTree_Node_ArrayAccessor& node) {
    if (!isArrayType(arrayType)) throw ParseErrorException(NOT_AN_ARRAY, node.position());
}

}  // namespace

void AbstractSyntaxTree_Node_ArrayAccessor::generate(CodeGenerator& generator, TypeCode* resultType) {
    NestingGuard guard(generator, *this);
    TypeCode arrayType = Type::Void;
    array->generate(generator, &arrayType);
    checkIsArray(arrayType, *this);
    generateIndex(generator, *this);
    generator.emitIndex(arrayType, true, position());
    generator.deliverResult(elementType(arrayType), resultType, position());
}

// Outer indices first: a nested accessor emits its own index before this one.
void AbstractSyntaxTree_Node_ArrayAccessor::prepareAssignment(CodeGenerator& generator) {
    NestingGuard guard(generator, *this);
    array->prepareAssignment(generator);
    generateIndex(generator, *this);
}

// The index stays on the stack below the element for the store that follows the update.
void AbstractSyntaxTree_Node_ArrayAccessor::loadForUpdate(CodeGenerator& generator, TypeCode* resultType) {
    NestingGuard guard(generator, *this);
    TypeCode arrayType = Type::Void;
    array->loadForUpdate(generator, &arrayType);
    checkIsArray(arrayType, *this);
    generateIndex(generator, *this);
    generator.emitIndex(arrayType, false, position());
    *resultType = elementType(arrayType);
}

void AbstractSyntaxTree_Node_ArrayAccessor::store(CodeGenerator& generator, TypeCode valueType, int depth) {
    NestingGuard guard(generator, *this);
    array->store(generator, valueType, depth + 1);
}

void AbstractSyntaxTree_Node_ArrayConstructor::generate(CodeGenerator& generator, TypeCode* resultType) {
    NestingGuard guard(generator, *this);
    TypeCode element = elementType;
    for (size_t i = 0; i < elements.size(); ++i) {
        TypeCode type = Type::Void;
        elements[i]->generate(generator, &type);
        if (i == 0)
            element = type;
        else if (type != element)
            throw ParseErrorException(WRONG_ELEMENT_TYPE, position());
    }
    if (!hasArrayType(element)) throw ParseErrorException(INVALID_ELEMENT_TYPE, position());
    TypeCode arrayType = arrayTypeOf(element);
    generator.emitOperand(makeOp(arrayType), static_cast<int32_t>(elements.size()), position());
    generator.deliverResult(arrayType, resultType, position());
}

void AbstractSyntaxTree_Node_UnaryOperator::generate(CodeGenerator& generator, TypeCode* resultType) {
    NestingGuard guard(generator, *this);
    TypeCode operandType = Type::Void;
    operand->generate(generator, &operandType);
    int32_t found = generator.findUnaryOperator(generator.tree.nameOf(*this), operandType);
    if (found == CodeGenerator::NOT_FOUND) throw ParseErrorException(WRONG_OPERAND_TYPE, position());
    const OperatorRecord& op = generator.operators[found];
    generator.emitCallNative(op.resultType, op.nativeIndex, position());
    generator.deliverResult(op.resultType, resultType, position());
}

namespace {

// Emits the call of the binary operator `name` for operands already on the stacks and
// answers its result type.
TypeCode callBinary(CodeGenerator& generator, std::string_view name, TypeCode left, TypeCode right,
                    const AbstractSyntaxTree_Node_BinaryOperator& node) {
    int32_t found = generator.findBinaryOperator(name, left, right);
    if (found == CodeGenerator::NOT_FOUND) throw ParseErrorException(WRONG_OPERAND_TYPES, node.position());
    const OperatorRecord& op = generator.operators[found];
    generator.emitCallNative(op.resultType, op.nativeIndex, node.position());
    return op.resultType;
}

TypeCode generateAssignment(CodeGenerator& generator, AbstractSyntaxTree_Node_BinaryOperator& node) {
    node.left->prepareAssignment(generator);
    TypeCode valueType = Type::Void;
    node.right->generate(generator, &valueType);
    node.left->store(generator, valueType, 0);
    return valueType;
}

TypeCode generateUpdate(CodeGenerator& generator, AbstractSyntaxTree_Node_BinaryOperator& node,
                        std::string_view baseName) {
    TypeCode targetType = Type::Void;
    node.left->loadForUpdate(generator, &targetType);
    TypeCode rightType = Type::Void;
    node.right->generate(generator, &rightType);
    TypeCode valueType = callBinary(generator, baseName, targetType, rightType, node);
    node.left->store(generator, valueType, 0);
    return valueType;
}

bool isAssignment(std::string_view name) { return name == "=" || !compoundBase(name).empty(); }

// Both operands are always evaluated: the logical operators do not short-circuit. A chain of
// applications down the left operands, (a + b) + c as a long sum makes it, is generated in a
// loop, innermost first, so a sum of any length is one nesting level, as it is to the reader;
// the code and the order of the checks are those of generating each operator in turn.
// Assignments are not part of a chain.
TypeCode generateApplication(CodeGenerator& generator, AbstractSyntaxTree_Node_BinaryOperator& node,
                             std::string_view name) {
    std::vector<OperatorChainLink>& chain = generator.operatorChain;
    size_t outermost = chain.size();
    chain.push_back({&node, name});
    using BinaryOperator = AbstractSyntaxTree_Node_BinaryOperator;
    while (BinaryOperator* left = chain.back().node->left->as<BinaryOperator>()) {
        std::string_view leftName = generator.tree.nameOf(*left);
        if (isAssignment(leftName)) break;
        chain.push_back({left, leftName});
    }
    TypeCode type = Type::Void;
    chain.back().node->left->generate(generator, &type);
    for (size_t i = chain.size(); i-- > outermost;) {
        OperatorChainLink link = chain[i];
        TypeCode rightType = Type::Void;
        link.node->right->generate(generator, &rightType);
        type = callBinary(generator, link.name, type, rightType, *link.node);
    }
    chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(outermost), chain.end());
    return type;
}

}  // namespace

void AbstractSyntaxTree_Node_BinaryOperator::generate(CodeGenerator& generator, TypeCode* resultType) {
    NestingGuard guard(generator, *this);
    TypeCode type = Type::Void;
    std::string_view name = generator.tree.nameOf(*this);
    if (name == "=")
        type = generateAssignment(generator, *this);
    else if (std::string_view baseName = compoundBase(name); !baseName.empty())
        type = generateUpdate(generator, *this, baseName);
    else
        type = generateApplication(generator, *this, name);
    generator.deliverResult(type, resultType, position());
}

}  // namespace Norv
