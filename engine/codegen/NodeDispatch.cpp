#include "engine/codegen/CodeGenerator.h"
#include "engine/frontend/SyntaxTree.h"

// The assignment operations of an expression, sent on by the node's kind to its class's own.

namespace Norv {

namespace {

constexpr const char* INVALID_ASSIGNMENT = "Invalid assignment.";

}  // namespace

// Only variables and array elements can be assigned to.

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

}  // namespace Norv
