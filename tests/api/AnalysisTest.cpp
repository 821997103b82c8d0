/*
 * Pins down what an analysis answers about small scripts: its diagnostics, then symbols, hovers,
 * completions, signature help, token classes, outline and folds. The tests take an engine from
 * hostEngine, analyze a source text and ask about positions, which at mostly finds by searching
 * that text, so few numbers are written by hand. FIXTURE is shared by the tests of symbols, of
 * positions and of signature help, so an edit to it reaches all three. Lists are often compared
 * whole, which makes their order part of what is tested.
 */
#include "norv/Norv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Norv;

// The description matters as much as the function: hovers, symbols, completions and the JSON
// listing are compared with it word for word. The body is empty because no test runs this print;
// its parameter and result types give the signature.
Engine hostEngine() {
    Engine engine;
    engine.addFunction("print", [](std::string_view) {}, "Writes the text and a line break.");
    return engine;
}

// Finds the first occurrence only, so a search text often carries some of what follows it to pick
// out a later use. find counts bytes while the analysis counts characters, and the two agree
// because the sources searched here are plain ASCII. A text that does not occur is not reported
// here: npos plus the offset is cut to 32 bits.
uint32_t at(const std::string& source, std::string_view text, size_t offset = 0) {
    return static_cast<uint32_t>(source.find(text) + offset);
}

struct Expected {
    std::string message;
    uint32_t position;
};

// The errors must be the complete list in the order the analysis gives them; an empty list means
// the script has none.
struct ErrorsCase {
    const char* what;
    std::string source;
    std::vector<Expected> errors;
};

// After an error the parser resumes at the next statement, brace or declaration, and the
// checker at the next statement; an unknown name is reported once per function, and an
// expression with an error says nothing more about its type.
TEST(AnalysisTest, ReportsEveryErrorWithoutCascades) {
    // The order is not that of the positions: in "checker goes on" the y in the body of f, at 55,
    // comes before the x of the main code, at 0, and the second x, at 7, is not repeated. An error
    // of an earlier stage also hides later ones: in "lexical errors come first" the missing value
    // at 4 goes unreported because 1.2.3 at 10 and # at 21 are already wrong as tokens.
    const std::vector<ErrorsCase> cases = {
        {"next statement", "x = 1 +;\nreal y;\ny = ;", {{"Unexpected semicolon.", 7}, {"Unexpected semicolon.", 21}}},
        {"a brace keeps its block", "real x;\nif (x { x = 1; }\nx = $;",
         {{"Unexpected brace.", 14}, {"Unknown unary operator.", 29}}},
        {"next declaration", "function real f(real a { return a; }\nfunction real g() return 1 +;\nreal z;\nz = 1 2;",
         {{"Expected , or ).", 23}, {"Unexpected semicolon.", 65}, {"Unexpected number: expected binary operator.", 81}}},
        {"end of text", "while (1) { x = (1;", {{"Parentheses/brackets mismatch.", 18}, {"Braces mismatch.", 19}}},
        {"checker goes on", "x = 1;\nx = 2;\nreal s;\ns = \"a\" - 1;\nfunction void f() { y = 1; y = 2; }",
         {{"Unknown variable.", 55}, {"Unknown variable.", 0}, {"Wrong operand types.", 30}}},
        {"no cascades", "real u;\nif (v) { u = \"s\"; }\nwhile (\"s\" + v) { }\nfor (v = 1; \"s\"; v = 2) u = v;",
         {{"Unknown variable.", 12}, {"Wrong assignment type.", 17}, {"Condition type is not \"real\".", 48}}},
        {"lexical errors come first", "x = ;\ny = 1.2.3;\nz = #;", {{"Invalid number.", 10}, {"Invalid character.", 21}}},
        {"a script that compiles", "real x; x = 1;", {}},
    };
    Engine engine = hostEngine();
    for (const ErrorsCase& c : cases) {
        std::vector<Diagnostic> found = engine.analyze(c.source).diagnostics();
        // A different count must stop the test, since the loop below uses one index for both
        // lists.
        ASSERT_EQ(found.size(), c.errors.size()) << c.what;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].message, c.errors[i].message) << c.what << " #" << i;
            EXPECT_EQ(found[i].span.position, c.errors[i].position) << c.what << " #" << i;
        }
    }
}

// While a script is being typed it rarely parses; what is open at the end is closed, so the
// declarations and uses around the unfinished statement are still known.
TEST(AnalysisTest, KnowsTheSymbolsOfAScriptBeingTyped) {
    // The text breaks off after a plus, inside a call-free expression, with a while block and a
    // function body still open. That must give one error, not one more for each brace left open.
    std::string source = "real total;\nfunction real f(real a) {\n  real b;\n  b = a + total;\n  while (b < 3) { b = a +";
    Analysis analysis = hostEngine().analyze(source);
    ASSERT_EQ(analysis.diagnostics().size(), 1u);
    EXPECT_EQ(analysis.diagnostics()[0].message, "Unexpected end.");
    // The search text runs on into the next line to reach the use of total in the body, not its
    // declaration, which comes first in the source.
    EXPECT_EQ(analysis.hover(at(source, "total;\n  while") + 1), "real total");
    ASSERT_TRUE(analysis.definition(at(source, "a + total")));
    // The definition is the name of the parameter: "a)" first occurs in the head of f, after the
    // type real.
    EXPECT_EQ(analysis.definition(at(source, "a + total"))->position, at(source, "a)"));
    std::vector<std::string> names;
    // The list also offers other kinds of names, which would tie this test to the set of builtins,
    // so only variables and parameters are kept.
    for (const Completion& c : analysis.completions(static_cast<uint32_t>(source.size())))
        if (c.kind == CompletionKind::Variable || c.kind == CompletionKind::Parameter) names.push_back(c.label);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "total"}));
}

// Positions count characters, and lines and columns are those of compile's report.
TEST(AnalysisTest, DiagnosticPlacesCountCharacters) {
    std::string source = "string s;\r\n\ts = \"\xC3\xA9\" + $;";
    Diagnostic first = hostEngine().analyze(source).diagnostics().at(0);
    EXPECT_EQ(first.message, "Unknown unary operator.");
    EXPECT_EQ(first.span.position, 22u);
    EXPECT_EQ(first.line, 2u);
    EXPECT_EQ(first.column, 11u);
}

// The two overloads of add differ in their types, so the call with numbers must pick the first and
// leave the second unused. The text starts right after the opening parenthesis, which puts the
// name total at position 5, a number the tests below rely on.
const std::string FIXTURE = R"(real total;
function real add(real a, real b) { return a + b; }
function string add(string a, string b) {
    real inner;
    return a + b;
}
total = add(1, 2) + pi;
print(to_string(total)); // done
)";

// Returns the first match, which is not enough to tell overloads apart. The reference points into
// the symbols of the analysis, so the analysis must outlive it. A missing symbol throws, which
// ends the test before anything is read through a bad iterator.
const Symbol& named(const Analysis& analysis, std::string_view name, SymbolKind kind) {
    const std::vector<Symbol>& symbols = analysis.symbols();
    auto found = std::find_if(symbols.begin(), symbols.end(),
                              [&](const Symbol& s) { return s.name == name && s.kind == kind; });
    if (found == symbols.end()) throw std::runtime_error("no symbol " + std::string(name));
    return *found;
}

TEST(AnalysisTest, SymbolsCarryKindTypeScopeExtentAndReferences) {
    Analysis analysis = hostEngine().analyze(FIXTURE);
    ASSERT_TRUE(analysis.diagnostics().empty());
    const Symbol& total = named(analysis, "total", SymbolKind::Global);
    EXPECT_EQ(total.type, ValueType::Real);
    // A scope of -1 means that no function encloses the symbol.
    EXPECT_EQ(total.scope, -1);
    EXPECT_EQ(total.nameSpan.position, 5u);
    // The declaration is not among the references: the two are the assignment and the argument of
    // to_string.
    EXPECT_EQ(total.references.size(), 2u);
    EXPECT_EQ(total.references[0].position, at(FIXTURE, "total ="));

    const std::vector<Symbol>& symbols = analysis.symbols();
    // Both overloads are functions named add, so the result type has to tell them apart.
    auto stringAdd = std::find_if(symbols.begin(), symbols.end(),
                                  [](const Symbol& s) { return s.name == "add" && s.type == ValueType::String; });
    ASSERT_NE(stringAdd, symbols.end());
    EXPECT_EQ(stringAdd->signature(), "string add(string a, string b)");
    EXPECT_EQ(stringAdd->extent.position, at(FIXTURE, "function string"));
    // The end of an extent is exclusive: the offset of 1 steps past the closing brace.
    EXPECT_EQ(stringAdd->extent.end(), at(FIXTURE, "}\ntotal", 1));
    EXPECT_TRUE(stringAdd->references.empty());
    const Symbol& inner = named(analysis, "inner", SymbolKind::Local);
    // The scope of a local is the index of its function in the symbol list, so reordering that
    // list would break the link.
    EXPECT_EQ(inner.scope, stringAdd - symbols.begin());
    // The extent of a variable starts at its type, while nameSpan covers the name.
    EXPECT_EQ(inner.extent.position, at(FIXTURE, "real inner"));

    const Symbol& print = named(analysis, "print", SymbolKind::HostFunction);
    EXPECT_EQ(print.description, "Writes the text and a line break.");
    // A host function's signature starts with the word function and has no parameter names, unlike
    // that of a function declared in the script.
    EXPECT_EQ(print.signature(), "function void print(string)");
    EXPECT_EQ(named(analysis, "pi", SymbolKind::Constant).references.size(), 1u);
    EXPECT_EQ(named(analysis, "to_string", SymbolKind::Builtin).references.at(0).position, at(FIXTURE, "to_string"));
}

TEST(AnalysisTest, AnswersDefinitionReferencesAndHoverAtAPosition) {
    Analysis analysis = hostEngine().analyze(FIXTURE);
    uint32_t call = at(FIXTURE, "add(1", 2);
    ASSERT_TRUE(analysis.definition(call));
    // The search text "add(real" first occurs in the overload for numbers, the one that add(1, 2)
    // resolves to.
    EXPECT_EQ(analysis.definition(call)->position, at(FIXTURE, "add(real", 0));
    EXPECT_EQ(analysis.hover(call), "real add(real a, real b)");

    uint32_t use = at(FIXTURE, "total));");
    // The flag adds the declaration to the two uses, and it comes first, at position 5.
    std::vector<SourceSpan> all = analysis.references(use, true);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].position, 5u);
    EXPECT_EQ(analysis.references(use, false).size(), 2u);
    EXPECT_EQ(analysis.hover(at(FIXTURE, "total;") + 5), "real total");  // the end of the name counts

    EXPECT_EQ(analysis.hover(at(FIXTURE, "print")), "function void print(string)\nWrites the text and a line break.");
    // A host function has a hover but no place in the script to go to.
    EXPECT_FALSE(analysis.definition(at(FIXTURE, "print")));
    std::string builtin = analysis.hover(at(FIXTURE, "to_string"));
    EXPECT_TRUE(builtin.starts_with("function string to_string(real)\n")) << builtin;
    // The wording of a builtin's description is left open; it only has to be longer than ten
    // characters.
    EXPECT_GT(builtin.size(), std::string_view("function string to_string(real)\n").size() + 10);
    EXPECT_EQ(analysis.hover(at(FIXTURE, "done")), "");
    // This is the space between the equals sign and add, one position before the name starts.
    EXPECT_FALSE(analysis.symbolAt(at(FIXTURE, "= add", 1)));
}

// Keeps the order of the completions, so comparing the result also checks how they are sorted.
std::vector<std::string> labels(const std::vector<Completion>& completions) {
    std::vector<std::string> out;
    for (const Completion& c : completions) out.push_back(c.label);
    return out;
}

TEST(AnalysisTest, CompletesTheNamesVisibleThereNarrowedByThePartialName) {
    std::string source = "real value;\nfunction real f(real vx) { real vlocal; return v; }\nfunction real g() { return v; }\n";
    Analysis analysis = hostEngine().analyze(source);
    uint32_t inF = at(source, "v; }");
    // The position is just after the v, which makes v the partial name. The word void comes after
    // vx although it sorts before it, so it is not merged into the variables by alphabet.
    EXPECT_EQ(labels(analysis.completions(inF + 1)), (std::vector<std::string>{"value", "vlocal", "vx", "void"}));
    auto inG = static_cast<uint32_t>(source.rfind("v; }"));
    // Inside g the parameter and the local of f are gone; only the global remains beside void.
    EXPECT_EQ(labels(analysis.completions(inG + 1)), (std::vector<std::string>{"value", "void"}));

    // Seven characters on, the position is after "return " and before the v. Only text to the left
    // narrows the list, so names that do not start with v are offered too.
    std::vector<Completion> all = analysis.completions(at(source, "return v; }\nfunction real g") + 7);
    auto sine = std::find_if(all.begin(), all.end(), [](const Completion& c) { return c.label == "sin"; });
    ASSERT_NE(sine, all.end());
    EXPECT_EQ(sine->kind, CompletionKind::Builtin);
    EXPECT_EQ(sine->detail, "real sin(real)");
    auto print = std::find_if(all.begin(), all.end(), [](const Completion& c) { return c.label == "print"; });
    ASSERT_NE(print, all.end());
    EXPECT_EQ(print->kind, CompletionKind::HostFunction);
    EXPECT_EQ(print->description, "Writes the text and a line break.");

    std::string commented = "real x; // x";
    // Position 12 is the end of the text, still inside the comment, where nothing is offered even
    // though x is a known name.
    EXPECT_TRUE(hostEngine().analyze(commented).completions(12).empty());
    EXPECT_TRUE(hostEngine().analyze("real va").completions(7).empty());  // a new name
}

TEST(AnalysisTest, SignatureHelpListsOverloadsAndTheActiveArgument) {
    std::string source = FIXTURE + "total = add(1, sin(2";
    Analysis analysis = hostEngine().analyze(source);
    std::optional<SignatureHelp> inner = analysis.signatureHelp(static_cast<uint32_t>(source.size()));
    ASSERT_TRUE(inner);
    ASSERT_EQ(inner->overloads.size(), 1u);
    EXPECT_EQ(inner->overloads[0].label, "real sin(real)");
    EXPECT_EQ(inner->activeParameter, 0u);

    // The text ends in ", sin(2", so six characters back is the place between the comma and the
    // space: outside sin and in the second argument of add.
    std::optional<SignatureHelp> outer = analysis.signatureHelp(static_cast<uint32_t>(source.size() - 6));
    ASSERT_TRUE(outer);
    // Both overloads are listed, although the number already typed fits only the first.
    ASSERT_EQ(outer->overloads.size(), 2u);
    const SignatureHelp::Overload& first = outer->overloads[0];
    EXPECT_EQ(first.label, "real add(real a, real b)");
    ASSERT_EQ(first.parameters.size(), 2u);
    // A parameter is a pair of start and exclusive end within the label. For "real b" these are 17
    // and 23, so the length is 23 - 17 = 6.
    EXPECT_EQ(first.label.substr(first.parameters[1].first, first.parameters[1].second - first.parameters[1].first),
              "real b");
    EXPECT_EQ(outer->activeParameter, 1u);

    EXPECT_FALSE(analysis.signatureHelp(at(source, "real total") + 2));
}

TEST(AnalysisTest, SemanticTokensClassifyEveryToken) {
    std::string source = "real x; // c\nfunction void f(string s) { x = sin(x) + 1; print(s); }";
    std::vector<TokenClass> classes;
    std::vector<bool> declarations;
    Analysis analysis = hostEngine().analyze(source);
    for (const SemanticToken& token : analysis.semanticTokens()) {
        classes.push_back(token.tokenClass);
        declarations.push_back(token.declaration);
    }
    using enum TokenClass;
    // Brackets, braces and semicolons count as operators, and the host function print gets the
    // same class as the builtin sin.
    std::vector<TokenClass> expected = {Type,     Variable, Operator, Comment,  Keyword,  Type,     Function, Operator,
                                        Type,     Parameter, Operator, Operator, Variable, Operator, Builtin,  Operator,
                                        Variable, Operator, Operator, Number,   Operator, Builtin,  Operator, Parameter,
                                        Operator, Operator, Operator};
    EXPECT_EQ(classes, expected);
    // The indexes follow the list above: 1 is x where it is declared, 6 is the name f, and 12 is x
    // where it is assigned.
    EXPECT_TRUE(declarations[1]);
    EXPECT_TRUE(declarations[6]);
    EXPECT_FALSE(declarations[12]);
}

TEST(AnalysisTest, OutlineNestsFunctionsAndFoldingFollowsBracesAndComments) {
    std::string source = "real g;\nfunction real f() {\n  real l;\n  function void h() { }\n  return l;\n}\n/* a\n b */\n";
    Analysis analysis = hostEngine().analyze(source);
    std::vector<OutlineItem> outline = analysis.outline();
    ASSERT_EQ(outline.size(), 2u);
    EXPECT_EQ(outline[0].name, "g");
    EXPECT_EQ(outline[1].detail, "real f()");
    ASSERT_EQ(outline[1].children.size(), 2u);
    EXPECT_EQ(outline[1].children[0].name, "l");
    EXPECT_EQ(outline[1].children[1].name, "h");

    std::vector<FoldingRange> folds = analysis.foldingRanges();
    ASSERT_EQ(folds.size(), 2u);
    EXPECT_EQ(folds[0].startLine, 2u);
    EXPECT_EQ(folds[0].endLine, 6u);
    EXPECT_TRUE(folds[1].comment);
    EXPECT_EQ(folds[1].startLine, 7u);
}

TEST(AnalysisTest, HostFunctionsAreDescribedAndDeclarable) {
    Engine host = hostEngine();
    host.addFunction("scale", [](std::vector<double> v, double k) {
        for (double& x : v) x *= k;
        return v;
    });
    EXPECT_EQ(host.hostFunctionsJson(),
              R"([
  {
    "description": "Writes the text and a line break.",
    "name": "print",
    "parameters": [
      "string"
    ],
    "result": "void"
  },
  {
    "description": "",
    "name": "scale",
    "parameters": [
      "real[]",
      "real"
    ],
    "result": "real[]"
  }
])");

    Engine tool;
    // This engine receives only the descriptions and no code to call, which is enough to analyze
    // and compile scripts that use the functions.
    for (const FunctionDescription& function : host.hostFunctions()) tool.declareFunction(function);
    std::string source = "real[] v; v = scale([1, 2], 3); print(\"x\"); v = scale(1);";
    std::vector<Diagnostic> diagnostics = tool.analyze(source).diagnostics();
    // The first two calls match the declared types; only scale(1), which lacks an argument, is an
    // error.
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].message, "Wrong number or type of arguments.");
    EXPECT_EQ(tool.analyze("print(\"x\");").hover(1), "function void print(string)\nWrites the text and a line break.");

    Result<Script> script = tool.compile("print(\"x\");");
    ASSERT_TRUE(script);
    Instance instance(script.value());
    Result<void> run = instance.run();
    // The absence of the function shows only when the script runs, and then as a failed Result,
    // not as an exception.
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().message, "Function not provided by this host.");

    // A void parameter and a type cast from 9 are refused with an exception at the declaration.
    EXPECT_THROW(tool.declareFunction({"f", ValueType::Real, {ValueType::Void}, ""}), std::invalid_argument);
    EXPECT_THROW(tool.declareFunction({"f", static_cast<ValueType>(9), {}, ""}), std::invalid_argument);
}

// Analysis is bounded as compiling is, and its failures become diagnostics.
TEST(AnalysisTest, LimitsBecomeDiagnostics) {
    Engine engine = hostEngine();
    std::string deep = "real x;\n" + std::string(40000, '{') + "x = 1;" + std::string(40000, '}') + "\ny = 1;";
    Result<Script> compiled = engine.compile(deep);
    ASSERT_FALSE(compiled);
    std::vector<Diagnostic> diagnostics = engine.analyze(deep).diagnostics();
    // The unknown y after the braces is not reported, so the depth error ends the checking.
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].message, "Program is nested too deeply.");
    EXPECT_EQ(diagnostics[0].span.position, compiled.error().position);
    // Left open, the same braces are a syntax error, which hides what the checker meets.
    std::vector<Diagnostic> unclosed = engine.analyze(std::string(40000, '{')).diagnostics();
    ASSERT_EQ(unclosed.size(), 1u);
    EXPECT_EQ(unclosed[0].message, "Braces mismatch.");

    std::string longScript;
    for (int i = 0; i < 20000; ++i) longScript += "real v" + std::to_string(i) + "; v" + std::to_string(i) + " = 1;\n";
    // The script is about 478,000 characters, less than the 1,048,576 given here, so it is the
    // work of analyzing it that runs out of memory. The same text passes below with the default
    // limit.
    Analysis small = engine.analyze(longScript, 1 << 20);
    ASSERT_FALSE(small.diagnostics().empty());
    EXPECT_EQ(small.diagnostics()[0].message, "Internal exception (std::bad_alloc).");
    EXPECT_TRUE(engine.analyze(longScript).diagnostics().empty());

    EXPECT_TRUE(engine.analyze("").diagnostics().empty());
    // An empty script still has names to offer at position 0.
    EXPECT_TRUE(engine.analyze("").completions(0).size() > 10);
}

}  // namespace
