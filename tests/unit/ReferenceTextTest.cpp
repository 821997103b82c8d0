/*
 * Checks the plain-text listing of the operators, functions and constants that a set of builtins
 * offers. Each test adds its own entries to a fresh set, renders it, and compares whole lines by
 * position, counted from the start for the fixed sections and from the end for the constants.
 */
#include "library/Builtins.h"
#include "library/ReferenceText.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Norv;

namespace {

// A final newline yields no extra element, while a blank line yields an empty one, so text ending
// in two newlines ends in one empty string.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

TEST(ReferenceText, ListsEveryEntryInOrder) {
    Builtins builtins;
    builtins.addFunction("print", {}, Type::Void, {Type::String});
    std::string text = referenceText(builtins);
    // Index 0 is the first heading, operators fill 1 to 34, and functions start at 37. The added
    // print is the 79th function, at index 115, right after array_fill.
    std::vector<std::string> all = lines(text);
    // 1 + 34 operators, blank, 1 + 79 functions, blank, 1 + 5 constants, blank.
    ASSERT_EQ(all.size(), 1u + 34 + 1 + 1 + 79 + 1 + 1 + 5 + 1);
    const std::string begin =
        "Operators:\n"
        "real (unary) + real\n"
        "real (unary) - real\n"
        "real (binary) real + real\n"
        "real (binary) real - real\n";
    EXPECT_EQ(text.substr(0, begin.size()), begin);
    EXPECT_EQ(all[25], "real (binary) string == string");
    EXPECT_EQ(all[34], "real (binary) real ^^ real");
    EXPECT_EQ(all[36], "Global functions:");
    EXPECT_EQ(all[37], "real to_real(string)");
    EXPECT_EQ(all[38], "string to_string(real)");
    EXPECT_EQ(all[39], "string to_string_normal(real, real, real)");
    EXPECT_EQ(all[114], "string[][] array_fill(real, string[])");
    const std::string end =
        "void print(string)\n"
        "\n"
        "Constants:\n"
        "real pi = 3.141593\n"
        "real true = 1\n"
        "real false = 0\n"
        "real inf = Inf\n"
        "real nan = NaN\n"
        "\n";
    // Stops the test here if the text is too short, since the unsigned subtraction below would
    // wrap.
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST(ReferenceText, ValueTextsOfEveryType) {
    Builtins builtins;
    TaggedValue strings;
    strings.type = Type::StringArray;
    // A new value already holds a string array, so that reference is given back before the pointer
    // is overwritten.
    release(strings.stringArray);
    strings.stringArray = new StringArray();
    strings.stringArray->items = {String("a\"")};
    builtins.addConstant("s", strings);
    TaggedValue none;
    builtins.addConstant("v", none);
    std::vector<std::string> all = lines(referenceText(builtins));
    // The last line is blank, so the constant added last is at size - 2. A void value has no text
    // after the equals sign.
    EXPECT_EQ(all[all.size() - 2], "void v = ");
    EXPECT_EQ(all[all.size() - 3], "string[] s = [\"a\\\"\"]");
}

}  // namespace
