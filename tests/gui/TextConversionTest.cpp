/*
 * Runs toWxString over a table of byte strings, from well-formed UTF-8 to broken sequences, and
 * compares the wide text that comes back. The rows are independent, and a mismatch prints the
 * row's name while the later rows still run.
 */
#include "app/TextConversion.h"

#include <gtest/gtest.h>

namespace Norv {
namespace {

struct ConversionCase {
    const char* name;
    std::string utf8;
    std::wstring expected;
};

// Every engine character (a start byte with its continuation bytes) becomes one character;
// the ones GTK would refuse become U+FFFD.
TEST(TextConversion, ReplacesWhatTheToolkitCannotShowCharacterByCharacter) {
    // The nul row passes its length, 3, because a std::string built from the bare literal would
    // end at the zero byte. C3 A4 A4 is one start byte with its continuation bytes and gives one
    // U+FFFD, while FF FE gives two.
    const ConversionCase cases[] = {
        {"ascii", "print", L"print"},
        {"empty", "", L""},
        {"two, three and four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E", L"\u00E4\u20AC\U0001D11E"},
        {"largest code point", "\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
        {"nul", std::string("a\0b", 3), L"a\uFFFDb"},
        {"encoded high surrogate", "\xED\xA0\x80", L"\uFFFD"},
        {"encoded low surrogate", "x\xED\xBF\xBFy", L"x\uFFFDy"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD"},
        {"overlong slash", "\xC0\xAF", L"\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", L"\uFFFD"},
        {"lead without continuation", "\xE2\x82z", L"\uFFFDz"},
        {"lone lead at end", "ab\xC3", L"ab\uFFFD"},
        {"continuation bytes at start", "\x80\x80q", L"\uFFFDq"},
        {"too many continuation bytes", "\xC3\xA4\xA4!", L"\uFFFD!"},
        {"invalid lead bytes", "\xFF\xFE", L"\uFFFD\uFFFD"},
        {"five-byte form", "\xF8\x88\x80\x80\x80", L"\uFFFD"},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(toWxString(c.utf8).ToStdWstring(), c.expected) << c.name;
}

}  // namespace
}  // namespace Norv
