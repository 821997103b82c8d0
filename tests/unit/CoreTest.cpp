#include "engine/core/Diagnostics.h"
#include "engine/core/TypeCode.h"
#include "engine/core/Utf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace Norv;

TEST(TypeCode, NamesAndArithmetic) {
    EXPECT_EQ(typeName(Type::RealArray2D), "real[][]");
    EXPECT_EQ(typeName(Type::Void), "void");
    EXPECT_EQ(baseTypeOf("string"), Type::String);
    EXPECT_EQ(baseTypeOf("Real"), NOT_A_TYPE);
    EXPECT_TRUE(isKeyword("return"));
    EXPECT_FALSE(isKeyword("print"));
    EXPECT_EQ(elementType(Type::StringArray2D), Type::StringArray);
    EXPECT_FALSE(hasArrayType(Type::RealArray2D));
}

// ASCII is skipped a word or more at a time, so the bad bytes sit on both sides of word edges.
TEST(Utf8, FirstInvalidByte) {
    std::string ascii16(16, 'a');
    struct Case {
        std::string text;
        size_t expected;
    } cases[] = {
        {"", 0},
        {ascii16, 16},
        {"\x80" + ascii16, 0},
        {"abcdefg\xFF" + ascii16, 7},
        {"abcdefgh\xFF", 8},
        {ascii16 + "x\xC3", 17},                     // cut short at the end
        {ascii16 + "\xC3\xA9" + ascii16, 34},        // é between long ASCII runs
        {ascii16 + "\xC3\xA9\xA9" + ascii16, 18},    // a continuation byte alone
        {"abcdefghi\xC0\x80", 9},                    // overlong
        {"abcdefghij\xED\xA0\x80", 10},              // surrogate
        {"abcdefghijk\xF4\x90\x80\x80", 11},         // beyond U+10FFFF
        {"\xF0\x9F\x98\x80" + ascii16 + "\xE2\x82", 20},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8::firstInvalidByte(c.text), c.expected) << c.text;
    // Blocks of four words are skipped together: a bad byte at every place of a long text.
    for (size_t at = 0; at < 96; ++at) {
        std::string text(100, 'a');
        text[at] = '\xFF';
        EXPECT_EQ(Utf8::firstInvalidByte(text), at);
    }
}

// Counted eight bytes at a time, a text must give the byte-by-byte count wherever its
// characters of several bytes (and stray continuation bytes) fall against the word edges.
TEST(Utf8, LongTextCharCount) {
    const std::string pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xFF", " "};
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += pieces[(i * 7 + i / 3) % std::size(pieces)];
        for (size_t start = 0; start < 9 && start < text.size(); ++start) {
            std::string_view part = std::string_view(text).substr(start);
            ASSERT_EQ(Utf8::longTextCharCount(part), Utf8::charCount(part)) << i << " from " << start;
        }
    }
    // Runs of ASCII, which skip whole blocks of words, between characters of several bytes.
    std::string mostlyAscii;
    for (int i = 0; i < 40; ++i) mostlyAscii += std::string(static_cast<size_t>(i * 5 % 37), 'x') + "\xE2\x82\xAC";
    for (size_t start = 0; start < 40; ++start) {
        std::string_view part = std::string_view(mostlyAscii).substr(start);
        ASSERT_EQ(Utf8::longTextCharCount(part), Utf8::charCount(part)) << "from " << start;
    }
}
