#include "engine/frontend/SyntaxTree.h"

namespace Norv {

// Placeholder bodies until expression generation lands.
void AbstractSyntaxTree_Node_Expression::prepareAssignment(CodeGenerator&) {}
void AbstractSyntaxTree_Node_Expression::loadForUpdate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_Expression::store(CodeGenerator&, TypeCode, int) {}
void AbstractSyntaxTree_Node_Number::generate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_String::generate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_Variable::generate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_Variable::prepareAssignment(CodeGenerator&) {}
void AbstractSyntaxTree_Node_Variable::loadForUpdate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_Variable::store(CodeGenerator&, TypeCode, int) {}
void AbstractSyntaxTree_Node_FunctionCall::generate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_UnaryOperator::generate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_BinaryOperator::generate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_ArrayConstructor::generate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_ArrayAccessor::generate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_ArrayAccessor::prepareAssignment(CodeGenerator&) {}
void AbstractSyntaxTree_Node_ArrayAccessor::loadForUpdate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_ArrayAccessor::store(CodeGenerator&, TypeCode, int) {}

}  // namespace Norv
