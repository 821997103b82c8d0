#include "engine/frontend/Tokenizer.h"

#include "engine/core/Utf8.h"

#include <algorithm>
#include <cmath>

namespace Norv {

namespace {

constexpr const char* INVALID_CHARACTER = "Invalid character.";
constexpr const char* INVALID_NUMBER = "Invalid number.";
constexpr const char* UNTERMINATED_STRING = "Unexpected end of code: expected a \".";
// What peek and next report when a caller that has checked hasMore runs out anyway.
constexpr const char* UNEXPECTED_END = "Unexpected end.";

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool isIdentifierStart(char c) { return isLetter(c) || c == '_'; }
constexpr bool isIdentifierPart(char c) { return isIdentifierStart(c) || isDigit(c); }
constexpr bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
constexpr bool isNumberPart(char c) { return isDigit(c) || isLetter(c) || c == '.'; }

constexpr bool isOperatorCharacter(char c) {
    switch (c) {
    case '!': case '$': case '%': case '&': case '*': case '+': case '-':
    case '/': case '<': case '>': case '=': case '^': case '|': case '~':
        return true;
    default:
        return false;
    }
}

constexpr int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;  // any other character counts as zero
}

// Converts a number run. Every step is computed in x87 extended precision and stored as a
// double before the next, so literals get exactly the values the language has always given
// them (0.3 is 3 * 0.1, the double just above 0.3). False when the run is malformed.
bool convertNumber(std::string_view run, double& result) {
    using Extended = long double;
    double value = 0;
    double scale = 1;
    bool seenDot = false;
    size_t j = 0;
    for (; j < run.size() && run[j] != 'e' && run[j] != 'E'; ++j) {
        char c = run[j];
        if (c == '.') {
            if (seenDot) return false;
            seenDot = true;
        } else if (!isDigit(c)) {
            return false;
        } else if (seenDot) {
            scale = static_cast<double>(Extended{scale} * 0.1);
            value = static_cast<double>(Extended{value} + Extended(c - '0') * scale);
        } else {
            value = static_cast<double>(Extended{value} * 10 + (c - '0'));
        }
    }
    if (seenDot && scale == 1) return false;  // a dot without a digit after it
    if (j < run.size()) {
        size_t k = j + 1;
        bool negative = k < run.size() && run[k] == '-';
        if (k < run.size() && (run[k] == '+' || run[k] == '-')) ++k;
        if (k >= run.size()) return false;
        int exponent = 0;
        for (; k < run.size(); ++k) {
            if (!isDigit(run[k])) return false;
            exponent = std::min(exponent * 10 + (run[k] - '0'), 10000);  // saturates
        }
        double power = std::pow(10.0, negative ? -exponent : exponent);
        value = static_cast<double>(Extended{value} * power);
    }
    result = value;
    return true;
}

// One forward pass over UTF-8 text. Tokens other than string literals are ASCII, so inside
// them the byte offset and the character index advance together; elsewhere every byte that
// starts a character advances the character index.
class Scanner {
public:
    Scanner(std::string_view text, std::vector<Token>& out, std::deque<std::string>& decoded)
        : source(text), tokens(out), decodedStrings(decoded) {}

    void run() {
        while (at < source.size()) step();
    }

private:
    char byteAt(size_t offset) const { return offset < source.size() ? source[offset] : '\0'; }

    // Moves past the character at `at`, counting it.
    void advanceChar() {
        at = Utf8::nextChar(source, at);
        ++index;
    }

    void step();
    void skipLineComment();
    void skipBlockComment();
    void scanRun(TokenKind kind, bool (*member)(char));
    void scanNumber();
    void scanString();
    void skipPlainText();
    std::string_view decodeEscapes(size_t contentStart);
    bool appendEscape(std::string& text);

    void emit(TokenKind kind, uint32_t pos, uint32_t length, std::string_view text) {
        Token& token = tokens.emplace_back();
        token.kind = kind;
        token.pos = pos;
        token.length = length;
        token.textSize = static_cast<uint32_t>(text.size());
        token.textData = text.data();
    }

    void emitNumber(uint32_t pos, uint32_t length, double number) {
        Token& token = tokens.emplace_back();
        token.kind = TokenKind::Number;
        token.pos = pos;
        token.length = length;
        token.textSize = 0;
        token.number = number;
    }

    std::string_view source;
    std::vector<Token>& tokens;
    std::deque<std::string>& decodedStrings;
    size_t at = 0;  // byte offset
    uint32_t index = 0;  // character index of the byte at `at`
};

TokenKind punctuationKind(char c) {
    switch (c) {
    case '(': return TokenKind::OpenParenthesis;
    case ')': return TokenKind::CloseParenthesis;
    case '[': return TokenKind::OpenBracket;
    case ']': return TokenKind::CloseBracket;
    case '{': return TokenKind::OpenBrace;
    case '}': return TokenKind::CloseBrace;
    case ',': return TokenKind::Comma;
    case ';': return TokenKind::Semicolon;
    default: return TokenKind::Operator;  // not punctuation
    }
}

void Scanner::step() {
    char c = source[at];
    if (isWhiteSpace(c)) {
        ++at;
        ++index;
    } else if (c == '/' && byteAt(at + 1) == '/') {
        skipLineComment();
    } else if (c == '/' && byteAt(at + 1) == '*') {
        skipBlockComment();
    } else if (isIdentifierStart(c)) {
        scanRun(TokenKind::Identifier, isIdentifierPart);
    } else if (isOperatorCharacter(c)) {
        scanRun(TokenKind::Operator, isOperatorCharacter);
    } else if (TokenKind kind = punctuationKind(c); kind != TokenKind::Operator) {
        emit(kind, index, 1, {});
        ++at;
        ++index;
    } else if (isDigit(c) || c == '.') {
        scanNumber();
    } else if (c == '"') {
        scanString();
    } else if (!Utf8::isCharStart(static_cast<unsigned char>(c)) && at > 0) {
        ++at;  // a stray continuation byte belongs to the character before it
    } else {
        throw ParseErrorException(INVALID_CHARACTER, {index, 1});
    }
}

// The line feed that ends the comment belongs to it.
void Scanner::skipLineComment() {
    while (at < source.size()) {
        bool lineFeed = source[at] == '\n';
        advanceChar();
        if (lineFeed) return;
    }
}

// Scanning for the closing pair starts one character after the opening "/*", so its star is
// never reused: "/*/" does not close, "/**/" does. An unclosed comment runs to the end.
void Scanner::skipBlockComment() {
    for (int i = 0; i < 3 && at < source.size(); ++i) advanceChar();
    while (at < source.size()) {
        bool closes = source[at - 1] == '*' && source[at] == '/';
        advanceChar();
        if (closes) return;
    }
}

// Identifiers and operator runs: the longest run of member characters.
void Scanner::scanRun(TokenKind kind, bool (*member)(char)) {
    size_t start = at;
    while (at < source.size() && member(source[at])) ++at;
    auto length = static_cast<uint32_t>(at - start);
    emit(kind, index, length, source.substr(start, length));
    index += length;
}

void Scanner::scanNumber() {
    size_t start = at;
    while (at < source.size()) {
        char c = source[at];
        bool sign = (c == '+' || c == '-') && (source[at - 1] == 'e' || source[at - 1] == 'E');
        if (!isNumberPart(c) && !sign) break;
        ++at;
    }
    auto length = static_cast<uint32_t>(at - start);
    double value = 0;
    if (!convertNumber(source.substr(start, length), value))
        throw ParseErrorException(INVALID_NUMBER, {index, length});
    emitNumber(index, length, value);
    index += length;
}

// A literal without escapes is its own source text; only one with escapes is decoded into
// storage of its own.
void Scanner::scanString() {
    uint32_t startIndex = index;
    advanceChar();  // the opening quotation mark
    size_t contentStart = at;
    skipPlainText();
    std::string_view text = source.substr(contentStart, at - contentStart);
    if (at < source.size() && source[at] == '\\') text = decodeEscapes(contentStart);
    if (at >= source.size()) throw ParseErrorException(UNTERMINATED_STRING, {index, 0});
    advanceChar();  // the closing quotation mark
    emit(TokenKind::String, startIndex, index - startIndex, text);
}

// Moves up to the next quotation mark or backslash, or to the end.
void Scanner::skipPlainText() {
    while (at < source.size() && source[at] != '"' && source[at] != '\\') {
        index += Utf8::isCharStart(static_cast<unsigned char>(source[at]));
        ++at;
    }
}

// From the first backslash up to the closing quotation mark, or to the end when the
// literal is unterminated.
std::string_view Scanner::decodeEscapes(size_t contentStart) {
    std::string& text = decodedStrings.emplace_back(source.substr(contentStart, at - contentStart));
    while (at < source.size() && source[at] == '\\') {
        if (!appendEscape(text)) break;
        size_t plain = at;
        skipPlainText();
        text.append(source.substr(plain, at - plain));
    }
    return text;
}

// At a backslash: resolves the escape and moves past it. False when the backslash is the
// last character, which leaves the literal unterminated.
bool Scanner::appendEscape(std::string& text) {
    advanceChar();
    if (at >= source.size()) return false;
    size_t letter = at;
    advanceChar();
    switch (source[letter]) {
    case '0': text += '\0'; return true;
    case 'n': text += '\n'; return true;
    case 'r': text += '\r'; return true;
    case 't': text += '\t'; return true;
    case 'x': break;
    default: text.append(source.substr(letter, at - letter)); return true;
    }
    size_t first = at;
    size_t second = first < source.size() ? Utf8::nextChar(source, first) : first;
    if (second >= source.size()) {
        text += 'x';  // fewer than two characters follow: the "x" stands for itself
        return true;
    }
    // Both characters are consumed even when they are not hexadecimal digits.
    Utf8::append(text, static_cast<uint32_t>(16 * hexValue(source[first]) + hexValue(source[second])));
    advanceChar();
    advanceChar();
    return true;
}

// Characters are counted as Utf8 walks them; a text that starts with a continuation byte
// (invalid UTF-8) has one more character there, which the scanner rejects as invalid.
uint32_t characterCount(std::string_view source) {
    bool strayStart = !source.empty() && !Utf8::isCharStart(static_cast<unsigned char>(source[0]));
    return static_cast<uint32_t>(Utf8::charCount(source) + strayStart);
}

}  // namespace

void Tokenizer::tokenize(std::string_view source) {
    textLength = characterCount(source);
    tokens.clear();
    decodedStrings.clear();
    // Typical code has a token every few bytes. Reserving generously costs only address
    // space, while letting a large token list grow by copying costs a copy and fresh pages
    // at every doubling.
    tokens.reserve(source.size() / 2 + 16);
    cursor = 0;
    Scanner(source, tokens, decodedStrings).run();
}

const Token& Tokenizer::peek(const char* endMessage) const {
    if (!hasMore()) throw ParseErrorException(endMessage ? endMessage : UNEXPECTED_END, {textLength, 0});
    return tokens[cursor];
}

const Token& Tokenizer::next(const char* endMessage) {
    const Token& token = peek(endMessage);
    ++cursor;
    return token;
}

}  // namespace Norv
