#include "engine/codegen/CodeGenerator.h"
#include "engine/frontend/SyntaxTree.h"

#include <algorithm>

namespace Norv {

namespace {

constexpr const char* WRONG_RETURN_TYPE = "Wrong return type.";

// With an observer, an error in `node` is handed over and generation goes on after it. Being
// nested too deeply still ends everything: it may strike where a block's scope is half open.
bool generateTolerantly(CodeGenerator& generator, AbstractSyntaxTree_Node& node, TypeCode* resultType) {
    size_t chain = generator.operatorChain.size();
    try {
        node.generate(generator, resultType);
        return true;
    } catch (const ParseErrorException& error) {
        if (error.message == NESTED_TOO_DEEPLY) throw;
        generator.operatorChain.resize(chain, {});
        generator.observer->errorFound(error, generator.currentFunction);
        return false;
    }
}

// A statement, or an expression evaluated for its effects (a for clause).
void generateStatement(CodeGenerator& generator, AbstractSyntaxTree_Node& node) {
    if (generator.observer) [[unlikely]]
        generateTolerantly(generator, node, nullptr);
    else
        node.generate(generator, nullptr);
}

// A condition with an error of its own is not reported again as not real.
void generateCondition(CodeGenerator& generator, AbstractSyntaxTree_Node_Expression& condition,
                       const AbstractSyntaxTree_Node& statement) {
    TypeCode type = Type::Void;
    if (!generator.observer) {
        condition.generate(generator, &type);
    } else if (!generateTolerantly(generator, condition, &type)) {
        return;
    }
    if (type == Type::Real) return;
    ParseErrorException error(CONDITION_NOT_REAL, statement.position());
    if (!generator.observer) throw error;
    generator.observer->errorFound(error, generator.currentFunction);
}

// Whether generation gives the tree's storage back behind it while generating `block`: only
// the script's top-level block, whose functions and then statements are generated in the
// order they were parsed.
bool releasesBehind(const CodeGenerator& generator, const AbstractSyntaxTree_Node_Block& block) {
    return &block == generator.tree.root->body && !generator.tree.keepWhole && earlyTreeReleaseWanted();
}

// Declares every function of a block before compiling any, so that they can call themselves,
// each other and be called from the block's statements in any order. Once a top-level
// function is generated, the tree before the next one is of no further use, unless the
// statements begin there.
void generateLocalFunctions(CodeGenerator& generator, const AbstractSyntaxTree_Node_Block& block) {
    auto first = static_cast<int32_t>(generator.functionRecords.size());
    bool topLevel = &block == generator.tree.root->body;
    for (const AbstractSyntaxTree_Node_LocalFunction* function : block.functions()) {
        std::vector<TypeCode> argTypes;
        argTypes.reserve(function->arguments.size());
        for (const VariableDeclaration& argument : function->arguments) argTypes.push_back(argument.type);
        generator.declareFunction(function->name, function->returnType, std::move(argTypes));
        if (generator.observer) [[unlikely]]
            generator.observer->functionDeclared(static_cast<int32_t>(generator.functionRecords.size() - 1), *function,
                                                 generator.currentFunction);
        generator.functionRecords.back().topLevel = topLevel;
    }
    int32_t enclosing = generator.currentFunction;
    bool release = releasesBehind(generator, block);
    Batch& batch = generator.tree.batch;
    for (size_t i = 0; i < block.functions().size(); ++i) {
        generator.currentFunction = first + static_cast<int32_t>(i);
        block.functions()[i]->generate(generator, nullptr);
        if (release && i + 1 < block.functions().size()) {
            Batch::Mark next = batch.markOf(block.functions()[i + 1]);
            batch.releaseBefore(std::min(next, generator.tree.statementsStart));
        }
    }
    generator.currentFunction = enclosing;
}

void patchLoopExits(CodeGenerator& generator, const AbstractSyntaxTree_Node_Loop& loop, int32_t continueTarget) {
    for (const AbstractSyntaxTree_Node_Continue* jump : loop.continues())
        generator.patchJump(jump->jumpAddress, continueTarget);
    for (const AbstractSyntaxTree_Node_Break* jump : loop.breaks())
        generator.patchJump(jump->jumpAddress, generator.codePosition());
}

}  // namespace

// A block's variables are in scope in the whole block and are cleared on every entry, which
// resets them on every pass through a loop body. The top-level statements come last in a
// script's generation, each after everything parsed before it, so once one is generated the
// tree's storage before it is given back (the first region holds the root, which stays).
void AbstractSyntaxTree_Node_Block::generate(CodeGenerator& generator, TypeCode*) {
    NestingGuard guard(generator, *this);
    for (const VariableDeclaration& variable : variables()) {
        SourcePosition at{variable.pos, variable.length};
        generator.declareVariable(generator.tree.nameAt(variable.pos), variable.type, true, at);
    }
    generateLocalFunctions(generator, *this);
    bool release = releasesBehind(generator, *this);
    Batch& batch = generator.tree.batch;
    for (AbstractSyntaxTree_Node* statement : statements) {
        generateStatement(generator, *statement);
        if (release) batch.releaseBefore(batch.markOf(statement));
    }
    // The script's own block is the last one generated, and the lookups are released whole
    // right after it: taking its names out one by one, each a step in a table far larger than
    // the caches when a script declares many functions, would be wasted.
    if (this == generator.tree.root->body) return;
    for (size_t i = 0; i < variables().size(); ++i) generator.popVariable();
    for (size_t i = 0; i < functions().size(); ++i) generator.popVisibleFunction();
}

// Entered with its own record current. Arguments take the first slots of their types and are
// not cleared: the call fills them.
void AbstractSyntaxTree_Node_LocalFunction::generate(CodeGenerator& generator, TypeCode*) {
    NestingGuard guard(generator, *this);
    generator.startFunctionCode();
    for (const VariableDeclaration& argument : arguments) {
        SourcePosition at{argument.pos, argument.length};
        generator.declareVariable(generator.tree.nameAt(argument.pos), argument.type, false, at);
    }
    body->generate(generator, nullptr);
    generator.emitDefaultReturn(returnType, position());
    for (size_t i = 0; i < arguments.size(); ++i) generator.popVariable();
    generator.finishFunctionCode();
}

void AbstractSyntaxTree_Node_IfElse::generate(CodeGenerator& generator, TypeCode*) {
    NestingGuard guard(generator, *this);
    generateCondition(generator, *condition, *this);
    int32_t toElse = generator.emitJump(OpCode::JumpIfFalse, position());
    thenBlock->generate(generator, nullptr);
    // An else part without statements emits nothing, not even its declarations.
    if (elseBlock == nullptr || elseBlock->statements.empty()) {
        generator.patchJump(toElse, generator.codePosition());
        return;
    }
    int32_t toEnd = generator.emitJump(OpCode::Jump, position());
    generator.patchJump(toElse, generator.codePosition());
    elseBlock->generate(generator, nullptr);
    generator.patchJump(toEnd, generator.codePosition());
}

void AbstractSyntaxTree_Node_WhileLoop::generate(CodeGenerator& generator, TypeCode*) {
    NestingGuard guard(generator, *this);
    int32_t start = generator.codePosition();
    generateCondition(generator, *condition, *this);
    int32_t toEnd = generator.emitJump(OpCode::JumpIfFalse, position());
    body->generate(generator, nullptr);
    generator.patchJump(generator.emitJump(OpCode::Jump, position()), start);
    generator.patchJump(toEnd, generator.codePosition());
    patchLoopExits(generator, *this, start);
}

// Without a condition the loop runs until a break or return; continue goes to the increment
// when there is one.
void AbstractSyntaxTree_Node_ForLoop::generate(CodeGenerator& generator, TypeCode*) {
    NestingGuard guard(generator, *this);
    if (init) generateStatement(generator, *init);
    int32_t start = generator.codePosition();
    int32_t toEnd = 0;
    if (condition) {
        generateCondition(generator, *condition, *this);
        toEnd = generator.emitJump(OpCode::JumpIfFalse, position());
    }
    body->generate(generator, nullptr);
    int32_t incrementStart = generator.codePosition();
    if (increment) generateStatement(generator, *increment);
    generator.patchJump(generator.emitJump(OpCode::Jump, position()), start);
    if (condition) generator.patchJump(toEnd, generator.codePosition());
    patchLoopExits(generator, *this, increment ? incrementStart : start);
}

// The value is generated before the types are compared, so returning a void call reports the
// call's own error.
void AbstractSyntaxTree_Node_Return::generate(CodeGenerator& generator, TypeCode*) {
    NestingGuard guard(generator, *this);
    TypeCode type = Type::Void;
    if (value) value->generate(generator, &type);
    if (type != generator.current().returnType) throw ParseErrorException(WRONG_RETURN_TYPE, position());
    generator.emit(returnOp(type), position());
}

// The owning loop patches the jump once its targets are known.
void AbstractSyntaxTree_Node_Break::generate(CodeGenerator& generator, TypeCode*) {
    jumpAddress = generator.emitJump(OpCode::Jump, position());
}

void AbstractSyntaxTree_Node_Continue::generate(CodeGenerator& generator, TypeCode*) {
    jumpAddress = generator.emitJump(OpCode::Jump, position());
}

}  // namespace Norv
