// Host functions through the public API: typed signatures, overloads beside the built-ins, and
// errors raised inside them.
#include "norv/Norv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Norv::Engine;
using Norv::Instance;
using Norv::Script;
using RealMatrix = std::vector<std::vector<double>>;
using StringMatrix = std::vector<std::vector<std::string>>;

// Compiles and runs `source`, keeping what the script prints.
struct Host {
    Engine engine;
    // Grows across runs and is not cleared by run, so a test that runs two sources on one Host
    // compares the output of both together.
    std::string printed;

    Host() {
        // The stored callable holds this Host's address, so a Host has to stay where it was built:
        // a copy's print would still append to the first one's text.
        engine.addFunction("print", [this](std::string_view text) { printed.append(text).append("\n"); });
    }

    // Compile errors and run errors come back through the same Result, so a caller cannot tell
    // from its type which stage refused the source. Script globals last for one run, since the
    // Instance is local, while added functions and printed text carry over to the next.
    Norv::Result<void> run(std::string_view source) {
        Norv::Result<Script> script = engine.compile(source);
        if (!script) return script.error();
        Instance instance(script.value(), {.randomSeed = 1});
        return instance.run();
    }
};

TEST(HostFunction, TakesEveryTypeInOrder) {
    Host host;
    host.engine.addFunction("describe", [](double r, const std::vector<double>& ra, const RealMatrix& rm,
                                           const std::string& s, std::vector<std::string> sa, const StringMatrix& sm,
                                           double last) {
        // Reals are cast to int because std::to_string(7.0) would give 7.000000. From ra = [1, 2,
        // 3] comes 3,2 (its size, then ra[1]), and from rm = [[1], [2, 3]] comes 2x2 (two rows,
        // the second of length two).
        return std::to_string(static_cast<int>(r)) + "|" + std::to_string(ra.size()) + "," +
               std::to_string(static_cast<int>(ra[1])) + "|" + std::to_string(rm.size()) + "x" +
               std::to_string(rm[1].size()) + "|" + s + "|" + sa[0] + sa[1] + "|" + sm[1][0] + "|" +
               std::to_string(static_cast<int>(last));
    });
    auto result = host.run(R"(
        real[] ra; real[][] rm; string[] sa; string[][] sm;
        ra = [1, 2, 3]; rm = [[1], [2, 3]]; sa = ["x", "y"]; sm = [["p"], ["q"]];
        print(describe(7, ra, rm, "héllo", sa, sm, 9));
    )");
    // The streamed text is evaluated only when the assertion fails, so error() is not read from a
    // successful result.
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(host.printed, "7|3,2|2x2|héllo|xy|q|9\n");
}

TEST(HostFunction, ReturnsEveryType) {
    Host host;
    host.engine.addFunction("reals", [] { return std::vector<double>{1.5, 2}; });
    // The rows differ in length, so a conversion that took the matrix for rectangular would not
    // print [[1],[2,3]].
    host.engine.addFunction("matrix", [] { return RealMatrix{{1}, {2, 3}}; });
    host.engine.addFunction("words", [] { return std::vector<std::string>{"a", "ü"}; });
    host.engine.addFunction("table", [] { return StringMatrix{{"a"}, {"b", "c"}}; });
    host.engine.addFunction("half", [](double x) { return x / 2; });
    auto result = host.run(R"(
        print(to_string(reals())); print(to_string(matrix())); print(to_string(words()));
        print(to_string(table())); print(to_string(half(5)));
    )");
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(host.printed, "[1.5,2]\n[[1],[2,3]]\n[\"a\",\"ü\"]\n[[\"a\"],[\"b\",\"c\"]]\n2.5\n");
}

TEST(HostFunction, OverloadsBesideTheBuiltins) {
    Host host;
    // A new overload of a built-in name, and one that hides a built-in signature.
    host.engine.addFunction("string_length", [](double x) { return x * 10; });
    // Takes the same parameter type as the built-in, so the host's version wins: abs(-3) prints -1
    // and not 3. The string_length above takes a real, which leaves the built-in for strings
    // callable: "abc" gives 3 and 4 gives 40.
    host.engine.addFunction("abs", [](double) { return -1.0; });
    host.engine.addFunction("twice", [](double x) { return 2 * x; });
    host.engine.addFunction("twice", [](const std::string& s) { return s + s; });
    auto result = host.run(R"(
        print(to_string(string_length("abc")) + " " + to_string(string_length(4)));
        print(to_string(abs(-3)) + " " + twice("ab") + " " + to_string(twice(4)));
    )");
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(host.printed, "3 40\n-1 abab 8\n");

    std::string reference = host.engine.referenceText();
    // One search for the whole block checks order and adjacency as well as presence: functions are
    // listed in the order they were added, print first because Host's constructor adds it, and the
    // last one is followed directly by the constants.
    EXPECT_NE(reference.find("void print(string)\nreal string_length(real)\nreal abs(real)\n"
                             "real twice(real)\nstring twice(string)\n\nConstants:"),
              std::string::npos);
    // A real[] fits neither the real nor the string overload.
    auto wrong = host.run("twice([1]);");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message, "Wrong number or type of arguments.");
}

TEST(HostFunction, ErrorNamesTheCallSiteAndTrace) {
    Host host;
    host.engine.addFunction("check", [](double x) {
        // outer(1) reaches this with 2, which is not above 2, so the script goes on and prints
        // "reached"; outer(2) reaches it with 3 and throws.
        if (x > 2) throw Norv::ScriptError("Value " + std::to_string(static_cast<int>(x)) + " is too big.");
        return x;
    });
    auto result = host.run("function real inner(real x) { return check(x); }\n"
                           "function real outer(real x) { return inner(x + 1); }\n"
                           "outer(1);\nprint(\"reached\");\nouter(2);\n");
    ASSERT_FALSE(result);
    const Norv::Error& error = result.error();
    EXPECT_EQ(error.message, "Value 3 is too big.");
    // The outermost call comes first, and the host function itself is not listed.
    EXPECT_EQ(error.trace, (std::vector<std::string>{"outer", "inner"}));
    EXPECT_EQ(error.line, 1u);
    // Lines count from 1 but columns from 0: 37 characters stand before the call to check, and the
    // length 5 covers its name, like the carets in the text.
    EXPECT_EQ(error.column, 37u);
    EXPECT_EQ(error.length, 5u);
    EXPECT_EQ(error.text, "Error: Value 3 is too big.\n\nIn local function outer:\nIn local function inner:\n"
                          "Line 1, pos 37:\nfunction real inner(real x) { return check(x); }\n"
                          "                                     ^^^^^");
    EXPECT_EQ(host.printed, "reached\n");
}

TEST(HostFunction, OtherExceptionsAreInternalErrors) {
    Host host;
    // The return type is spelled out because a body that only throws would be deduced as void.
    host.engine.addFunction("fail", [](double) -> double { throw std::runtime_error("disk full"); });
    // An int carries no what() text, so the error gets a fixed message, while the runtime_error
    // above has its text put in parentheses.
    host.engine.addFunction("fail", [](const std::string&) -> double { throw 42; });
    auto result = host.run("fail(1);");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Internal exception (disk full).");
    auto unknown = host.run("fail(\"x\");");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message, "Unknown internal exception.");
}

// The arguments are gone once the host function has returned: a result that views or refers
// to one is copied before they go. The temporaries ("..." + s) are freed with the arguments.
TEST(HostFunction, ResultsThatViewOrReferToArgumentsAreCopied) {
    Host host;
    // The view starts in the middle of the argument: "<" + s + ">" has 38 characters, and the half
    // from index 19 on begins at the letter i.
    host.engine.addFunction("tail", [](std::string_view text) { return text.substr(text.size() / 2); });
    host.engine.addFunction("pick", [](std::string_view a, double which, std::string_view b) {
        return which < 0.5 ? a : b;
    });
    // Without the trailing return types these lambdas would return by value, and a reference to an
    // argument would go untested.
    host.engine.addFunction("same", [](const std::vector<double>& a) -> const std::vector<double>& { return a; });
    host.engine.addFunction("same", [](const std::string& a) -> const std::string& { return a; });
    auto result = host.run(R"(
        string s; real[] r;
        s = "0123456789abcdefghijklmnopqrstuvwxyz";
        print(tail("<" + s + ">"));
        print(pick("left " + s, 0, "right " + s) + "|" + pick("left " + s, 1, "right " + s) + "|" + s);
        r = [1, 2, 3];
        print(to_string(same(r + [4])) + same(s + "!"));
    )");
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(host.printed,
              "ijklmnopqrstuvwxyz>\n"
              "left 0123456789abcdefghijklmnopqrstuvwxyz|right 0123456789abcdefghijklmnopqrstuvwxyz|"
              "0123456789abcdefghijklmnopqrstuvwxyz\n"
              "[1,2,3,4]0123456789abcdefghijklmnopqrstuvwxyz!\n");
}

double negate(double x) noexcept { return -x; }

TEST(HostFunction, NoexceptCallablesAreAccepted) {
    Host host;
    int calls = 0;
    // Since C++17 noexcept is part of a function's type, so deducing a signature has to allow for
    // it in each form used here: a function pointer, a const call operator and a mutable one.
    host.engine.addFunction("negate", &negate);
    host.engine.addFunction("count", [&calls]() noexcept { return static_cast<double>(++calls); });
    // The total lives in the stored callable and carries over between calls: bump(3) gives 3,
    // bump(4) then gives 7, and the sum is 10. A fresh copy for each call would make it 7, and
    // evaluating the right operand first would make it 11.
    host.engine.addFunction("bump", [n = 0.0](double x) mutable noexcept { return n += x; });
    auto result = host.run("print(to_string(negate(2)) + \" \" + to_string(count()) + \" \" + to_string(bump(3) + bump(4)));");
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(host.printed, "-2 1 10\n");
}

TEST(HostFunction, NamesMustBeCallableByScripts) {
    Host host;
    std::string before = host.engine.referenceText();
    // The explicit length 4 keeps the NUL in the last name, where the bare literal would end
    // before it. The name with a line break would put a line of its own into the reference text if
    // it were accepted.
    for (const std::string& name : std::vector<std::string>{"", "1st", "two words", "line\nvoid forged()", "a-b", "é", "while", "function", "real",
                             "string", "void", "return", std::string("nul\0", 4)}) {
        EXPECT_THROW(host.engine.addFunction(name, [] {}), std::invalid_argument) << name;
    }
    // A refused name must leave nothing behind in the engine.
    EXPECT_EQ(host.engine.referenceText(), before);
    for (const char* name : {"_", "x1", "print_twice", "Reals", "PI"}) host.engine.addFunction(name, [] {});
    EXPECT_TRUE(host.run("_(); x1(); print_twice(); Reals(); PI();"));
}

TEST(HostFunction, MovedFromEngineFailsClearly) {
    Engine engine;
    engine.addFunction("seven", [] { return 7.0; });
    auto script = engine.compile("real x; x = seven();\nfunction real get() { return x; }");
    ASSERT_TRUE(script);
    Engine moved(std::move(engine));
    auto refused = engine.compile("real x;");  // NOLINT(bugprone-use-after-move): the empty state is the point
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "The engine has been moved from.");
    // compile reports the moved-from state in its Result, while these two throw.
    EXPECT_THROW(engine.referenceText(), std::logic_error);
    EXPECT_THROW(engine.addFunction("f", [] {}), std::logic_error);
    std::string text = "real y;";
    EXPECT_FALSE(engine.compileTakingSource(text, 1 << 20));

    // The script was compiled before the move and still reaches its host function seven, although
    // the engine that compiled it is empty by now.
    Instance instance(script.value());
    ASSERT_TRUE(instance.run());
    EXPECT_EQ(instance.call<double>("get").value(), 7);
    EXPECT_TRUE(moved.compile("seven();"));
    // Assigning a new engine makes the moved-from object usable again.
    engine = Engine();
    EXPECT_TRUE(engine.compile("real y;"));
}

}  // namespace
