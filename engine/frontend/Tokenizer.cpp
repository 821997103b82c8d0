#include "engine/frontend/Tokenizer.h"

#include "engine/core/OptimisationSwitch.h"
#include "engine/core/Utf8.h"
#include "engine/core/WordScans.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Norv {

namespace {

constexpr const char* INVALID_CHARACTER = "Invalid character.";
constexpr const char* INVALID_NUMBER = "Invalid number.";
constexpr const char* UNTERMINATED_STRING = "Unexpected end of code: expected a \".";
// What peek and next report when a caller that has checked hasMore runs out anyway.
constexpr const char* UNEXPECTED_END = "Unexpected end.";

// Editors may write U+FEFF at the start of a text to mark it as UTF-8. There it is white
// space: still one character, so positions count it as usual.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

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

// The predicates above as bits of one table entry per byte: the scanner classifies nearly
// every byte of the text, and one lookup is cheaper than a chain of comparisons.
enum CharClass : uint8_t {
    IDENTIFIER_START = 1,
    IDENTIFIER_PART = 2,
    OPERATOR_CHARACTER = 4,
    NUMBER_PART = 8,
    // White space, the slash that may open a comment and every byte outside ASCII: what
    // skipping may move past; any other byte starts a token at once.
    MAYBE_SKIPPED = 16,
};

constexpr std::array<uint8_t, 256> CHAR_CLASSES = [] {
    std::array<uint8_t, 256> classes{};
    for (size_t byte = 0; byte < classes.size(); ++byte) {
        auto c = static_cast<char>(byte);
        classes[byte] = static_cast<uint8_t>((isIdentifierStart(c) ? IDENTIFIER_START : 0) |
                                             (isIdentifierPart(c) ? IDENTIFIER_PART : 0) |
                                             (isOperatorCharacter(c) ? OPERATOR_CHARACTER : 0) |
                                             (isNumberPart(c) ? NUMBER_PART : 0) |
                                             (isWhiteSpace(c) || c == '/' || byte >= 0x80 ? MAYBE_SKIPPED : 0));
    }
    return classes;
}();

constexpr bool isOfClass(char c, CharClass charClass) {
    return (CHAR_CLASSES[static_cast<unsigned char>(c)] & charClass) != 0;
}

constexpr int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;  // any other character counts as zero
}

// A run of at most 15 digits is an integer below 2^53, which every step of the conversion
// below holds exactly, so its value is the integer itself: most literals are such, and
// integer arithmetic is far cheaper than extended precision. False for any other run.
bool convertSmallInteger(std::string_view run, double& result) {
    constexpr size_t EXACT_DIGITS = 15;
    if (run.size() > EXACT_DIGITS) return false;
    uint64_t value = 0;
    for (char c : run) {
        if (!isDigit(c)) return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    result = static_cast<double>(value);
    return true;
}

// Converts a number run. Every step is computed in x87 extended precision and stored as a
// double before the next, so literals get exactly the values the language has always given
// them (0.3 is 3 * 0.1, the double just above 0.3). False when the run is malformed.
bool convertNumber(std::string_view run, double& result) {
    if (convertSmallInteger(run, result)) return true;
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

// NORV_SCAN_SHORTCUTS=0 in the environment sends every token through the general paths: no
// single space stepped over before skipping, no short integer valued while it is scanned (for
// comparisons).
bool scanShortcutsWanted() {
    static const bool wanted = optimisationWanted("NORV_SCAN_SHORTCUTS");
    return wanted;
}

// Characters are counted as Utf8 walks them; a text that starts with a continuation byte
// (invalid UTF-8) has one more character there, which the scanner rejects as invalid.
uint32_t characterCount(std::string_view source) {
    bool strayStart = !source.empty() && !Utf8::isCharStart(static_cast<unsigned char>(source[0]));
    return static_cast<uint32_t>(Utf8::longTextCharCount(source) + strayStart);
}

}  // namespace

// Moves past white space, comments and stray continuation bytes; false at the end of the
// text.
// Indentation makes long runs of spaces, so they are skipped eight bytes at a time; in the
// word where the run ends, the first byte that differs from a space is found from the lowest
// set bit (the first byte in memory is the word's lowest).
size_t Tokenizer::spacesAt(size_t at) const {
    constexpr uint64_t EIGHT_SPACES = 0x2020202020202020u;
    size_t end = at;
    for (uint64_t word; wordScans_ && end + 8 <= source_.size(); end += 8) {
        std::memcpy(&word, source_.data() + end, 8);
        if (uint64_t differing = word ^ EIGHT_SPACES; differing != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return end - at + static_cast<size_t>(std::countr_zero(differing)) / 8;
            break;
        }
    }
    while (end < source_.size() && source_[end] == ' ') ++end;
    return end - at;
}

bool Tokenizer::skipSpaceAndComments() {
    while (at_ < source_.size()) {
        char c = source_[at_];
        if (!isOfClass(c, MAYBE_SKIPPED)) {
            return true;
        } else if (c == ' ') {
            // Most spaces stand alone between tokens; only a run is worth a word scan.
            size_t run = byteAt(at_ + 1) == ' ' ? spacesAt(at_) : 1;
            at_ += run;
            index_ += static_cast<uint32_t>(run);
        } else if (isWhiteSpace(c)) {
            ++at_;
            ++index_;
        } else if (c == '/' && byteAt(at_ + 1) == '/') {
            skipLineComment();
        } else if (c == '/' && byteAt(at_ + 1) == '*') {
            skipBlockComment();
        } else if (!Utf8::isCharStart(static_cast<unsigned char>(c)) && at_ > 0) {
            ++at_;  // a stray continuation byte belongs to the character before it
        } else {
            return true;
        }
    }
    return false;
}

void Tokenizer::scanToken() {
    starts.note(index_, at_);
    char c = source_[at_];
    if (isOfClass(c, IDENTIFIER_START)) {
        scanRun(TokenKind::Identifier, IDENTIFIER_PART);
    } else if (isOfClass(c, OPERATOR_CHARACTER)) {
        scanRun(TokenKind::Operator, OPERATOR_CHARACTER);
    } else if (TokenKind kind = punctuationKind(c); kind != TokenKind::Operator) {
        emit(kind, index_, 1, 0, {});
        ++at_;
        ++index_;
    } else if (isDigit(c) || c == '.') {
        scanNumber();
    } else if (c == '"') {
        scanString();
    } else {
        throw ParseErrorException(INVALID_CHARACTER, {index_, 1});
    }
}

// The line feed that ends the comment belongs to it.
void Tokenizer::skipLineComment() {
    while (at_ < source_.size()) {
        bool lineFeed = source_[at_] == '\n';
        advanceChar();
        if (lineFeed) return;
    }
}

// Scanning for the closing pair starts one character after the opening "/*", so its star is
// never reused: "/*/" does not close, "/**/" does. An unclosed comment runs to the end.
void Tokenizer::skipBlockComment() {
    for (int i = 0; i < 3 && at_ < source_.size(); ++i) advanceChar();
    while (at_ < source_.size()) {
        bool closes = source_[at_ - 1] == '*' && source_[at_] == '/';
        advanceChar();
        if (closes) return;
    }
}

// Identifiers and operator runs: the longest run of member characters, the first of which is
// one already. The run is scanned in locals, which the compiler keeps in registers.
void Tokenizer::scanRun(TokenKind kind, uint8_t memberClass) {
    const char* start = source_.data() + at_;
    const char* end = start + 1;
    const char* last = source_.data() + source_.size();
    while (end != last && isOfClass(*end, static_cast<CharClass>(memberClass))) ++end;
    auto length = static_cast<uint32_t>(end - start);
    emit(kind, index_, length, 0, {start, length});
    at_ += length;
    index_ += length;
}

// Most numbers are short runs of digits: their value is taken while they are scanned, and only
// another run goes through convertNumber.
void Tokenizer::scanNumber() {
    if (shortcutEnd_ != 0 && scanSmallInteger()) return;
    size_t start = at_;
    while (at_ < source_.size()) {
        char c = source_[at_];
        bool sign = (c == '+' || c == '-') && (source_[at_ - 1] == 'e' || source_[at_ - 1] == 'E');
        if (!isOfClass(c, NUMBER_PART) && !sign) break;
        ++at_;
    }
    auto length = static_cast<uint32_t>(at_ - start);
    double value = 0;
    if (!convertNumber(source_.substr(start, length), value))
        throw ParseErrorException(INVALID_NUMBER, {index_, length});
    emit(TokenKind::Number, index_, length, value, {});
    index_ += length;
}

// A run of at most 15 digits ended by a byte that cannot continue a number (a sign continues
// one only after an exponent letter, never after a digit) is the integer convertSmallInteger
// would give. False, having moved nothing, for every other run.
bool Tokenizer::scanSmallInteger() {
    constexpr size_t EXACT_DIGITS = 15;
    const char* start = source_.data() + at_;
    const char* last = source_.data() + std::min(source_.size(), at_ + EXACT_DIGITS + 1);
    const char* end = start;
    uint64_t value = 0;
    for (; end != last && isDigit(*end); ++end) value = value * 10 + static_cast<uint64_t>(*end - '0');
    bool ended = end == source_.data() + source_.size() || !isOfClass(*end, NUMBER_PART);
    if (end == start || !ended || static_cast<size_t>(end - start) > EXACT_DIGITS) return false;
    auto length = static_cast<uint32_t>(end - start);
    emit(TokenKind::Number, index_, length, static_cast<double>(value), {});
    at_ += length;
    index_ += length;
    return true;
}

// A literal without escapes is its own source text, whose characters were counted while
// skipping it; only one with escapes is decoded into storage of its own, and counted there.
void Tokenizer::scanString() {
    uint32_t startIndex = index_;
    advanceChar();  // the opening quotation mark
    size_t contentStart = at_;
    uint32_t contentIndex = index_;
    skipPlainText();
    std::string_view text = source_.substr(contentStart, at_ - contentStart);
    bool escapes = at_ < source_.size() && source_[at_] == '\\';
    if (escapes) text = decodeEscapes(contentStart);
    if (at_ >= source_.size()) throw ParseErrorException(UNTERMINATED_STRING, {index_, 0});
    auto characters = escapes ? static_cast<uint32_t>(Utf8::charCount(text)) : index_ - contentIndex;
    advanceChar();  // the closing quotation mark
    emit(TokenKind::String, startIndex, index_ - startIndex, 0, text, characters);
}

// Moves up to the next quotation mark or backslash, or to the end.
void Tokenizer::skipPlainText() {
    if (wordScans_) skipPlainWords();
    while (at_ < source_.size() && source_[at_] != '"' && source_[at_] != '\\') {
        index_ += Utf8::isCharStart(static_cast<unsigned char>(source_[at_]));
        ++at_;
    }
}

// Moves eight bytes at a time while none of them is a quotation mark or a backslash, then
// straight to the first one in the word that holds it: string literals are most of the bytes
// of some scripts.
void Tokenizer::skipPlainWords() {
    constexpr uint64_t BYTE_ONES = 0x0101010101010101u;
    constexpr uint64_t HIGH_BITS = 0x8080808080808080u;
    // The high bit of each byte of `word` that is `byte`: such bytes are zero in `matches`, and
    // subtracting one from each byte sets the high bit of a byte that had it clear only where a
    // zero byte is, or lies below. So bytes above a match may be flagged too, but the lowest
    // flag is always a true match.
    auto matchesOf = [](uint64_t word, char byte) {
        uint64_t matches = word ^ (BYTE_ONES * static_cast<unsigned char>(byte));
        return (matches - BYTE_ONES) & ~matches & HIGH_BITS;
    };
    while (at_ + 8 <= source_.size()) {
        uint64_t word;
        std::memcpy(&word, source_.data() + at_, 8);
        if (uint64_t stops = matchesOf(word, '"') | matchesOf(word, '\\')) {
            // The first byte in memory is the word's lowest; elsewhere the byte loop goes on.
            if constexpr (std::endian::native == std::endian::little) {
                auto plainBits = static_cast<unsigned>(std::countr_zero(stops)) & ~7u;
                uint64_t plain = plainBits == 0 ? 0 : word & (~uint64_t{0} >> (64 - plainBits));
                index_ += plainBits / 8 - Utf8::continuationBytesIn(plain);
                at_ += plainBits / 8;
            }
            return;
        }
        index_ += 8 - Utf8::continuationBytesIn(word);
        at_ += 8;
    }
}

// From the first backslash up to the closing quotation mark, or to the end when the
// literal is unterminated.
std::string_view Tokenizer::decodeEscapes(size_t contentStart) {
    std::string& text = decodedStrings.emplace_back(source_.substr(contentStart, at_ - contentStart));
    while (at_ < source_.size() && source_[at_] == '\\') {
        if (!appendEscape(text)) break;
        size_t plain = at_;
        skipPlainText();
        text.append(source_.substr(plain, at_ - plain));
    }
    return text;
}

// At a backslash: resolves the escape and moves past it. False when the backslash is the
// last character, which leaves the literal unterminated.
bool Tokenizer::appendEscape(std::string& text) {
    advanceChar();
    if (at_ >= source_.size()) return false;
    size_t letter = at_;
    advanceChar();
    switch (source_[letter]) {
    case '0': text += '\0'; return true;
    case 'n': text += '\n'; return true;
    case 'r': text += '\r'; return true;
    case 't': text += '\t'; return true;
    case 'x': break;
    default: text.append(source_.substr(letter, at_ - letter)); return true;
    }
    size_t first = at_;
    size_t second = first < source_.size() ? Utf8::nextChar(source_, first) : first;
    if (second >= source_.size()) {
        text += 'x';  // fewer than two characters follow: the "x" stands for itself
        return true;
    }
    // Both characters are consumed even when they are not hexadecimal digits.
    Utf8::append(text, static_cast<uint32_t>(16 * hexValue(source_[first]) + hexValue(source_[second])));
    advanceChar();
    advanceChar();
    return true;
}

void Tokenizer::tokenize(std::string_view source) {
    source_ = source;
    at_ = 0;
    index_ = 0;
    failed_ = false;
    shortcutEnd_ = scanShortcutsWanted() ? source.size() : 0;
    textLength = characterCount(source);
    decodedStrings.clear();
    starts.reset(source);
    if (source.starts_with(BYTE_ORDER_MARK)) {
        at_ = BYTE_ORDER_MARK.size();
        index_ = 1;
    }
    hasLookahead_ = scan();
}

const Token& Tokenizer::peek(const char* endMessage) const {
    if (!hasMore()) throw ParseErrorException(endMessage ? endMessage : UNEXPECTED_END, {textLength, 0});
    return lookahead_;
}

Token Tokenizer::next(const char* endMessage) {
    Token token = peek(endMessage);
    hasLookahead_ = scan();
    return token;
}

// No token after the error reaches a node, so their starts are not recorded: recording could
// run out of memory while an error is already being reported.
void Tokenizer::checkRest() {
    starts.stopRecording();
    while (!failed_ && hasLookahead_) hasLookahead_ = scan();
}

// Fills the lookahead with the next token; false at the end of the text. Most tokens follow
// the one before directly or after a single space, which is stepped over here as
// skipSpaceAndComments would.
bool Tokenizer::scan() {
    size_t at = at_;
    if (at < source_.size() && source_[at] == ' ') ++at;
    if (at < shortcutEnd_ && !isOfClass(source_[at], MAYBE_SKIPPED)) {
        index_ += static_cast<uint32_t>(at - at_);
        at_ = at;
    } else if (!skipSpaceAndComments()) {
        return false;
    }
    try {
        scanToken();
    } catch (const ParseErrorException&) {
        failed_ = true;
        throw;
    }
    return true;
}

// Moves past the character at `at_`, counting it.
void Tokenizer::advanceChar() {
    at_ = Utf8::nextChar(source_, at_);
    ++index_;
}

void Tokenizer::emit(TokenKind kind, uint32_t pos, uint32_t length, double number, std::string_view text,
                     uint32_t textCharacters) {
    lookahead_ = Token{kind, pos, length, textCharacters, number, text};
}

}  // namespace Norv
