#include "engine/frontend/SyntaxTree.h"

namespace Norv {

// Placeholder bodies until statement generation lands.
void AbstractSyntaxTree_Node_Block::generate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_LocalFunction::generate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_IfElse::generate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_WhileLoop::generate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_ForLoop::generate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_Return::generate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_Break::generate(CodeGenerator&, TypeCode*) {}
void AbstractSyntaxTree_Node_Continue::generate(CodeGenerator&, TypeCode*) {}

}  // namespace Norv
