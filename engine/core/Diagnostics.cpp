#include "engine/core/Diagnostics.h"

#include "engine/core/Utf8.h"

#include <algorithm>

namespace Norv {

namespace {

constexpr bool isBlank(uint32_t c) { return c == ' ' || c == '\t'; }
constexpr bool isLineBreak(uint32_t c) { return c == '\r' || c == '\n'; }
// A byte-order mark that starts the text is white space to the tokenizer; the excerpt leaves
// it out like indentation, so the carets stand under the stretch.
constexpr uint32_t BYTE_ORDER_MARK = 0xFEFF;
constexpr bool isLeadingBlank(uint32_t c, size_t index) { return isBlank(c) || (index == 0 && c == BYTE_ORDER_MARK); }

// Character boundaries as Utf8 walks them: offset 0 and every later byte that starts a
// character. Line breaks, blanks and the byte-order mark are recognised by their bytes, which
// never occur inside another character. The excerpt walks the text without decoding a copy of
// it: an error near the end of a long script must not cost memory in proportion to the script.
size_t countChars(std::string_view text, size_t from, size_t to) {
    size_t count = 0;
    for (size_t b = from; b < to; b = Utf8::nextChar(text, b)) ++count;
    return count;
}

size_t skipChars(std::string_view text, size_t from, size_t count) {
    for (; count > 0 && from < text.size(); --count) from = Utf8::nextChar(text, from);
    return from;
}

bool isLineBreakByte(char c) { return isLineBreak(static_cast<unsigned char>(c)); }

}  // namespace

std::string excerpt(std::string_view source, uint32_t pos, uint32_t length) {
    size_t n = countChars(source, 0, source.size());
    // Positions come from the compiler and always lie inside the text; clamping keeps a
    // mistaken caller from reading past it.
    pos = static_cast<uint32_t>(std::min<size_t>(pos, n));
    length = static_cast<uint32_t>(std::min<size_t>(length, n - pos));
    size_t posByte = skipChars(source, 0, pos);
    size_t lineStartByte = posByte;
    while (lineStartByte > 0 && !isLineBreakByte(source[lineStartByte - 1])) --lineStartByte;
    size_t lineStart = pos - countChars(source, lineStartByte, posByte);
    size_t firstNonBlankByte = lineStartByte;
    size_t firstNonBlank = lineStart;
    while (firstNonBlankByte < source.size() &&
           isLeadingBlank(Utf8::decode(source, firstNonBlankByte), firstNonBlank)) {
        firstNonBlankByte = Utf8::nextChar(source, firstNonBlankByte);
        ++firstNonBlank;
    }
    size_t lineEndByte = skipChars(source, posByte, length);
    while (lineEndByte < source.size() && !isLineBreakByte(source[lineEndByte])) ++lineEndByte;
    size_t lineNumber = 1 + static_cast<size_t>(std::count(source.begin(), source.begin() + firstNonBlankByte, '\n'));

    std::string text = "Line " + std::to_string(lineNumber) + ", pos " +
                       std::to_string(pos - lineStart) + ":\n";
    if (lineEndByte > firstNonBlankByte)
        text.append(source.substr(firstNonBlankByte, lineEndByte - firstNonBlankByte));
    text += '\n';
    if (pos > firstNonBlank) text.append(pos - firstNonBlank, ' ');
    text.append(length, '^');
    return text;
}

std::string compileErrorText(std::string_view source, const ParseErrorException& error) {
    return std::string("Error: ") + error.message + "\n\n" + excerpt(source, error.pos, error.length);
}

}  // namespace Norv
