#pragma once

#include "engine/core/Diagnostics.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace Norv {

enum class TokenKind : uint8_t {
    Operator = 0,  // a maximal run of operator characters; the parser gives it a meaning
    Identifier = 1,  // keywords included: the parser recognises them
    Number = 2,
    String = 3,
    OpenParenthesis = 4,
    CloseParenthesis = 5,
    OpenBracket = 6,
    CloseBracket = 7,
    OpenBrace = 8,
    CloseBrace = 9,
    Comma = 10,
    Semicolon = 11,
};

// Kept small and free of owned memory: a long script has a token every few bytes, and the
// whole list is built before parsing starts.
struct Token {
    TokenKind kind;
    uint32_t pos;
    uint32_t length;  // characters covered, quotes of a string literal included
    uint32_t textSize;
    union {
        // Identifier and operator characters, or the decoded contents of a string literal
        // (UTF-8): a view into the source or into the tokenizer's decoded strings.
        const char* textData;
        double number;  // the value of a number token
    };

    // Empty for numbers and punctuation.
    std::string_view text() const {
        return kind == TokenKind::Number ? std::string_view{} : std::string_view{textData, textSize};
    }
    SourcePosition position() const { return {pos, length}; }
};

// Turns the whole source text into tokens in one pass, then serves as the parser's cursor.
class Tokenizer {
public:
    // Fills `textLength` and `tokens` and rewinds the cursor; throws ParseErrorException on the
    // first lexical error. `source` is UTF-8; token texts view it, so it must outlive the
    // tokens and every syntax tree built from them.
    void tokenize(std::string_view source);

    bool hasMore() const { return cursor < tokens.size(); }

    // The token at the cursor. Without a token left they throw `endMessage` at the end of the
    // text; callers that have just checked hasMore need not name one.
    const Token& peek(const char* endMessage = nullptr) const;
    const Token& next(const char* endMessage = nullptr);

    uint32_t textLength = 0;  // characters in the source: where end-of-text errors point
    std::vector<Token> tokens;
    uint32_t cursor = 0;
    // Contents of the string literals with escapes, which differ from their source text. A
    // deque never moves its elements, so the tokens' views stay valid.
    std::deque<std::string> decodedStrings;
};

}  // namespace Norv
