#include "engine/frontend/Tokenizer.h"

#include "engine/core/Utf8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace Norv;

namespace {

// Token texts view the tokenizer's storage, so the tokenizer outlives every use of them.
struct Tokenized {
    explicit Tokenized(std::string_view source) {
        tokenizer.tokenize(source);
        while (tokenizer.hasMore()) tokens.push_back(tokenizer.next());
    }
    Tokenizer tokenizer;
    std::vector<Token> tokens;
};

// "kind:text@pos+length" for every token, joined by spaces; numbers show their value.
std::string describe(std::string_view source) {
    std::string out;
    Tokenized tokenized(source);
    for (const Token& t : tokenized.tokens) {
        if (!out.empty()) out += ' ';
        out += std::to_string(static_cast<int>(t.kind)) + ':';
        if (t.kind == TokenKind::Number) {
            char value[32];
            std::snprintf(value, sizeof value, "%.17g", t.number);
            out += value;
        } else {
            out += t.text;
        }
        if (t.kind == TokenKind::String) {
            EXPECT_EQ(t.textCharacters, Utf8::charCount(t.text)) << source;
        }
        out += '@' + std::to_string(t.pos) + '+' + std::to_string(t.length);
    }
    return out;
}

double numberOf(std::string_view source) {
    Tokenized tokenized(source);
    const std::vector<Token>& tokens = tokenized.tokens;
    EXPECT_EQ(tokens.size(), 1u) << source;
    EXPECT_EQ(tokens.at(0).kind, TokenKind::Number) << source;
    return tokens.at(0).number;
}

std::string stringOf(std::string_view source) {
    Tokenized tokenized(source);
    const std::vector<Token>& tokens = tokenized.tokens;
    EXPECT_EQ(tokens.size(), 1u) << source;
    EXPECT_EQ(tokens.at(0).kind, TokenKind::String) << source;
    EXPECT_EQ(tokens.at(0).textCharacters, Utf8::charCount(tokens.at(0).text)) << source;
    return std::string(tokens.at(0).text);
}

struct ErrorCase {
    const char* source;
    const char* message;
    uint32_t pos;
    uint32_t length;
};

}  // namespace

TEST(Tokenizer, KindsPositionsAndTexts) {
    struct Case {
        const char* source;
        const char* tokens;
    } cases[] = {
        {"", ""},
        {"  \t\r\n ", ""},
        {"x=-1", "1:x@0+1 0:=-@1+2 2:1@3+1"},
        {"f(a, b[2]);", "1:f@0+1 4:@1+1 1:a@2+1 10:@3+1 1:b@5+1 6:@6+1 2:2@7+1 7:@8+1 5:@9+1 11:@10+1"},
        {"{ } _a1_", "8:@0+1 9:@2+1 1:_a1_@4+4"},
        {"x = 1 +// note", "1:x@0+1 0:=@2+1 2:1@4+1 0:+//@6+3 1:note@10+4"},
        {"a // comment\nb", "1:a@0+1 1:b@13+1"},
        {"/*/ x */ y", "1:y@9+1"},
        {"/**/z", "1:z@4+1"},
        {"a /* never closed", "1:a@0+1"},
        {"a /*", "1:a@0+1"},
        {"1_000", "2:1@0+1 1:_000@1+4"},
        {"\"\xC3\xA9\" + x", "3:\xC3\xA9@0+3 0:+@4+1 1:x@6+1"},
        {"/* \xC3\xA9 */ x", "1:x@8+1"},
        {"x <<= !~y", "1:x@0+1 0:<<=@2+3 0:!~@6+2 1:y@8+1"},
        // A leading byte-order mark is white space that still counts as one character.
        {"\xEF\xBB\xBFx", "1:x@1+1"},
        {"\xEF\xBB\xBF", ""},
        // Runs of spaces are skipped a word at a time: runs of every length across word edges.
        {"a       b", "1:a@0+1 1:b@8+1"},
        {"a                 b", "1:a@0+1 1:b@18+1"},
        {"a        \t  /* \xC3\xA9 */         b", "1:a@0+1 1:b@28+1"},
        {"a                ", "1:a@0+1"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(c.source), c.tokens) << c.source;
}

TEST(Tokenizer, NumberValues) {
    EXPECT_EQ(numberOf(".5"), 0.5);
    EXPECT_EQ(numberOf("1e3"), 1000);
    EXPECT_EQ(numberOf("2.5E+2"), 250);
    EXPECT_DOUBLE_EQ(numberOf("5e-3"), 0.005);
    EXPECT_EQ(numberOf("007"), 7);
    EXPECT_EQ(numberOf("1e400"), INFINITY);
    EXPECT_EQ(numberOf("1e-99999"), 0);
    EXPECT_TRUE(std::isnan(numberOf("0e400")));
    // Fractions accumulate digit by digit: 0.3 is 3 * 0.1, the double just above 0.3.
    EXPECT_EQ(numberOf("0.3"), std::nextafter(0.3, 1.0));
    // Each step is taken in extended precision before rounding to double; plain double
    // arithmetic would give 1.9558999999999997 and 79972225694566592.
    EXPECT_EQ(numberOf("1.9559"), 1.9559);
    EXPECT_EQ(numberOf("79972225694566604"), 79972225694566608.0);
}

// Short digit runs are valued while they are scanned; what follows the digits decides
// whether the run is such an integer or a longer number.
TEST(Tokenizer, IntegerEdges) {
    struct Case {
        const char* source;
        const char* tokens;
    };
    const Case cases[] = {
        {"999999999999999", "2:999999999999999@0+15"},
        {"9007199254740993", "2:9007199254740992@0+16"},
        {"12+3", "2:12@0+2 0:+@2+1 2:3@3+1"},
        {"12e+3-4", "2:12000@0+5 0:-@5+1 2:4@6+1"},
        {"3.25)", "2:3.25@0+4 5:@4+1"},
        {"7;x", "2:7@0+1 11:@1+1 1:x@2+1"},
        {" 0 ", "2:0@1+1"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(c.source), c.tokens) << c.source;
}

TEST(Tokenizer, StringLiterals) {
    EXPECT_EQ(stringOf(R"("\x41")"), "A");
    EXPECT_EQ(stringOf(R"("\xZZ")"), std::string(1, '\0'));
    EXPECT_EQ(stringOf(R"("\x4a\x4A")"), "JJ");
    EXPECT_EQ(stringOf(R"("\xE9")"), "\xC3\xA9");  // U+00E9, stored as a character
    EXPECT_EQ(stringOf(R"("\n\r\t\0")"), std::string("\n\r\t\0", 4));
    EXPECT_EQ(stringOf(R"("\"\\\q")"), "\"\\q");
    EXPECT_EQ(stringOf("\"a\nb\""), "a\nb");
    EXPECT_EQ(stringOf("\"\""), "");
    // The quotation mark after \x4 is taken as the second digit, so the literal goes on.
    EXPECT_EQ(describe(R"("\x4"z")"), "3:@z@0+7");
    // With fewer than two characters after it, the x stands for itself.
    EXPECT_EQ(describe(R"("\x")"), "3:x@0+4");
    // Non-hexadecimal characters after \x count as zero, however many bytes they take.
    EXPECT_EQ(describe("\"\xC3\xA9\\x\xC3\xA9\xC3\xA9\" x"), std::string("3:\xC3\xA9\0@0+7 1:x@8+1", 17));
}

// Long literals are skipped eight bytes at a time: wherever a quotation mark, a backslash or
// a character of several bytes falls against the word edges, the literal keeps its text and
// length in characters, and the token after it its position.
TEST(Tokenizer, LongStringLiteralsAcrossWordEdges) {
    const std::string pieces[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\\\"", "\\n", "\xE2\x82\xAC\\n"};
    const std::string decoded[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\"", "\n", "\xE2\x82\xAC\n"};
    const uint32_t characters[] = {1, 1, 1, 2, 2, 3};
    for (size_t lead = 0; lead < 12; ++lead) {
        for (size_t piece = 0; piece < std::size(pieces); ++piece) {
            std::string ascii(lead, 'a');
            std::string source = "\"" + ascii + pieces[piece] + std::string(9, 'b') + pieces[piece] + "\" x";
            auto length = static_cast<uint32_t>(lead + 9 + 2 * characters[piece] + 2);
            std::string text = ascii + decoded[piece] + std::string(9, 'b') + decoded[piece];
            EXPECT_EQ(describe(source), "3:" + text + "@0+" + std::to_string(length) + " 1:x@" +
                                            std::to_string(length + 1) + "+1")
                << lead << ' ' << piece;
        }
    }
}

TEST(Tokenizer, Errors) {
    ErrorCase cases[] = {
        {"x # y", "Invalid character.", 2, 1},
        {"a \xC3\xA9", "Invalid character.", 2, 1},
        {"a\fb", "Invalid character.", 1, 1},
        {"a\xC2\xA0" "b", "Invalid character.", 1, 1},
        {"x\xEF\xBB\xBF", "Invalid character.", 1, 1},  // white space only at the start
        {"\"\xC3\xA9\" \xC3\xA9", "Invalid character.", 4, 1},
        {"1.", "Invalid number.", 0, 2},
        {"x = .;", "Invalid number.", 4, 1},
        {"1.5.2", "Invalid number.", 0, 5},
        {"1e", "Invalid number.", 0, 2},
        {"1e+", "Invalid number.", 0, 3},
        {"1.e5", "Invalid number.", 0, 4},
        {"1e5.5", "Invalid number.", 0, 5},
        {"12abc", "Invalid number.", 0, 5},
        {"0x1F", "Invalid number.", 0, 4},
        {"a.b", "Invalid number.", 1, 2},
        {"1e+-3", "Invalid number.", 0, 3},
        {"\"abc", "Unexpected end of code: expected a \".", 4, 0},
        {"\"\xC3\xA9", "Unexpected end of code: expected a \".", 2, 0},
        {"\"ab\\", "Unexpected end of code: expected a \".", 4, 0},
        {"\"\\\"", "Unexpected end of code: expected a \".", 3, 0},
        {"\"\\x4\"", "Unexpected end of code: expected a \".", 5, 0},
    };
    for (const ErrorCase& c : cases) {
        try {
            Tokenized tokenized(c.source);
            ADD_FAILURE() << "no error for " << c.source;
        } catch (const ParseErrorException& e) {
            EXPECT_STREQ(e.message, c.message) << c.source;
            EXPECT_EQ(e.pos, c.pos) << c.source;
            EXPECT_EQ(e.length, c.length) << c.source;
        }
    }
}

TEST(Tokenizer, Cursor) {
    Tokenizer tokenizer;
    tokenizer.tokenize("a b // \xC3\xA9");
    EXPECT_EQ(tokenizer.textLength, 8u);
    EXPECT_EQ(tokenizer.peek().text, "a");
    EXPECT_EQ(tokenizer.next().text, "a");
    EXPECT_EQ(tokenizer.next("unused").text, "b");
    EXPECT_FALSE(tokenizer.hasMore());
    try {
        tokenizer.peek("Unexpected end: expected ].");
        FAIL() << "expected an error";
    } catch (const ParseErrorException& e) {
        EXPECT_STREQ(e.message, "Unexpected end: expected ].");
        EXPECT_EQ(e.pos, 8u);
        EXPECT_EQ(e.length, 0u);
    }
}

// Whatever the bytes, the tokenizer yields tokens inside the text or a ParseErrorException.
TEST(Tokenizer, GarbageNeverCrashes) {
    std::mt19937 random(12345);
    const std::string alphabet = "ab1.eE+-/*\"\\x \n\t(){}[];,=!\xC3\xA9\x80\xFF\0";
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 40, ' ');
        for (char& c : text)
            c = round % 2 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        Tokenizer tokenizer;
        std::vector<Token> tokens;
        try {
            tokenizer.tokenize(text);
            while (tokenizer.hasMore()) tokens.push_back(tokenizer.next());
        } catch (const ParseErrorException& e) {
            EXPECT_LE(e.pos + e.length, tokenizer.textLength);
            excerpt(text, e.pos, e.length);
            continue;
        }
        uint32_t previousEnd = 0;
        for (const Token& t : tokens) {
            EXPECT_GE(t.pos, previousEnd);
            previousEnd = t.pos + t.length;
        }
        EXPECT_LE(previousEnd, tokenizer.textLength);
    }
}
