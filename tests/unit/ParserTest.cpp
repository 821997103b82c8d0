/*
 * Checks the parser by the trees it builds, the errors it throws and its behaviour on huge or
 * random input. Parsed tokenizes a source, parses it into a tree it owns and makes that tree the
 * one print reads names from; shape turns the top-level statements into text that a table of cases
 * can compare. Declarations and jump targets don't appear in that text, so their tests walk the
 * nodes directly. expectErrors compares the message, position and length of a thrown
 * ParseErrorException. The deep-nesting tests follow child pointers in loops, because print is
 * recursive.
 */
#include "engine/frontend/Parser.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

using namespace Norv;

namespace {

using Node = AbstractSyntaxTree_Node;

// Declared early because list and join call print, which in turn calls them for child nodes.
std::string print(const Node* node);

// The tree that print reads names from: nodes keep only where their names stand.
const SyntaxTree* printedTree = nullptr;

std::string nameOf(const Node* node) { return std::string(printedTree->nameOf(*node)); }

// Accepts null and returns null for it, so a chain of lookups on absent children needs no separate
// check.
template <class T>
const T* as(const Node* node) {
    return node != nullptr ? node->as<T>() : nullptr;
}

// Takes a fixed set of parts and keeps the absent ones visible: head "if" with a condition, a
// block and a null else gives "(if a (block) _)", so a missing else can't be confused with an
// empty one.
std::string list(std::string_view head, std::initializer_list<const Node*> parts) {
    std::string out = "(";
    out += head;
    for (const Node* part : parts) out += ' ' + print(part);
    return out + ')';
}

// The caller passes the opening text in out and the closing text in close. Since a space precedes
// each node, "[" with 1 and 2 and the close " ]" gives "[ 1 2 ]", while a call without arguments
// stays "(call f)".
template <class Container>
std::string join(std::string out, const Container& nodes, const char* close) {
    for (const Node* node : nodes) out += ' ' + print(node);
    return out + close;
}

// The tree as an S-expression: operators as (op operands...), calls as (call f args...),
// indexing as (at array index), literals as [elements] or [:type], absent parts as "_".
std::string print(const Node* node) {
    if (node == nullptr) return "_";
    if (auto* n = as<AbstractSyntaxTree_Node_Number>(node)) {
        std::ostringstream text;
        // The default stream format keeps six significant digits, so expected trees should use
        // short numbers.
        text << n->value;
        return text.str();
    }
    // Prints the string's value, not its source text: an escape such as \n comes out as a real
    // line break, and quotes inside the value are not escaped.
    if (auto* n = as<AbstractSyntaxTree_Node_String>(node)) return '"' + std::string(n->text()) + '"';
    if (as<AbstractSyntaxTree_Node_Variable>(node)) return nameOf(node);
    if (auto* n = as<AbstractSyntaxTree_Node_UnaryOperator>(node)) return list(nameOf(n), {n->operand});
    if (auto* n = as<AbstractSyntaxTree_Node_BinaryOperator>(node))
        return list(nameOf(n), {n->left, n->right});
    if (auto* n = as<AbstractSyntaxTree_Node_FunctionCall>(node)) return join("(call " + nameOf(n), n->arguments, ")");
    if (auto* n = as<AbstractSyntaxTree_Node_ArrayAccessor>(node)) return list("at", {n->array, n->index});
    // An empty element list stands for a typed literal such as [real], since the parser rejects "[
    // ]" without a type. That is why the element type is printed in that case.
    if (auto* n = as<AbstractSyntaxTree_Node_ArrayConstructor>(node))
        return n->elements.empty() ? "[:" + typeName(n->elementType) + "]" : join("[", n->elements, " ]");
    if (auto* n = as<AbstractSyntaxTree_Node_Block>(node)) return join("(block", n->statements, ")");
    if (auto* n = as<AbstractSyntaxTree_Node_IfElse>(node))
        return list("if", {n->condition, n->thenBlock, n->elseBlock});
    if (auto* n = as<AbstractSyntaxTree_Node_WhileLoop>(node)) return list("while", {n->condition, n->body});
    if (auto* n = as<AbstractSyntaxTree_Node_ForLoop>(node))
        return list("for", {n->init, n->condition, n->increment, n->body});
    if (auto* n = as<AbstractSyntaxTree_Node_Return>(node)) return list("return", {n->value});
    // The depth is not shown: "break 2" and "break" both print as "(break)". The JumpTargets test
    // checks where they lead.
    if (as<AbstractSyntaxTree_Node_Break>(node)) return "(break)";
    if (as<AbstractSyntaxTree_Node_Continue>(node)) return "(continue)";
    if (auto* n = as<AbstractSyntaxTree_Node_LocalFunction>(node))
        return list("function " + std::string(n->name), {n->body});
    // A node kind that has no branch above prints as "?", so it shows up as a mismatch in the
    // expected text.
    return "?";
}

// Keeps the tokenizer and the tree together, so that nodes and names can be inspected for as long
// as the object lives.
struct Parsed {
    Tokenizer tokens;
    SyntaxTree tree;

    // An error from tokenizing or parsing leaves the constructor as ParseErrorException. In that
    // case printedTree keeps its old value, as the assignment comes last.
    explicit Parsed(std::string_view source) {
        tokens.tokenize(source);
        Parser(tokens, tree).parse();
        printedTree = &tree;
    }
    std::string_view name(const VariableDeclaration& declaration) const { return tree.nameAt(declaration.pos); }
    const AbstractSyntaxTree_Node_Block& body() const { return *tree.root->body; }
    // Uses at(), so a tree with too few statements fails the test with an exception instead of
    // reading past the end.
    const Node* statement(size_t i) const { return body().statements.at(i); }
};

// The top-level statements, printed and separated by spaces.
std::string shape(std::string_view source) {
    Parsed parsed(source);
    std::string out;
    // Visits statements only; variables and functions are kept in separate lists of the block, so
    // a source with nothing but declarations gives an empty string.
    for (const Node* s : parsed.body().statements) {
        if (!out.empty()) out += ' ';
        out += print(s);
    }
    return out;
}

// The expected error. A length of 0 goes with errors at the end of the source, where no token is
// left to mark: "return 1" has 8 characters and fails at position 8.
struct ErrorCase {
    const char* source;
    const char* message;
    uint32_t pos;
    uint32_t length;
};

void expectErrors(std::initializer_list<ErrorCase> cases) {
    for (const ErrorCase& c : cases) {
        try {
            Parsed parsed(c.source);
            // Records the failure without leaving the loop, so the remaining cases still run.
            // Reaching this line means that the source parsed although an error was expected.
            ADD_FAILURE() << "no error for " << c.source;
        } catch (const ParseErrorException& e) {
            EXPECT_STREQ(e.message, c.message) << c.source;
            EXPECT_EQ(e.pos, c.pos) << c.source;
            EXPECT_EQ(e.length, c.length) << c.source;
        }
    }
}

}  // namespace

// Even a source without tokens gives a root: an unnamed void function at position 0 with length 0
// and an empty body, so users of the tree need no null check for it.
TEST(Parser, EmptyScript) {
    Parsed parsed("  // nothing\n");
    const AbstractSyntaxTree_Node_LocalFunction& root = *parsed.tree.root;
    EXPECT_EQ(root.name, "");
    EXPECT_EQ(root.returnType, Type::Void);
    EXPECT_TRUE(root.arguments.empty());
    EXPECT_EQ(root.pos, 0u);
    EXPECT_EQ(root.length(), 0u);
    EXPECT_TRUE(root.body->variables().empty());
    EXPECT_TRUE(root.body->functions().empty());
    EXPECT_TRUE(root.body->statements.empty());
}

// Several levels differ from C. The operators &&, || and ^^ share one level and group from the
// left, as do &, | and ^, which bind tighter than ==. A prefix operator takes in the tighter
// binary operators after it: "-a * b" negates the product, but "-a + b" negates just a. Likewise !
// covers a following == but not &&. The case "-a = b" shows that the parser accepts an assignment
// to something that is not a variable.
TEST(Parser, PrecedenceAssociativityAndPrefixOperators) {
    struct Case {
        const char* source;
        const char* tree;
    } cases[] = {
        {"1 + 2 * 3;", "(+ 1 (* 2 3))"},
        {"(1 + 2) * 3;", "(* (+ 1 2) 3)"},
        {"a - b - c;", "(- (- a b) c)"},
        {"a / b % c;", "(% (/ a b) c)"},
        {"a = b = c;", "(= a (= b c))"},
        {"a = b += c;", "(= a (+= b c))"},
        {"a -= b *= c /= d;", "(-= a (*= b (/= c d)))"},
        {"a || b && c;", "(&& (|| a b) c)"},
        {"a ^^ b || c;", "(|| (^^ a b) c)"},
        {"a & b == c;", "(== (& a b) c)"},
        {"a | b ^ c;", "(^ (| a b) c)"},
        {"a << b + c;", "(<< a (+ b c))"},
        {"a < b != c >= d;", "(>= (!= (< a b) c) d)"},
        {"-a * b;", "(- (* a b))"},
        {"!a == b;", "(! (== a b))"},
        {"~a << b;", "(~ (<< a b))"},
        {"-a + b;", "(+ (- a) b)"},
        {"!a && b;", "(&& (! a) b)"},
        {"a * -b + c;", "(+ (* a (- b)) c)"},
        {"- -a;", "(- (- a))"},
        {"+a;", "(+ a)"},
        {"-a[i];", "(- (at a i))"},
        {"a + b[i];", "(+ a (at b i))"},
        {"a[1][2];", "(at (at a 1) 2)"},
        {"a[i + 1] = -x;", "(= (at a (+ i 1)) (- x))"},
        {"x = -a[1] * f(b, 2);", "(= x (- (* (at a 1) (call f b 2))))"},
        {"-a = b;", "(= (- a) b)"},
        {"5; -x;", "5 (- x)"},
    };
    for (const Case& c : cases) EXPECT_EQ(shape(c.source), c.tree) << c.source;
}

// A type name in brackets makes an empty array literal, with up to two [] suffixes and spaces
// allowed between the tokens. Calls and literals nest freely as arguments and elements, and a
// literal can be indexed at once.
TEST(Parser, CallsAndArrayLiterals) {
    struct Case {
        const char* source;
        const char* tree;
    } cases[] = {
        {"f();", "(call f)"},
        {"f (a, b);", "(call f a b)"},
        {"f(g(1), [2], h());", "(call f (call g 1) [ 2 ] (call h))"},
        {"[1, 2, 3];", "[ 1 2 3 ]"},
        {"[x];", "[ x ]"},
        {"[[1], [2, 3]];", "[ [ 1 ] [ 2 3 ] ]"},
        {"[real];", "[:real]"},
        {"[string [ ] ];", "[:string[]]"},
        {"[real[][]];", "[:real[][]]"},
        {"x = [\"a\" + \"b\"][0];", "(= x (at [ (+ \"a\" \"b\") ] 0))"},
    };
    for (const Case& c : cases) EXPECT_EQ(shape(c.source), c.tree) << c.source;
}

// Nodes find their names from their character positions, which fall behind the byte
// offsets after every character of several bytes: in literals, comments and a byte-order mark.
TEST(Parser, NamesAfterCharactersOfSeveralBytes) {
    // In the first case y is character 11 but byte 14, because the two characters in the literal
    // take 2 + 3 bytes. The escape case checks the opposite trap: \n is two characters in the
    // source but one in the value, and positions must follow the source. The byte-order mark is a
    // separate literal because the letter a after \xBF would be read as another hex digit.
    struct Case {
        const char* source;
        const char* tree;
    } cases[] = {
        {"x = \"\xC3\xA9\xE2\x82\xAC\" + y; z -= f(\"\xE6\x97\xA5\", w);",
         "(= x (+ \"\xC3\xA9\xE2\x82\xAC\" y)) (-= z (call f \"\xE6\x97\xA5\" w))"},
        {"/* \xC3\xBC */ a = b; // \xC3\xB6\n c;", "(= a b) c"},
        {"\xEF\xBB\xBF" "a = -b;", "(= a (- b))"},
        {"s = \"\xC3\xA9\\n\" + t;", "(= s (+ \"\xC3\xA9\n\" t))"},
    };
    for (const Case& c : cases) EXPECT_EQ(shape(c.source), c.tree) << c.source;
    // Declarations find their names by position too: x is character 23 but byte 24, after the
    // two-byte character in the comment.
    Parsed parsed("string s; /* \xC3\xA9 */ real x;");
    EXPECT_EQ(parsed.name(parsed.body().variables().at(1)), "x");
}

// A branch or loop body is wrapped in a block even without braces, and a lone ";" as the body
// gives an empty block. Elsewhere an extra ";" adds no statement. An else belongs to the nearest
// open if, and "else if" becomes an else block that holds the second if. Omitted parts of a for
// and a return without a value are null.
TEST(Parser, Statements) {
    struct Case {
        const char* source;
        const char* tree;
    } cases[] = {
        {"if (a) b = 1; else b = 2;", "(if a (block (= b 1)) (block (= b 2)))"},
        {"if (c) x = 1;", "(if c (block (= x 1)) _)"},
        {"if (a) if (b) x = 1; else x = 2;", "(if a (block (if b (block (= x 1)) (block (= x 2)))) _)"},
        {"if (a) { } else { }", "(if a (block) (block))"},
        {"if (a) ; else ;", "(if a (block) (block))"},
        {"if (a) x; else if (b) y; else z;", "(if a (block x) (block (if b (block y) (block z))))"},
        {"while (i < 3) { i += 1; f(i); }", "(while (< i 3) (block (+= i 1) (call f i)))"},
        {"for (;;) x = 1;", "(for _ _ _ (block (= x 1)))"},
        {"for (i = 0; i < n; i += 1) { }", "(for (= i 0) (< i n) (+= i 1) (block))"},
        {"for (; i;) ;", "(for _ i _ (block))"},
        {"return; return x + 1;", "(return _) (return (+ x 1))"},
        {"{ x; { y; } ; }", "(block x (block y))"},
        {";;", ""},
        {"while (1) while (1) { break 2; continue; }",
         "(while 1 (block (while 1 (block (break) (continue)))))"},
    };
    for (const Case& c : cases) EXPECT_EQ(shape(c.source), c.tree) << c.source;
}

// Depth 1, the default, is the innermost loop and 2 the one around it. The jump nodes stay in the
// statements of the inner body, while the loop they target lists them again: "break 2" is in
// outer->breaks(), the plain "continue" in inner->continues(). Comparing pointers proves that both
// places refer to the same node.
TEST(Parser, JumpTargets) {
    Parsed parsed("while (1) for (;;) { break 2; continue; break; continue 2; }");
    auto* outer = as<AbstractSyntaxTree_Node_WhileLoop>(parsed.statement(0));
    auto* inner = as<AbstractSyntaxTree_Node_ForLoop>(outer->body->statements.at(0));
    const auto& jumps = inner->body->statements;
    // These sizes are asserted because the [0] accesses below would be invalid on an empty list.
    ASSERT_EQ(outer->breaks().size(), 1u);
    ASSERT_EQ(outer->continues().size(), 1u);
    ASSERT_EQ(inner->breaks().size(), 1u);
    ASSERT_EQ(inner->continues().size(), 1u);
    EXPECT_EQ(outer->breaks()[0], jumps.at(0));
    EXPECT_EQ(inner->continues()[0], jumps.at(1));
    EXPECT_EQ(inner->breaks()[0], jumps.at(2));
    EXPECT_EQ(outer->continues()[0], jumps.at(3));
}

TEST(Parser, Declarations) {
    Parsed parsed(
        "real x, y; real[][] m; string [ ] [ ] t;\n"
        "function real f(real a, string[] b) { return a; }\n"
        "function void g() ;\n"
        "function real h() return 1;\n"
        "function string[][] k(real[][] q) { function void inner() { } }\n");
    const auto& variables = parsed.body().variables();
    ASSERT_EQ(variables.size(), 4u);
    EXPECT_EQ(parsed.name(variables[0]), "x");
    // A declaration is located by its name, not its type: "real " takes 5 characters, so x is at 5
    // with length 1.
    EXPECT_EQ(variables[0].pos, 5u);
    EXPECT_EQ(variables[0].length, 1u);
    EXPECT_EQ(parsed.name(variables[1]), "y");
    EXPECT_EQ(variables[2].type, Type::RealArray2D);
    EXPECT_EQ(variables[3].type, Type::StringArray2D);
    // Declarations go into the block's own lists and leave no statement behind.
    EXPECT_TRUE(parsed.body().statements.empty());

    const auto& functions = parsed.body().functions();
    ASSERT_EQ(functions.size(), 4u);
    const AbstractSyntaxTree_Node_LocalFunction& f = *functions[0];
    EXPECT_EQ(f.name, "f");
    EXPECT_EQ(f.returnType, Type::Real);
    ASSERT_EQ(f.arguments.size(), 2u);
    EXPECT_EQ(parsed.name(f.arguments[0]), "a");
    EXPECT_EQ(f.arguments[0].type, Type::Real);
    EXPECT_EQ(parsed.name(f.arguments[1]), "b");
    EXPECT_EQ(f.arguments[1].type, Type::StringArray);
    // The first line has 41 characters with its line break, and b is 33 characters into the
    // second: 41 + 33 = 74.
    EXPECT_EQ(f.arguments[1].pos, 74u);
    EXPECT_EQ(print(f.body), "(block (return a))");
    EXPECT_EQ(f.pos, 41u);
    // A function and its body both stand at the "function" keyword, so the length is 8, not that
    // of the function's name or text.
    EXPECT_EQ(f.body->pos, 41u);
    EXPECT_EQ(f.body->length(), 8u);

    EXPECT_EQ(functions[1]->returnType, Type::Void);
    // A bare ";" after the parameter list is a complete, empty body, and a single statement
    // without braces works as well.
    EXPECT_EQ(print(functions[1]->body), "(block)");
    EXPECT_EQ(print(functions[2]->body), "(block (return 1))");
    EXPECT_EQ(functions[3]->returnType, Type::StringArray2D);
    EXPECT_EQ(functions[3]->arguments.at(0).type, Type::RealArray2D);
    EXPECT_EQ(functions[3]->body->functions().at(0)->name, "inner");
}

// A name declared inside a body belongs to the nearest block, even if that block exists only
// implicitly: "if (a) real y;" puts y into the then block. Nothing may leak into the root's
// variables, as the last check confirms.
TEST(Parser, DeclarationsGoToTheCurrentBlock) {
    Parsed parsed("while (1) { real x; function void f() { string s; } } if (a) real y;");
    auto* loop = as<AbstractSyntaxTree_Node_WhileLoop>(parsed.statement(0));
    EXPECT_EQ(parsed.name(loop->body->variables().at(0)), "x");
    EXPECT_EQ(parsed.name(loop->body->functions().at(0)->body->variables().at(0)), "s");
    EXPECT_TRUE(loop->body->statements.empty());
    auto* branch = as<AbstractSyntaxTree_Node_IfElse>(parsed.statement(1));
    EXPECT_EQ(parsed.name(branch->thenBlock->variables().at(0)), "y");
    EXPECT_TRUE(parsed.body().variables().empty());
}

TEST(Parser, NodePositions) {
    Parsed parsed("if (a) { x = \"\xC3\xA9\" + b[1]; { } } while (1) ; for (;;) ;");
    auto* branch = as<AbstractSyntaxTree_Node_IfElse>(parsed.statement(0));
    // Compares positions in characters. The tree is printed just on failure, to name the node
    // concerned.
    auto expectAt = [](const Node* node, uint32_t pos, uint32_t length) {
        EXPECT_EQ(node->pos, pos) << print(node);
        EXPECT_EQ(node->length(), length) << print(node);
    };
    expectAt(branch, 0, 2);
    // The body of an if or a loop stands at the keyword even when it has braces, whereas a
    // free-standing block, checked below at 25, stands at its opening brace.
    expectAt(branch->thenBlock, 0, 2);
    EXPECT_EQ(branch->elseBlock, nullptr);
    auto* assignment = as<AbstractSyntaxTree_Node_BinaryOperator>(branch->thenBlock->statements.at(0));
    // Operator nodes stand at the operator, not at the start of the expression: the assignment is
    // at 11, its left side at 9.
    expectAt(assignment, 11, 1);
    expectAt(assignment->left, 9, 1);
    auto* sum = as<AbstractSyntaxTree_Node_BinaryOperator>(assignment->right);
    // Counted in bytes the plus would be at 18, because the character inside the string before it
    // takes two.
    expectAt(sum, 17, 1);
    // The literal's length includes both quotes: two quotes and one character make 3.
    expectAt(sum->left, 13, 3);
    // An array access stands at its opening bracket, so b[1] is found at 20 rather than at b,
    // which is at 19.
    expectAt(sum->right, 20, 1);
    expectAt(branch->thenBlock->statements.at(1), 25, 1);
    auto* loop = as<AbstractSyntaxTree_Node_WhileLoop>(parsed.statement(1));
    expectAt(loop, 31, 5);
    expectAt(loop->body, 31, 5);
    expectAt(as<AbstractSyntaxTree_Node_ForLoop>(parsed.statement(2))->body, 43, 3);
    // An else block, made only when an else follows, stands where its if does.
    Parsed withElse("x; if (a) ; else ;");
    expectAt(as<AbstractSyntaxTree_Node_IfElse>(withElse.statement(1))->elseBlock, 3, 2);
}

// Part of the type syntax: suffix reading and the void rule.
TEST(Parser, TypeErrors) {
    // At most two [] suffixes are read, so the third bracket in "real[][][] x" is taken where a
    // name should be. No suffix is read after void, which is why "void[]" fails at its bracket
    // with a complaint about the function name. Type names are case-sensitive: "Real x" is two
    // identifiers in a row.
    expectErrors({
        {"real[][][] x;", "Expected variable name.", 8, 1},
        {"real[ x;", "Expected ].", 6, 1},
        {"real[", "Unexpected end: expected ].", 5, 0},
        {"real[] [", "Unexpected end: expected ].", 8, 0},
        {"void v;", "Variables can't have type \"void\".", 0, 4},
        {"function void[] f() { }", "Expected function name.", 13, 1},
        {"function real f(void a) { }", "Arguments can't have type \"void\".", 16, 4},
        {"x = [void];", "Arrays can't have type \"void\".", 5, 4},
        {"Real x;", "Unexpected identifier: expected binary operator.", 5, 1},
    });
}

TEST(Parser, StatementErrors) {
    // The same kind of mistake is reported differently depending on what is open. Source that ends
    // inside an expression gives "Unexpected end.", while source that ends where a statement or a
    // closing brace is due gives "Braces mismatch.". A semicolon reached with a bracket still open
    // blames parentheses and brackets together, but an extra closer blames its own kind. An
    // invalid jump depth is marked at the number, or without one at the next token: "break;" fails
    // at 5. Fractions, 0 and 1e400 are rejected, and a function body doesn't see the loops around
    // it.
    expectErrors({
        {"return 1", "Unexpected end.", 8, 0},
        {"x = ", "Unexpected end.", 4, 0},
        {"if (", "Unexpected end.", 4, 0},
        {"return", "Unexpected end.", 6, 0},
        {"}", "Braces mismatch.", 0, 1},
        {"{ x; }}", "Braces mismatch.", 6, 1},
        {"{", "Braces mismatch.", 1, 0},
        {"if (a)", "Braces mismatch.", 6, 0},
        {"if (a) x; else", "Braces mismatch.", 14, 0},
        {"x = {", "Unexpected brace.", 4, 1},
        {"x }", "Unexpected brace.", 2, 1},
        {"if (a) }", "Unexpected brace.", 7, 1},
        {"x = real;", "Unexpected keyword.", 4, 4},
        {"else x = 1;", "Unexpected keyword.", 0, 4},
        {"x return;", "Unexpected keyword.", 2, 6},
        {"f(function", "Unexpected keyword.", 2, 8},
        {"if (a; ", "Unexpected semicolon.", 5, 1},
        {"if (;", "Unexpected semicolon.", 4, 1},
        {"x = ;", "Unexpected semicolon.", 4, 1},
        {"while (1 + ;", "Unexpected semicolon.", 11, 1},
        {"for (a; b; c;", "Unexpected semicolon.", 12, 1},
        {"for (;;;", "Unexpected semicolon.", 7, 1},
        {"x = (1;", "Parentheses/brackets mismatch.", 6, 1},
        {"x = a[1;", "Parentheses/brackets mismatch.", 7, 1},
        {"f(1;", "Parentheses/brackets mismatch.", 3, 1},
        {"x = 1);", "Parentheses mismatch.", 5, 1},
        {")", "Parentheses mismatch.", 0, 1},
        {"return );", "Parentheses mismatch.", 7, 1},
        {"for (a) x;", "Parentheses mismatch.", 6, 1},
        {"if () x;", "Unexpected parenthesis.", 4, 1},
        {"while ( ) x;", "Unexpected parenthesis.", 8, 1},
        {"real", "Unexpected end: expected variable name.", 4, 0},
        {"real x,", "Unexpected end: expected variable name.", 7, 0},
        {"real 5;", "Expected variable name.", 5, 1},
        {"real real;", "Unexpected keyword: expected variable name.", 5, 4},
        {"real x, else;", "Unexpected keyword: expected variable name.", 8, 4},
        {"real x", "Unexpected end: expected , or ;.", 6, 0},
        {"real x = 5;", "Expected , or ;.", 5, 1},
        {"function", "Unexpected end: expected return type.", 8, 0},
        {"function f() { }", "Expected return type.", 9, 1},
        {"function (", "Expected return type.", 9, 1},
        {"function real", "Unexpected end: expected function name.", 13, 0},
        {"function real (", "Expected function name.", 14, 1},
        {"function real if() { }", "Unexpected keyword: expected function name.", 14, 2},
        {"function real f", "Unexpected end: expected (.", 15, 0},
        {"if", "Unexpected end: expected (.", 2, 0},
        {"function real f {", "Expected (.", 16, 1},
        {"while x", "Expected (.", 6, 1},
        {"for {", "Expected (.", 4, 1},
        {"function real f(", "Unexpected end: expected argument type or ).", 16, 0},
        {"function real f(real a,", "Unexpected end: expected argument type.", 23, 0},
        {"function real f(x a)", "Expected argument type.", 16, 1},
        {"function real f(real a, )", "Expected argument type.", 24, 1},
        {"function real f(real", "Unexpected end: expected argument name.", 20, 0},
        {"function real f(real 1)", "Expected argument name.", 21, 1},
        {"function real f(real for)", "Unexpected keyword: expected argument name.", 21, 3},
        {"function real f(real a", "Unexpected end: expected , or ).", 22, 0},
        {"function real f(real a;", "Expected , or ).", 22, 1},
        {"while (1) break", "Unexpected end: expected number or ;.", 15, 0},
        {"while (1) continue x;", "Expected number or ;.", 19, 1},
        {"while (1) break 1", "Unexpected end: expected ;.", 17, 0},
        {"while (1) break 1 x", "Expected ;.", 18, 1},
        {"while (1) { break 2; }", "Invalid depth for continue/break.", 18, 1},
        {"break;", "Invalid depth for continue/break.", 5, 1},
        {"while (1) break 1.5;", "Invalid depth for continue/break.", 16, 3},
        {"while (1) break 0;", "Invalid depth for continue/break.", 16, 1},
        {"while (1) continue 1e400;", "Invalid depth for continue/break.", 19, 5},
        {"if (a) { continue; }", "Invalid depth for continue/break.", 17, 1},
        {"while (1) { function void f() { break; } }", "Invalid depth for continue/break.", 37, 1},
    });
}

TEST(Parser, ExpressionErrors) {
    // A run of operator characters is one token, so "--" is a single unknown operator of length 2
    // and "x=-1" fails at "=-"; a space between the two signs avoids this. Calls need a name
    // directly before the parenthesis, so neither (f) nor a[0] can be called. With mismatched
    // pairs the message follows the closer: "(a]" reports brackets and "[a)" parentheses.
    expectErrors({
        {"x = --a;", "Unknown unary operator.", 4, 2},
        {"x = !!a;", "Unknown unary operator.", 4, 2},
        {"x = * a;", "Unknown unary operator.", 4, 1},
        {"x=-1;", "Unknown binary operator.", 1, 2},
        {"a +- b;", "Unknown binary operator.", 2, 2},
        {"a ~ b;", "Unknown binary operator.", 2, 1},
        {"x y;", "Unexpected identifier: expected binary operator.", 2, 1},
        {"x 1;", "Unexpected number: expected binary operator.", 2, 1},
        {"x \"s\";", "Unexpected string: expected binary operator.", 2, 3},
        {"(f)(1);", "Unexpected parenthesis: expected binary operator.", 3, 1},
        {"a[0](1);", "Unexpected parenthesis: expected binary operator.", 4, 1},
        {"f(a, );", "Unexpected parenthesis.", 5, 1},
        {"x = (1 + );", "Unexpected parenthesis.", 9, 1},
        {"x = ();", "Unexpected parenthesis.", 5, 1},
        {"x = [a);", "Parentheses mismatch.", 6, 1},
        {"a[b);", "Parentheses mismatch.", 3, 1},
        {"x = [ ];", "Unexpected bracket.", 6, 1},
        {"x = [1, ];", "Unexpected bracket.", 8, 1},
        {"a[ ];", "Unexpected bracket.", 3, 1},
        {"(a];", "Brackets mismatch.", 2, 1},
        {"a];", "Brackets mismatch.", 1, 1},
        {"f(a];", "Brackets mismatch.", 3, 1},
        {"f(, a);", "Unexpected comma.", 2, 1},
        {"a[1, 2];", "Unexpected comma.", 3, 1},
        {"x, y;", "Unexpected comma.", 1, 1},
        {"(a, b);", "Unexpected comma.", 2, 1},
        {"x = [", "Unexpected end.", 5, 0},
        {"x = [real", "Unexpected end: expected ].", 9, 0},
        {"x = [real 1];", "Expected ].", 10, 1},
        {"x = [real[ 1];", "Expected ].", 11, 1},
        {"x = [real[][][]];", "Expected ].", 13, 1},
    });
}

// Tokens are scanned as the parser reads them, yet a lexical error after the first parse
// error is still the one reported.
TEST(Parser, LexicalErrorsTakePrecedence) {
    // In the first case the semicolon at 4 is already a parse error, yet the invalid character at
    // 8 is reported. The last case has no lexical error, so the parse error itself comes through.
    expectErrors({
        {"x = ; y # z", "Invalid character.", 8, 1},
        {"} 1.5.2", "Invalid number.", 2, 5},
        {"f(a]; \"abc", "Unexpected end of code: expected a \".", 10, 0},
        {"x = 1 +", "Unexpected end.", 7, 0},
    });
}

// The main robustness guarantee: no input makes the parser crash or recurse.
TEST(Parser, RandomTokenSoupParsesOrFailsCleanly) {
    // Duplicates shift the odds: two entries for ";" make the end of a statement twice as likely
    // as another single piece.
    const char* pieces[] = {"x", "1", "\"s\"", "(", ")", "[", "]", "{", "}", ",", ";", ";", "+", "-",
                            "=", "!", "*", "real", "string", "void", "function", "if", "else", "while",
                            "for", "break", "continue", "return", "f(", "2", "[real]", "real[]"};
    // A fixed seed gives the same sources on each run, so a failure can be repeated.
    std::mt19937 random(2024);
    int parsedCount = 0;
    for (int round = 0; round < 30000; ++round) {
        std::string source;
        // Draws 0 to 23 pieces, which includes the empty source. The space added after each piece
        // keeps neighbours apart: two "=" never join into "==".
        for (auto n = random() % 24; n > 0; --n) {
            source += pieces[random() % std::size(pieces)];
            source += ' ';
        }
        Tokenizer tokens;
        tokens.tokenize(source);
        SyntaxTree tree;
        try {
            Parser(tokens, tree).parse();
            ASSERT_NE(tree.root, nullptr);
            ++parsedCount;
        } catch (const ParseErrorException& e) {
            // An error may point at the end of the text but not beyond it, or the marked range
            // would not exist in the source.
            EXPECT_LE(e.pos + e.length, tokens.textLength) << source;
        }
    }
    // Guards the test itself: a parser that rejected nearly everything would otherwise pass.
    EXPECT_GT(parsedCount, 100);
}

TEST(Parser, GarbageBytesNeverCrash) {
    std::mt19937 random(99);
    for (int round = 0; round < 20000; ++round) {
        std::string source(random() % 60, ' ');
        // Draws byte values 0 to 127, so zero bytes and control characters occur but characters of
        // several bytes do not.
        for (char& c : source) c = static_cast<char>(random() % 128);
        Tokenizer tokens;
        SyntaxTree tree;
        try {
            // Tokenizing is inside the try here because arbitrary bytes often form no valid token.
            tokens.tokenize(source);
            Parser(tokens, tree).parse();
        } catch (const ParseErrorException& e) {
            EXPECT_LE(e.pos + e.length, tokens.textLength) << source;
        }
    }
}

TEST(Parser, MillionNestedParentheses) {
    constexpr size_t depth = 1000000;
    std::string source = "x = " + std::string(depth, '(') + "1" + std::string(depth, ')') + ";";
    // Parentheses leave no node in the tree, so the result is flat and the recursive print can
    // handle it.
    EXPECT_EQ(shape(source), "(= x 1)");
    // The end is at 4 + depth + 1 = depth + 5. Because depth is constexpr, the sum can be
    // converted to uint32_t inside braces; with a variable this would be a narrowing error. The
    // temporary string lives until the call returns, so the pointer from c_str() stays valid.
    expectErrors({{("x = " + std::string(depth, '(') + "1").c_str(), "Unexpected end.", depth + 5, 0}});
}

// A million-deep chain of operators: built without recursion and destroyed without it.
TEST(Parser, MillionNestedOperatorsBuildAndDestroyFlat) {
    constexpr size_t depth = 1000000;
    std::string source = "x = ";
    // The parenthesis separates the signs, since "--" would be read as one unknown operator.
    for (size_t i = 0; i < depth; ++i) source += "-(";
    source += "1" + std::string(depth, ')') + ";";
    Parsed parsed(source);
    auto* assignment = as<AbstractSyntaxTree_Node_BinaryOperator>(parsed.statement(0));
    size_t chain = 0;
    // Steps from operand to operand until the number is reached. Printing the tree instead would
    // recurse a million levels deep. The tree is destroyed when parsed leaves the scope, which
    // tests the second half of the promise.
    for (const Node* n = assignment->right; as<AbstractSyntaxTree_Node_UnaryOperator>(n) != nullptr; ++chain)
        n = as<AbstractSyntaxTree_Node_UnaryOperator>(n)->operand;
    EXPECT_EQ(chain, depth);
}

TEST(Parser, HundredThousandNestedBlocksAndStatements) {
    constexpr size_t depth = 100000;
    Parsed blocks(std::string(depth, '{') + std::string(depth, '}'));
    const Node* node = blocks.statement(0);
    // Starts at 1 because the outermost block is already in node; each step down adds one until an
    // empty block ends the walk.
    size_t nesting = 1;
    while (!as<AbstractSyntaxTree_Node_Block>(node)->statements.empty()) {
        node = as<AbstractSyntaxTree_Node_Block>(node)->statements[0];
        ++nesting;
    }
    EXPECT_EQ(nesting, depth);

    std::string loops;
    for (size_t i = 0; i < depth; ++i) loops += "while (1) ";
    // The loops have no braces, and a break of depth 100000 has to reach the outermost one, which
    // then lists exactly this jump.
    Parsed nestedLoops(loops + "break 100000;");
    EXPECT_EQ(as<AbstractSyntaxTree_Node_WhileLoop>(nestedLoops.statement(0))->breaks().size(), 1u);

    // The unclosed braces are noticed at the end of the source, at position depth with length 0.
    expectErrors({{std::string(depth, '{').c_str(), "Braces mismatch.", depth, 0}});
}

TEST(Parser, ReservedWordsAreExactlyTheEleven) {
    for (const char* word : {"real", "string", "void", "function", "if", "else", "while", "for", "continue",
                             "break", "return"})
        EXPECT_TRUE(isKeyword(word)) << word;
    // Near misses of the reserved words: other letter case, one letter too few or too many, a
    // common prefix, and the empty string.
    for (const char* word : {"Real", "print", "PI", "iff", "do", "true", "", "returns", "in", "fox", "els",
                             "While", "strinG", "continuE", "functions"})
        EXPECT_FALSE(isKeyword(word)) << word;
    // Words such as print, true and do are ordinary identifiers to the parser and can be called or
    // assigned.
    EXPECT_EQ(shape("print(PI); true = do;"), "(call print PI) (= true do)");
}

// A node's name is found from where it starts: the run of identifier or operator characters
// that begins there, whatever follows in the source.
TEST(Parser, NamesEndWhereTheirRunEnds) {
    struct Case {
        const char* text;
        const char* name;
    };
    // "+=-" is returned whole although it is no known operator, as the run is cut by character
    // class alone. Only the first element spells out Case, which is enough to fix the type of the
    // list.
    for (Case c : {Case{"abc+d", "abc"}, {"x_1(", "x_1"}, {"+=-y", "+=-"}, {"==1", "=="}, {"y", "y"}, {"", ""}})
        EXPECT_EQ(std::string_view(NameText(c.text)), c.name) << c.text;
    // The texts differ after the name, but both runs are "ab", so what follows must not affect
    // equality.
    EXPECT_EQ(NameText("ab;"), NameText("ab+"));
    // Without spaces the names are separated just by the change from identifier to operator
    // characters or by a semicolon.
    EXPECT_EQ(shape("a+=b;x=y+z;"), "(+= a b) (= x (+ y z))");
}
