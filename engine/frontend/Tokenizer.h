#pragma once

#include "engine/core/Diagnostics.h"
#include "engine/core/WordScans.h"
#include "engine/frontend/TokenStarts.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace Norv {

enum class TokenKind : int32_t {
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

struct Token {
    TokenKind kind;
    uint32_t pos;
    uint32_t length;  // characters covered, quotes of a string literal included
    uint32_t textCharacters;  // characters of `text` for a string literal, 0 otherwise
    double number;  // value of a number token, 0 otherwise
    // Identifier and operator characters, or the decoded contents of a string literal (UTF-8);
    // empty for numbers and punctuation. A view into the source or into the tokenizer's
    // decoded strings.
    std::string_view text;

    SourcePosition position() const { return {pos, length}; }
};

// Serves the tokens of a source text one at a time, scanning each as the parser reaches it:
// a long script has a token every few bytes, and a list of them all would cost far more
// memory than the source itself.
class Tokenizer {
public:
    // Starts at the beginning of `source` (UTF-8) and fills `textLength`; throws
    // ParseErrorException when the first token is malformed. Token texts view `source`, so it
    // must outlive the tokens and every syntax tree built from them.
    void tokenize(std::string_view source);

    bool hasMore() const { return hasLookahead_; }
    // Whether a token is left and is of `kind`: a look ahead that never throws.
    bool nextIs(TokenKind kind) const { return hasLookahead_ && lookahead_.kind == kind; }

    // The token at the cursor. Without a token left they throw `endMessage` at the end of the
    // text; callers that have just checked hasMore need not name one. Moving on scans the
    // following token, so a malformed one is reported as soon as the cursor reaches the token
    // before it.
    const Token& peek(const char* endMessage = nullptr) const;
    Token next(const char* endMessage = nullptr);

    // Scans the rest of the text and throws its first lexical error, if any. A lexical error
    // anywhere in the text is reported in preference to any other error, so a caller that
    // meets an error before the end calls this first.
    void checkRest();
    // Whether a lexical error has been thrown: no token can be read past it.
    bool failed() const { return failed_; }

    uint32_t textLength = 0;  // characters in the source: where end-of-text errors point
    // Contents of the string literals with escapes, which differ from their source text. A
    // deque never moves its elements, so the tokens' views stay valid.
    std::deque<std::string> decodedStrings;
    // Where each token scanned so far starts, by its character index.
    TokenStarts starts;

private:
    bool scan();
    bool skipSpaceAndComments();
    size_t spacesAt(size_t at) const;  // length of the run of spaces starting at `at`
    void skipLineComment();
    void skipBlockComment();
    void scanToken();
    void scanRun(TokenKind kind, uint8_t memberClass);  // a CharClass
    void scanNumber();
    bool scanSmallInteger();
    void scanString();
    void skipPlainText();
    void skipPlainWords();
    std::string_view decodeEscapes(size_t contentStart);
    bool appendEscape(std::string& text);
    char byteAt(size_t offset) const { return offset < source_.size() ? source_[offset] : '\0'; }
    void advanceChar();
    void emit(TokenKind kind, uint32_t pos, uint32_t length, double number, std::string_view text,
              uint32_t textCharacters = 0);

    // Tokens other than string literals are ASCII, so inside them the byte offset and the
    // character index advance together; elsewhere every byte that starts a character advances
    // the character index.
    std::string_view source_;
    size_t at_ = 0;  // byte offset just after the lookahead token
    uint32_t index_ = 0;  // character index of the byte at `at_`
    Token lookahead_{};
    bool hasLookahead_ = false;
    bool failed_ = false;  // a lexical error has been thrown: the scan stopped inside a token
    bool wordScans_ = wordScansWanted();
    // The end of the text for the scanning shortcuts, 0 when they are switched off: one
    // comparison both bounds them and switches them.
    size_t shortcutEnd_ = 0;
};

}  // namespace Norv
