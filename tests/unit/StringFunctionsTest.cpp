/*
 * Checks the string functions of the script library by calling them by name, as a script would.
 * Most cases use helpers that push the arguments, make the call and return the result; others push
 * by hand to inspect the stacks, the character count or the type of exception. Positions, counts
 * and lengths are in characters, so many inputs mix characters of one, two and three bytes.
 * Expected failures go through a helper that empties the stacks afterwards.
 */
#include "LibraryTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

using namespace Norv;
using namespace Norv::Testing;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// a, e-acute, euro sign: 3 characters in 6 bytes.
constexpr const char* ACCENTED = "a\xC3\xA9\xE2\x82\xAC";
// The separate pieces of the accented text, used to build expected results by character.
constexpr const char* E_ACUTE = "\xC3\xA9";
constexpr const char* EURO = "\xE2\x82\xAC";

class StringFunctionsTest : public LibraryTest {
protected:
    // A failed call can leave arguments behind, so both stacks are emptied before the message is
    // returned and the next check starts clean.
    std::string error(std::function<void()> f) {
        std::string message = runtimeError(f);
        vm.realStack.truncate(0);
        vm.stringStack.truncate(0);
        return message;
    }
};

TEST_F(StringFunctionsTest, OrdAndChr) {
    EXPECT_EQ(real("ord", "A"), 65);
    EXPECT_EQ(real("ord", E_ACUTE), 233);
    EXPECT_EQ(real("ord", ACCENTED, 2), 8364);
    EXPECT_EQ(real("ord", ACCENTED, 2.5), 8364);  // ties to even
    EXPECT_EQ(error([&] { real("ord", ""); }), "String has length 0.");
    // Valid positions here are 0 to 2. Position 3 passes the range check and fails against the
    // text, whereas -1 already fails the range check, hence the different messages.
    EXPECT_EQ(error([&] { real("ord", ACCENTED, 3); }), "Invalid position.");
    EXPECT_EQ(error([&] { real("ord", ACCENTED, -1); }), "Argument out of range.");
    EXPECT_EQ(text("chr", 65), "A");
    EXPECT_EQ(text("chr", 8364), EURO);
    EXPECT_EQ(text("chr", 0x10FFFF), "\xF4\x8F\xBF\xBF");
    // 1114112 is 0x110000, one above the highest code point, and gives the same single zero byte
    // as chr(0). The expected string is built by length because a literal would end at the zero.
    EXPECT_EQ(text("chr", 1114112), std::string(1, '\0'));
    EXPECT_EQ(text("chr", 0), std::string(1, '\0'));
    EXPECT_EQ(error([&] { text("chr", -1); }), "Argument out of range.");
    EXPECT_EQ(error([&] { text("chr", NaN); }), "Argument out of range.");
}

TEST_F(StringFunctionsTest, LengthAndPartCountCharacters) {
    EXPECT_EQ(real("string_length", ACCENTED), 3);
    EXPECT_EQ(real("string_length", ""), 0);
    EXPECT_EQ(text("string_part", ACCENTED, 1, 1), E_ACUTE);
    // Without a count the part runs to the end of the text.
    EXPECT_EQ(text("string_part", ACCENTED, 1), std::string(E_ACUTE) + EURO);
    EXPECT_EQ(text("string_part", "abcdef", 0), "abcdef");
    EXPECT_EQ(text("string_part", "abcdef", 6), "");
    EXPECT_EQ(text("string_part", "abcdef", 1000), "");
    EXPECT_EQ(text("string_part", "abcdef", 2, 0), "");
    EXPECT_EQ(text("string_part", "abcdef", 2, 1000), "cdef");
    // Ties round to even, so 0.5 becomes 0 and 1.5 becomes 2.
    EXPECT_EQ(text("string_part", "abcdef", 0.5), "abcdef");
    EXPECT_EQ(text("string_part", "abcdef", 1.5), "cdef");
    EXPECT_EQ(error([&] { text("string_part", "abc", -1); }), "Argument out of range.");
    EXPECT_EQ(error([&] { text("string_part", "abc", NaN); }), "Argument out of range.");
    // 4294967296 is 2^32, one more than an unsigned 32-bit count can hold.
    EXPECT_EQ(error([&] { text("string_part", "abc", 0, 4294967296.0); }),
              "Argument out of range.");
}

// Results carry a character count that matches their text.
TEST_F(StringFunctionsTest, ResultsKeepAConsistentCharacterCount) {
    push(ACCENTED);
    push(1);
    push(1);
    push("x\xC3\xA9");
    call("string_replace_part", {Type::String, Type::Real, Type::Real, Type::String});
    // The String itself is popped because its stored length is under test: one character from the
    // original, two inserted and the euro sign make 4, in 7 bytes.
    String result = vm.stringStack.pop();
    EXPECT_EQ(result.view(), std::string("ax\xC3\xA9") + EURO);
    EXPECT_EQ(result.length(), 4u);
}

TEST_F(StringFunctionsTest, Repeat) {
    EXPECT_EQ(text("string_repeat", "ab", 3), "ababab");
    EXPECT_EQ(text("string_repeat", "ab", 0), "");
    EXPECT_EQ(text("string_repeat", "x\xC3\xA9", 7),
              "x\xC3\xA9x\xC3\xA9x\xC3\xA9x\xC3\xA9x\xC3\xA9x\xC3\xA9x\xC3\xA9");
    EXPECT_EQ(text("string_repeat", "abc", 1), "abc");
    // A huge count is fine for an empty text, since the result has no characters.
    EXPECT_EQ(text("string_repeat", "", 4000000000.0), "");
    EXPECT_EQ(error([&] { text("string_repeat", "ab", -1); }), "Argument out of range.");
    push("ab");
    // 2 * 2147483648 is 4294967296 characters, one over the limit.
    push(2147483648.0);
    EXPECT_THROW(call("string_repeat", {Type::String, Type::Real}), std::length_error);
    try {
        push("abc");
        // 3 * 1431655766 is 4294967298, which would wrap to 2 in 32 bits, so the product must be
        // checked before it is narrowed.
        push(1431655766.0);
        call("string_repeat", {Type::String, Type::Real});
        FAIL();
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "string too long");
    }
    // Results the character limit allows (4294967295 characters at most) but whose bytes no
    // string can hold fail like memory running out.
    vm.stringStack.truncate(0);
    for (const char* s : {"abc", E_ACUTE}) {
        push(s);
        // The first case lands exactly on the limit, 3 * 1431655765 = 4294967295. The second stays
        // under it with 3000000000 characters but needs 6000000000 bytes.
        push(std::string_view(s) == "abc" ? 1431655765.0 : 3000000000.0);
        EXPECT_THROW(call("string_repeat", {Type::String, Type::Real}), std::bad_alloc) << s;
        vm.stringStack.truncate(0);
    }
}

TEST_F(StringFunctionsTest, InsertRemoveReplacePart) {
    // A position past the end is taken as the end, so the text is appended.
    EXPECT_EQ(text("string_insert", "ab", 99, "c"), "abc");
    EXPECT_EQ(text("string_insert", "ab", 0, "c"), "cab");
    EXPECT_EQ(text("string_insert", ACCENTED, 2, "-"), std::string("a") + E_ACUTE + "-" + EURO);
    EXPECT_EQ(text("string_remove_part", "abcdef", 2, 2), "abef");
    // A count that reaches past the end removes just what is there.
    EXPECT_EQ(text("string_remove_part", "abcdef", 4, 100), "abcd");
    EXPECT_EQ(text("string_remove_part", "abc", 10, 1), "abc");
    EXPECT_EQ(text("string_remove_part", ACCENTED, 1, 1), std::string("a") + EURO);
    EXPECT_EQ(text("string_replace_part", "abcdef", 1, 3, "X"), "aXef");
    // Position 5 is clamped to 3, where nothing is left to remove, so the new text is appended.
    EXPECT_EQ(text("string_replace_part", "abc", 5, 1, "X"), "abcX");
    EXPECT_EQ(error([&] { text("string_insert", "ab", NaN, "c"); }), "Argument out of range.");
}

// string_replace_part pops t, then count (checked), then pos (checked).
TEST_F(StringFunctionsTest, CountIsCheckedBeforePosition) {
    push("abc");
    push(-1);
    // Both numbers are bad and give the same message, so only the stacks can tell which was
    // checked first.
    push(NaN);
    push("t");
    EXPECT_EQ(runtimeError([&] {
                  call("string_replace_part", {Type::String, Type::Real, Type::Real, Type::String});
              }),
              "Argument out of range.");
    // The text and the count are gone while the position and the subject remain, so the count
    // failed before the position was popped. The plain runtimeError is used above because the
    // fixture's helper would have emptied the stacks.
    EXPECT_EQ(vm.realStack.size(), 1u);
    EXPECT_EQ(vm.stringStack.size(), 1u);
}

TEST_F(StringFunctionsTest, Find) {
    EXPECT_EQ(real("string_find", "banana", "an"), 1);
    EXPECT_EQ(real("string_find", "banana", "an", 2), 3);
    EXPECT_EQ(real("string_find", "banana", "x"), -1);
    EXPECT_EQ(real("string_find", "banana", "a", 100), -1);
    // An empty search text matches at the start position, which is clamped to the length, 6. A
    // non-empty one finds nothing there.
    EXPECT_EQ(real("string_find", "banana", "", 100), 6);
    EXPECT_EQ(real("string_find", "banana", ""), 0);
    std::string accented = std::string(EURO) + "b" + E_ACUTE + "b";
    // The euro sign takes three bytes, so a byte offset would give 3 here instead of 1.
    EXPECT_EQ(real("string_find", accented.c_str(), "b"), 1);
    EXPECT_EQ(real("string_find", accented.c_str(), "b", 2), 3);
    EXPECT_EQ(real("string_find", accented.c_str(), E_ACUTE), 2);
    EXPECT_EQ(error([&] { real("string_find", "a", "a", -1); }), "Argument out of range.");
}

TEST_F(StringFunctionsTest, Replace) {
    // Matches are taken from left to right without overlap, and replaced text is not searched
    // again: two pairs become "a" and "a". Rescanning would shrink this further, and would never
    // finish on the next case.
    EXPECT_EQ(text("string_replace", "aaaa", "aa", "a"), "aa");
    EXPECT_EQ(text("string_replace", "abab", "b", "bb"), "abbabb");
    EXPECT_EQ(text("string_replace_first", "aaaa", "aa", "b"), "baa");
    // An empty search text replaces nothing.
    EXPECT_EQ(text("string_replace", "abc", "", "x"), "abc");
    EXPECT_EQ(text("string_replace", "abc", "x", "y"), "abc");
    push(ACCENTED);
    push(E_ACUTE);
    push("ee");
    call("string_replace", {Type::String, Type::String, Type::String});
    String result = vm.stringStack.pop();
    EXPECT_EQ(result.view(), std::string("aee") + EURO);
    // The two-byte accent becomes two one-byte letters, so the size stays at 6 bytes while the
    // count goes from 3 to 4. A count carried over from the input would be wrong.
    EXPECT_EQ(result.length(), 4u);
}

TEST_F(StringFunctionsTest, CaseMappingIsPerCharacter) {
    EXPECT_EQ(text("string_upper", "abc \xC3\xA9\xC3\xBC \xCF\x83 xyz"),
              "ABC \xC3\x89\xC3\x9C \xCE\xA3 XYZ");
    EXPECT_EQ(text("string_lower", "ABC \xC3\x89 \xCE\xA3"), "abc \xC3\xA9 \xCF\x83");
    EXPECT_EQ(text("string_upper",
                   "stra\xC3\x9F"
                   "e"),
              "STRA\xC3\x9F"
              "E");  // sharp s stays
    // Dotless i upper-cases to a one-byte I: the byte size changes, the length does not.
    push("\xC4\xB1");
    call("string_upper", {Type::String});
    String upper = vm.stringStack.pop();
    EXPECT_EQ(upper.view(), "I");
    EXPECT_EQ(upper.length(), 1u);
    // Malformed bytes pass through unchanged.
    EXPECT_EQ(text("string_lower", "\xC3"), "\xC3");
    // These two bytes are an overlong form of "A". A decoder that accepted them would write back a
    // single byte.
    EXPECT_EQ(text("string_upper", "\xC1\x81"), "\xC1\x81");
}

// Mapping a long text reads the clock as it goes, once per 32 MiB of work, not once per call.
TEST_F(StringFunctionsTest, CaseMappingOfALongTextIsMeteredAsItGoes) {
    int checks = 0;
    // The callback adds to the counter through its pointer. The 1 GiB limit leaves ample room for
    // the 64 MiB text and its result.
    MemoryBudget budget(uint64_t{1} << 30, [](void* n) { ++*static_cast<int*>(n); }, &checks);
    MemoryBudget::Scope scope(budget);
    push(std::string(size_t{64} << 20, 'a'));
    // Building and pushing the argument happens inside the scope too, so checks made until now are
    // discarded.
    checks = 0;
    call("string_upper", {Type::String});
    // 64 MiB of mapping is two units of 32 MiB, and making room for the result adds at least one
    // more check.
    EXPECT_GE(checks, 3);  // the room made for the result, then the text mapped
}

}  // namespace
