/*
 * Compiles a function call in a script's syntax tree and checks its types as it goes. The node's
 * generate sends iif to its own jump-based path; other calls have their arguments compiled first,
 * because the argument types pick the function. Code and type checks advance together through the
 * shared generator, so a mismatch may be thrown after code for the arguments has already been
 * emitted.
 */
#include "engine/codegen/CodeGenerator.h"
#include "engine/frontend/SyntaxTree.h"

namespace Norv {

namespace {

constexpr const char* WRONG_ARGUMENT_COUNT = "Wrong number of arguments.";
constexpr const char* BRANCH_TYPES_DIFFER =
    "Wrong type of arguments: the second and third argument should have the same type.";
constexpr const char* WRONG_NUMBER_OR_TYPE = "Wrong number or type of arguments.";
constexpr const char* VOID_IN_EXPRESSION =
    "Function can't be used in an expression, the return type is \"void\".";

// Passing a non-null type pointer keeps the value on its stack instead of popping it, and makes a
// nested void call an error.
TypeCode generateArgument(CodeGenerator& generator, AbstractSyntaxTree_Node_Expression& argument) {
    TypeCode type = Type::Void;
    argument.generate(generator, &type);
    return type;
}

// iif(c, a, b) evaluates only the chosen branch, so it is compiled like an if/else.
TypeCode generateIif(CodeGenerator& generator, AbstractSyntaxTree_Node_FunctionCall& call) {
    SourcePosition at = call.position();
    if (call.arguments.size() != 3) throw ParseErrorException(WRONG_ARGUMENT_COUNT, at);
    if (generateArgument(generator, *call.arguments[0]) != Type::Real)
        throw ParseErrorException(CONDITION_NOT_REAL, at);
    int32_t toElse = generator.emitJump(OpCode::JumpIfFalse, at);
    TypeCode thenType = generateArgument(generator, *call.arguments[1]);
    int32_t toEnd = generator.emitJump(OpCode::Jump, at);
    // A false condition lands here, just past the jump that ends the second argument's code.
    generator.patchJump(toElse, generator.codePosition());
    TypeCode elseType = generateArgument(generator, *call.arguments[2]);
    // Only one branch runs, yet the code that follows is compiled for a single result type, so
    // both must agree.
    if (thenType != elseType) throw ParseErrorException(BRANCH_TYPES_DIFFER, at);
    generator.patchJump(toEnd, generator.codePosition());
    return thenType;
}

// Script functions visible here come first, so one with a built-in's exact signature
// replaces that built-in.
TypeCode generateCall(CodeGenerator& generator, AbstractSyntaxTree_Node_FunctionCall& call) {
    std::vector<TypeCode> argTypes;
    argTypes.reserve(call.arguments.size());
    for (AbstractSyntaxTree_Node_Expression* argument : call.arguments)
        argTypes.push_back(generateArgument(generator, *argument));
    int32_t script = generator.findScriptFunction(generator.tree.nameOf(call), argTypes);
    // A found index is below WRONG_ARGUMENTS; the test relies on both failure answers not being
    // so.
    if (script < CodeGenerator::WRONG_ARGUMENTS) {
        if (generator.observer) generator.observer->functionUsed(script, call.position());
        generator.emitOperand(OpCode::CallFunction, script, call.position());
        return generator.functionRecords[script].returnType;
    }
    int32_t builtin = generator.findBuiltinFunction(generator.tree.nameOf(call), argTypes);
    if (builtin < CodeGenerator::WRONG_ARGUMENTS) {
        if (generator.observer) generator.observer->builtinUsed(builtin, call.position());
        const FunctionSignature& signature = generator.builtinFunctions[builtin];
        generator.emitCallNative(signature.returnType, signature.nativeIndex, call.position());
        return signature.returnType;
    }
    // With only f(string) declared, f(1) gets WRONG_ARGUMENTS from the script lookup, so the error
    // blames the arguments, not the name.
    bool nameExists = script == CodeGenerator::WRONG_ARGUMENTS || builtin == CodeGenerator::WRONG_ARGUMENTS;
    throw ParseErrorException(nameExists ? WRONG_NUMBER_OR_TYPE : UNKNOWN_FUNCTION, call.position());
}

}  // namespace

void AbstractSyntaxTree_Node_FunctionCall::generate(CodeGenerator& generator, TypeCode* resultType) {
    NestingGuard guard(generator, *this);
    // Tested before any lookup, so iif wins over a script function of that name.
    bool iif = generator.tree.nameOf(*this) == "iif";
    TypeCode type = iif ? generateIif(generator, *this) : generateCall(generator, *this);
    // A null resultType marks an unused result: void is then allowed, and any value is popped.
    if (resultType && type == Type::Void) throw ParseErrorException(VOID_IN_EXPRESSION, position());
    generator.deliverResult(type, resultType, position());
}

}  // namespace Norv
