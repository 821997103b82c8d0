/*
 * Compiles short scripts and compares the generated instructions, rendered as text, with the
 * expected sequence, then tests the generator's name lookup on its own. In CodeGenTest a source
 * goes through the built-in registry's compile into the shared Program, and the listing decodes
 * one function's bytes from there. LookupTest skips parsing: it registers and declares names
 * directly in a CodeGenerator and checks which table index or failure code a lookup gives.
 * Expected jump targets are byte offsets, so a change in the size of an instruction changes them
 * even where the order of instructions stays the same.
 */
#include "engine/codegen/CodeGenerator.h"
#include "engine/core/Program.h"
#include "engine/frontend/SyntaxTree.h"
#include "engine/vm/CodeBuffer.h"
#include "engine/vm/OpCodes.h"
#include "library/Builtins.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace Norv {
namespace {

// Native indices of the registry entries used below.
constexpr int UNARY_MINUS = 1;
constexpr int PLUS = 2;
// Overloads of one operator name have their own indices: + on reals is 2, + on strings is 7.
constexpr int STRING_PLUS = 7;
constexpr int LESS = 21;
constexpr int AND = 31;
constexpr int SQRT = 59;
// The fixture registers print after the built-ins, so it follows 34 operators and 78 functions: 34
// + 78 = 112. Adding a built-in operator or function moves this number.
constexpr int PRINT = 112;

// One instruction as text: its name and operands; jumps show their target as a byte offset
// within the function.
std::string describe(const uint8_t* at, int32_t offsetInFunction) {
    // An instruction starts with a four-byte opcode, and its operands are read from byte 12 on.
    // The bytes between the two are not shown.
    auto op = static_cast<OpCode>(CodeBuffer::read<int32_t>(at));
    std::ostringstream out;
    out << nameOf(op);
    switch (shapeOf(op)) {
        case OperandShape::None: break;
        // The stream's default precision of six significant digits applies, which is why pi
        // appears as 3.14159 in the expected text.
        case OperandShape::RealConstant: out << ' ' << CodeBuffer::read<double>(at + 12); break;
        // The flag is a single byte; without the conversion to int the stream would print it as a
        // character.
        case OperandShape::PopIndexFlag: out << ' ' << int{at[12]}; break;
        case OperandShape::Variable:
            out << ' ' << CodeBuffer::read<int32_t>(at + 12) << ' ' << CodeBuffer::read<int32_t>(at + 16);
            break;
        // The stored offset counts from the first byte of the jump itself. A JumpIfFalse at byte
        // 40 with operand 52 is shown as @92.
        case OperandShape::RelativeOffset: out << " @" << offsetInFunction + CodeBuffer::read<int32_t>(at + 12); break;
        default: out << ' ' << CodeBuffer::read<int32_t>(at + 12); break;
    }
    return out.str();
}

class CodeGenTest : public ::testing::Test {
protected:
    // Gives the scripts a void native function taking a string, so a case can have a statement
    // that generates a call but leaves no value to pop.
    CodeGenTest() { builtins.addFunction("print", {}, Type::Void, {Type::String}); }

    void compile(std::string_view source) {
        // ASSERT needs a function returning void, so this step is separate from compiled(). On
        // failure it leaves only this helper; a listing taken afterwards finds no functions, and
        // at() throws, which also fails the test.
        ASSERT_TRUE(builtins.compile(source, program, report)) << report.text;
    }

    // The code of one function as "Name operands; Name operands; ...".
    std::string listing(size_t function = 0) const {
        auto start = static_cast<size_t>(program.functionInfos.at(function).codeOffset);
        // A function's code has no stored length: it ends where the next index begins, or at the
        // end of all code for the last one. This relies on the code being laid out in index order.
        size_t end = function + 1 < program.functionInfos.size()
                         ? static_cast<size_t>(program.functionInfos[function + 1].codeOffset)
                         : program.code.size();
        std::string text;
        // The step takes the opcode from its first byte alone, while describe() reads four. The
        // two agree as long as opcodes fit in one byte and the low byte is stored first.
        for (size_t at = start; at < end; at += sizeOf(static_cast<OpCode>(program.code[at]))) {
            if (!text.empty()) text += "; ";
            text += describe(&program.code[at], static_cast<int32_t>(at - start));
        }
        return text;
    }

    // Each compile replaces the contents of program, so a test can run many sources through one
    // fixture, but later checks on program see only the last one. Function 0 is the main script;
    // declared functions start at 1.
    std::string compiled(std::string_view source, size_t function = 0) {
        compile(source);
        return listing(function);
    }

    Builtins builtins;
    Program program;
    ErrorReport report;
};

// Builds the expected text of a call from the opcode's name. The opcode depends on the result type
// and the index selects the handler, so both have to be right for a case to pass.
std::string call(OpCode op, int index) { return std::string(nameOf(op)) + " " + std::to_string(index); }

// A store leaves its value on the stack, so x = y = 3 needs one push, two stores and a final
// PopReal. Plain element assignment pushes the indices and the value without loading the array.
// Compound assignment loads the array and reads the element with flag 0, which keeps the index on
// the stack for the store that follows; an ordinary read uses flag 1 and drops it. String literals
// start at index 1, as 0 is already taken.
TEST_F(CodeGenTest, ExpressionShapes) {
    const std::string plus = call(OpCode::CallNativeReal, PLUS);
    struct Case {
        const char* source;
        std::string code;
    } cases[] = {
        {"real x; x = 1;", "ClearReal 0 0; PushReal 1; StoreReal 0 0; PopReal; ReturnVoid"},
        {"real x, y; x = y = 3;", "ClearReal 0 0; ClearReal 1 0; PushReal 3; StoreReal 1 0; StoreReal 0 0; PopReal; ReturnVoid"},
        {"real[][] m; real i, j, v; m[i][j] = v;",
         "ClearRealArray2D 0 0; ClearReal 0 0; ClearReal 1 0; ClearReal 2 0; LoadReal 0 0; LoadReal 1 0; "
         "LoadReal 2 0; StoreRealArray2DElement 0 0; PopReal; ReturnVoid"},
        {"real[] a; real i; a[i] += 1;",
         "ClearRealArray 0 0; ClearReal 0 0; LoadRealArray 0 0; LoadReal 0 0; IndexRealArray 0; PushReal 1; " + plus +
             "; StoreRealArrayElement 0 0; PopReal; ReturnVoid"},
        {"real[][] m; m[1][2] += 3;",
         "ClearRealArray2D 0 0; LoadRealArray2D 0 0; PushReal 1; IndexRealArray2D 0; PushReal 2; IndexRealArray 0; "
         "PushReal 3; " + plus + "; StoreRealArray2DElement 0 0; PopReal; ReturnVoid"},
        {"string[] s; s[0] = \"a\";", "ClearStringArray 0 0; PushReal 0; PushString 1; StoreStringArrayElement 0 0; PopString; ReturnVoid"},
        {"string[][] t; t[1] = [\"a\"];",
         "ClearStringArray2D 0 0; PushReal 1; PushString 1; MakeStringArray 1; StoreStringArray2DRow 0 0; PopStringArray; ReturnVoid"},
        {"string s; s += \"a\";",
         "ClearString 0 0; LoadString 0 0; PushString 1; " + call(OpCode::CallNativeString, STRING_PLUS) +
             "; StoreString 0 0; PopString; ReturnVoid"},
        {"real[][] m; real x; x = m[0][1];",
         "ClearRealArray2D 0 0; ClearReal 0 0; LoadRealArray2D 0 0; PushReal 0; IndexRealArray2D 1; PushReal 1; "
         "IndexRealArray 1; StoreReal 0 0; PopReal; ReturnVoid"},
        // Expressions without effect emit nothing, constants included.
        {"real x; x; pi; 1; \"s\";", "ClearReal 0 0; ReturnVoid"},
        {"-pi;", "PushReal 3.14159; " + call(OpCode::CallNativeReal, UNARY_MINUS) + "; PopReal; ReturnVoid"},
        // No short circuit: both operands are always evaluated.
        {"1 < 2 && 3;", "PushReal 1; PushReal 2; " + call(OpCode::CallNativeReal, LESS) + "; PushReal 3; " +
                            call(OpCode::CallNativeReal, AND) + "; PopReal; ReturnVoid"},
        {"[[1, 2], [3]];", "PushReal 1; PushReal 2; MakeRealArray 2; PushReal 3; MakeRealArray 1; MakeRealArray2D 2; "
                           "PopRealArray2D; ReturnVoid"},
        {"[string[]];", "MakeStringArray2D 0; PopStringArray2D; ReturnVoid"},
        {"sqrt(2);", "PushReal 2; " + call(OpCode::CallNativeReal, SQRT) + "; PopReal; ReturnVoid"},
        {"print(\"hi\");", "PushString 1; " + call(OpCode::CallNativeVoid, PRINT) + "; ReturnVoid"},
        // Only the chosen branch runs; the value is discarded after the join.
        {"real x; x = iif(x, 1, 2);",
         "ClearReal 0 0; LoadReal 0 0; JumpIfFalse @92; PushReal 1; Jump @112; PushReal 2; StoreReal 0 0; PopReal; ReturnVoid"},
        {"iif(1, \"a\", \"b\");", "PushReal 1; JumpIfFalse @68; PushString 1; Jump @84; PushString 2; PopString; ReturnVoid"},
        // A variable hides a constant; variables and functions have separate name spaces.
        {"real pi, x; x = pi;", "ClearReal 0 0; ClearReal 1 0; LoadReal 0 0; StoreReal 1 0; PopReal; ReturnVoid"},
        {"real sqrt; sqrt(sqrt);", "ClearReal 0 0; LoadReal 0 0; " + call(OpCode::CallNativeReal, SQRT) + "; PopReal; ReturnVoid"},
        // A variable is in scope in its whole block, also before its declaration.
        {"x = 1; real x;", "ClearReal 0 0; PushReal 1; StoreReal 0 0; PopReal; ReturnVoid"},
        {"real x; { string x; x = \"s\"; } x = 1;",
         "ClearReal 0 0; ClearString 0 0; PushString 1; StoreString 0 0; PopString; PushReal 1; StoreReal 0 0; PopReal; ReturnVoid"},
    };
    for (const Case& c : cases) EXPECT_EQ(compiled(c.source), c.code) << c.source;
}

// Targets follow from instruction sizes: 20 bytes with a real constant or a variable, 16 with a
// four-byte operand, 12 with none. In the while (c) case the loop starts at 20 after ClearReal,
// and its code ends at 20 + 20 + 16 + 20 + 20 + 12 + 16 = 124, the exit target. In a for loop,
// continue jumps to the step (@176) and not to the condition (@72), or i would never advance. The
// closing return is emitted even after an explicit one.
TEST_F(CodeGenTest, StatementShapes) {
    const std::string print = call(OpCode::CallNativeVoid, PRINT);
    struct Case {
        const char* source;
        std::string code;
    } cases[] = {
        {"real c; if (c) print(\"a\");", "ClearReal 0 0; LoadReal 0 0; JumpIfFalse @88; PushString 1; " + print + "; ReturnVoid"},
        {"real c; if (c) print(\"a\"); else print(\"b\");",
         "ClearReal 0 0; LoadReal 0 0; JumpIfFalse @104; PushString 1; " + print + "; Jump @136; PushString 2; " + print +
             "; ReturnVoid"},
        // An else part without statements is not generated, not even its declarations.
        {"if (1) print(\"a\"); else { real v; function real g() { return \"s\"; } }",
         "PushReal 1; JumpIfFalse @68; PushString 1; " + print + "; ReturnVoid"},
        {"real c; while (c) c = 0;",
         "ClearReal 0 0; LoadReal 0 0; JumpIfFalse @124; PushReal 0; StoreReal 0 0; PopReal; Jump @20; ReturnVoid"},
        // Block variables are cleared on every pass.
        {"while (1) { real v; }", "PushReal 1; JumpIfFalse @72; ClearReal 0 0; Jump @0; ReturnVoid"},
        {"while (1) { continue; break; }", "PushReal 1; JumpIfFalse @84; Jump @0; Jump @84; Jump @0; ReturnVoid"},
        {"for (;;) break;", "Jump @32; Jump @0; ReturnVoid"},
        {"for (;;) continue;", "Jump @0; Jump @0; ReturnVoid"},
        {"real i; for (i = 0; i < 2; i += 1) { continue; break; }",
         "ClearReal 0 0; PushReal 0; StoreReal 0 0; PopReal; LoadReal 0 0; PushReal 2; " +
             call(OpCode::CallNativeReal, LESS) + "; JumpIfFalse @280; Jump @176; Jump @280; LoadReal 0 0; PushReal 1; " +
             call(OpCode::CallNativeReal, PLUS) + "; StoreReal 0 0; PopReal; Jump @72; ReturnVoid"},
        {"while (1) while (1) break 2;",
         "PushReal 1; JumpIfFalse @120; PushReal 1; JumpIfFalse @104; Jump @120; Jump @36; Jump @0; ReturnVoid"},
        {"return;", "ReturnVoid; ReturnVoid"},
    };
    for (const Case& c : cases) EXPECT_EQ(compiled(c.source), c.code) << c.source;
}

// Every function ends with a return of its type's default value, so running off the end of a body
// still leaves a result for the caller. Arrays are built from zero elements. The last case shows
// that the default follows an explicit return too, although it can't be reached there.
TEST_F(CodeGenTest, DefaultReturnByType) {
    struct Case {
        const char* source;
        const char* code;
    } cases[] = {
        {"function real f() {}", "PushReal 0; ReturnReal"},
        {"function real[] f() {}", "MakeRealArray 0; ReturnRealArray"},
        {"function real[][] f() {}", "MakeRealArray2D 0; ReturnRealArray2D"},
        {"function string f() {}", "PushString 0; ReturnString"},
        {"function string[] f() {}", "MakeStringArray 0; ReturnStringArray"},
        {"function string[][] f() {}", "MakeStringArray2D 0; ReturnStringArray2D"},
        {"function void f() {}", "ReturnVoid"},
        {"function real f() { return 1; }", "PushReal 1; ReturnReal; PushReal 0; ReturnReal"},
    };
    for (const Case& c : cases) EXPECT_EQ(compiled(c.source, 1), c.code) << c.source;
}

// Functions finish in another order than their indices: b, declared inside a, gets the last
// index but finishes first, and main finishes last. The code is still laid out by index, and
// main's jump, emitted after all the others had finished, keeps its target.
TEST_F(CodeGenTest, NestedFunctionsAreLaidOutInIndexOrder) {
    // The main block declares a and c first, as 1 and 2, and b gets 3 when the body of a is
    // compiled. Main's JumpIfFalse targets byte 104 counted from main's own start, so moving code
    // blocks around must not alter it.
    compile("real x; function real a() { function real b() { return 2; } return b(); }\n"
            "function real c() { return 3; } if (x) x = c();");
    ASSERT_EQ(program.functionInfos.size(), 4u);
    EXPECT_EQ(listing(0), "ClearReal 0 0; LoadReal 0 0; JumpIfFalse @104; CallFunction 2; StoreReal 0 0; PopReal; ReturnVoid");
    EXPECT_EQ(listing(1), "CallFunction 3; ReturnReal; PushReal 0; ReturnReal");
    EXPECT_EQ(listing(2), "PushReal 3; ReturnReal; PushReal 0; ReturnReal");
    EXPECT_EQ(listing(3), "PushReal 2; ReturnReal; PushReal 0; ReturnReal");
}

// Even an empty script has a main function, with an empty name and offset 0, and one entry in the
// string table.
TEST_F(CodeGenTest, EmptySourceIsOneReturn) {
    EXPECT_EQ(compiled(""), "ReturnVoid");
    ASSERT_EQ(program.functionInfos.size(), 1u);
    EXPECT_EQ(program.functionInfos[0].name, "");
    EXPECT_EQ(program.functionInfos[0].codeOffset, 0);
    EXPECT_EQ(program.strings.size(), 1u);
}

// Slots are counted per type and given back at the end of a block, so a and b both use real slot
// 0. The frame size is the highest number in use at once, here 1, not the number of declarations.
TEST_F(CodeGenTest, SiblingBlocksShareSlots) {
    EXPECT_EQ(compiled("{ real a; } { real b; string s; }"), "ClearReal 0 0; ClearReal 0 0; ClearString 0 0; ReturnVoid");
    EXPECT_EQ(program.functionInfos[0].types[Type::Real].frameSize, 1);
    EXPECT_EQ(program.functionInfos[0].types[Type::String].frameSize, 1);
}

// Parameters are numbered per type: a and b are real slots 0 and 1, s is string slot 0. The locals
// c and d follow as 2 and 3, giving a real frame of 4. Only the locals are cleared, since clearing
// a parameter would destroy the argument passed in.
TEST_F(CodeGenTest, ParametersTakeTheFirstSlotsOfTheirTypes) {
    EXPECT_EQ(compiled("function real f(real a, string s, real b) { { real c, d; } s; return b; }", 1),
              "ClearReal 2 1; ClearReal 3 1; LoadReal 1 1; ReturnReal; PushReal 0; ReturnReal");
    const FunctionInfo& f = program.functionInfos[1];
    EXPECT_EQ(f.types[Type::Real].argCount, 2);
    EXPECT_EQ(f.types[Type::String].argCount, 1);
    EXPECT_EQ(f.types[Type::Real].frameSize, 4);
    EXPECT_EQ(f.types[Type::String].frameSize, 1);
    EXPECT_EQ(f.types[Type::RealArray].frameSize, 0);
}

// A block declares all its functions before compiling any, so a function local to f comes
// after g, which shares f's block.
TEST_F(CodeGenTest, FunctionIndicesFollowDeclarationOrder) {
    compile("function void f() { function void h() {} h(); } function void g() {} f(); g();");
    ASSERT_EQ(program.functionInfos.size(), 4u);
    EXPECT_EQ(program.functionInfos[1].name, "f");
    EXPECT_EQ(program.functionInfos[2].name, "g");
    EXPECT_EQ(program.functionInfos[3].name, "h");
    EXPECT_EQ(listing(0), "CallFunction 1; CallFunction 2; ReturnVoid");
    EXPECT_EQ(listing(1), "CallFunction 3; ReturnVoid");
    // Main is two calls and a return, 16 + 16 + 12 = 44 bytes. f adds 16 + 12 = 28, and g and h
    // are one 12-byte return each.
    EXPECT_EQ(program.functionInfos[1].codeOffset, 44);
    EXPECT_EQ(program.functionInfos[2].codeOffset, 44 + 28);
    EXPECT_EQ(program.functionInfos[3].codeOffset, 44 + 28 + 12);
    EXPECT_EQ(program.code.size(), 44u + 28 + 12 + 12);
}

// The second operand of a variable instruction is the index of the function that declares it, not
// a nesting depth. Inside g, y belongs to f (1) and x to main (0).
TEST_F(CodeGenTest, LocalFunctionsReachEnclosingVariables) {
    compile("real x; function void f() { real y; function void g() { x = y; } }");
    EXPECT_EQ(listing(2), "LoadReal 0 1; StoreReal 0 0; PopReal; ReturnVoid");
}

TEST_F(CodeGenTest, FunctionsSeeEachOtherAndThemselves) {
    compile("function real a(real n) { return b(n); } function real b(real n) { return a(b(n)); }");
    EXPECT_EQ(listing(1), "LoadReal 0 1; CallFunction 2; ReturnReal; PushReal 0; ReturnReal");
    // The parameter of b has owner index 2 although b is declared at the top level, like a. In
    // a(b(n)) the argument is evaluated first, so the call of 2 precedes the call of 1.
    EXPECT_EQ(listing(2), "LoadReal 0 2; CallFunction 2; CallFunction 1; ReturnReal; PushReal 0; ReturnReal");
}

TEST_F(CodeGenTest, OverloadsAndBuiltinReplacement) {
    // The two overloads get indices 1 and 2 in order of declaration, and the argument type alone
    // decides which is called.
    EXPECT_EQ(compiled("function void f(real x) {} function void f(string s) {} f(\"a\"); f(1);"),
              "PushString 1; CallFunction 2; PushReal 1; CallFunction 1; ReturnVoid");
    // Same signature as a built-in: the script function wins; another signature leaves it.
    EXPECT_EQ(compiled("function real sqrt(real x) { return x; } sqrt(4);"), "PushReal 4; CallFunction 1; PopReal; ReturnVoid");
    EXPECT_EQ(compiled("function real sqrt(string x) { return 1; } sqrt(4);"),
              "PushReal 4; " + call(OpCode::CallNativeReal, SQRT) + "; PopReal; ReturnVoid");
    // The innermost declaration of a name and signature is the one called.
    EXPECT_EQ(compiled("function void f() {} { function void f() {} f(); } f();"),
              "CallFunction 2; CallFunction 1; ReturnVoid");
}

// The second print("a") reuses index 1, so four calls need only three table entries, counting
// entry 0.
TEST_F(CodeGenTest, StringConstantsAreInterned) {
    compile("print(\"a\"); print(\"b\"); print(\"a\"); print(\"\");");
    ASSERT_EQ(program.strings.size(), 3u);
    EXPECT_EQ(program.strings[1].view(), "a");
    EXPECT_EQ(program.strings[2].view(), "b");
    const std::string print = call(OpCode::CallNativeVoid, PRINT);
    EXPECT_EQ(listing(), "PushString 1; " + print + "; PushString 2; " + print + "; PushString 1; " + print +
                             "; PushString 0; " + print + "; ReturnVoid");
}

// The operand of a native call is an index into program.natives, so this table must list operators
// and then functions exactly as the registry does. A shift by one would make calls run a different
// handler without any compile error.
TEST_F(CodeGenTest, HandlersFollowNativeIndexOrder) {
    compile("");
    const auto& ops = builtins.operators();
    const auto& functions = builtins.functions();
    ASSERT_EQ(program.natives.size(), ops.size() + functions.size());
    for (size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(program.natives[i].function, ops[i].handler.function) << i;
    for (size_t i = 0; i < functions.size(); ++i)
        EXPECT_EQ(program.natives[ops.size() + i].function, functions[i].handler.function) << i;
}

// Both registrations of f below use this signature and differ only in return type, so a lookup by
// arguments has to choose between them.
constexpr TypeCode REAL_ARGUMENT[] = {Type::Real};

// Builds a small set of names by hand, so the expected indices do not depend on the built-in
// library. The generator comes last among the members because it is constructed from the three
// before it.
class LookupTest : public ::testing::Test {
protected:
    LookupTest() : generator(builtins, tree, program) {
        generator.registerOperator("-", true, Type::Real, Type::Real, Type::Void);
        generator.registerOperator("-", false, Type::Real, Type::Real, Type::Real);
        generator.registerBuiltinFunction("f", Type::Real, REAL_ARGUMENT);
        generator.registerBuiltinFunction("f", Type::String, REAL_ARGUMENT);
        // Takes index 0, the place of the main script, so the first function a test declares gets
        // index 1.
        generator.functionRecords.emplace_back();
    }

    Builtins builtins;
    SyntaxTree tree;
    Program program;
    CodeGenerator generator;
};

TEST_F(LookupTest, OperatorsAreToldApartByArity) {
    // Lookups return a position in the operator or function table, not a native index. Native
    // indices run on across both tables: two operators take 0 and 1, so the second f, at position
    // 1, has native index 3.
    EXPECT_EQ(generator.findUnaryOperator("-", Type::Real), 0);
    EXPECT_EQ(generator.findBinaryOperator("-", Type::Real, Type::Real), 1);
    EXPECT_EQ(generator.findBinaryOperator("-", Type::String, Type::Real), CodeGenerator::NOT_FOUND);
    EXPECT_EQ(generator.operators[1].nativeIndex, 1);
    EXPECT_EQ(generator.builtinFunctions[1].nativeIndex, 3);
    // A name too long for the index's key is found by searching the table.
    generator.registerOperator("<=>==", false, Type::Real, Type::Real, Type::Real);
    EXPECT_EQ(generator.findBinaryOperator("<=>==", Type::Real, Type::Real), 2);
    // A long name that was never registered must fail, and must not be taken for the registered
    // "-".
    EXPECT_EQ(generator.findUnaryOperator("-----", Type::Real), CodeGenerator::NOT_FOUND);
}

TEST_F(LookupTest, FunctionLookupAnswers) {
    // WRONG_ARGUMENTS means the name exists but no visible signature fits, NOT_FOUND that the name
    // itself is unknown. Scripts get a different error message for each.
    EXPECT_EQ(generator.findBuiltinFunction("f", {Type::Real}), 1);  // the later registration wins
    EXPECT_EQ(generator.findBuiltinFunction("f", {Type::String}), CodeGenerator::WRONG_ARGUMENTS);
    EXPECT_EQ(generator.findBuiltinFunction("g", {Type::Real}), CodeGenerator::NOT_FOUND);
    generator.declareFunction("g", Type::Void);
    // Extends the function declared last, so the parameters of a function must be added before the
    // next declaration. Here the first g becomes g(real) and the second stays g().
    generator.addParameterType(Type::Real);
    generator.declareFunction("g", Type::Void);
    EXPECT_EQ(generator.findScriptFunction("g", {}), 2);
    EXPECT_EQ(generator.findScriptFunction("g", {Type::Real}), 1);
    EXPECT_EQ(generator.findScriptFunction("g", {Type::Real, Type::Real}), CodeGenerator::WRONG_ARGUMENTS);
    // Hides the latest declaration, g() with index 2. The name is still known through g(real), so
    // the answer is WRONG_ARGUMENTS.
    generator.popVisibleFunction();
    EXPECT_EQ(generator.findScriptFunction("g", {}), CodeGenerator::WRONG_ARGUMENTS);
    EXPECT_EQ(generator.findScriptFunction("h", {}), CodeGenerator::NOT_FOUND);
}

// While a signature grows one parameter at a time, it passes through the signatures of other
// functions of the same name, which must stay found.
TEST_F(LookupTest, LongerSignaturesLeaveShorterOnesFound) {
    constexpr TypeCode twoReals[] = {Type::Real, Type::Real};
    // On its way to (real, real) the new f passes through (real), which must still lead to entry 1
    // afterwards.
    generator.registerBuiltinFunction("f", Type::Real, twoReals);
    EXPECT_EQ(generator.findBuiltinFunction("f", {Type::Real}), 1);
    EXPECT_EQ(generator.findBuiltinFunction("f", {Type::Real, Type::Real}), 2);
    generator.declareFunction("g", Type::Void);
    // Until its parameter is added, this second g has the same signature as the first and hides
    // it. Once it has become g(real), g() must lead to 1 again.
    generator.declareFunction("g", Type::Void);
    generator.addParameterType(Type::Real);
    EXPECT_EQ(generator.findScriptFunction("g", {}), 1);
    EXPECT_EQ(generator.findScriptFunction("g", {Type::Real}), 2);
    generator.popVisibleFunction();
    EXPECT_EQ(generator.findScriptFunction("g", {}), 1);
    EXPECT_EQ(generator.findScriptFunction("g", {Type::Real}), CodeGenerator::WRONG_ARGUMENTS);
}

// The search gives the latest declaration of a name, whatever its type. Popping must happen in
// reverse order of declaration, as at the end of a block, for the outer x at index 0 to reappear.
TEST_F(LookupTest, InnerVariablesHideOuterOnesUntilPopped) {
    generator.declareVariable("x", Type::Real, false, {});
    generator.declareVariable("x", Type::String, false, {});
    EXPECT_EQ(generator.findVariable("x"), 1);
    generator.popVariable();
    EXPECT_EQ(generator.findVariable("x"), 0);
    EXPECT_EQ(generator.findVariable("y"), CodeGenerator::NOT_FOUND);
}

}  // namespace
}  // namespace Norv
