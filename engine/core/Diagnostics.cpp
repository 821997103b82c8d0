#include "engine/core/Diagnostics.h"

#include "engine/core/Utf8.h"

#include <algorithm>
#include <vector>

namespace Norv {

namespace {

constexpr bool isBlank(uint32_t c) { return c == ' ' || c == '\t'; }
constexpr bool isLineBreak(uint32_t c) { return c == '\r' || c == '\n'; }
// A byte-order mark that starts the text is white space to the tokenizer; the excerpt leaves
// it out like indentation, so the carets stand under the stretch.
constexpr uint32_t BYTE_ORDER_MARK = 0xFEFF;
constexpr bool isLeadingBlank(uint32_t c, size_t index) { return isBlank(c) || (index == 0 && c == BYTE_ORDER_MARK); }

// The source decoded to one entry per character; an excerpt is built only on the error path,
// so clarity wins over avoiding this copy.
struct CharView {
    std::vector<uint32_t> codes;
    std::vector<size_t> offsets;  // byte offset of each character, plus the end

    explicit CharView(std::string_view text) {
        for (size_t b = 0; b < text.size(); b = Utf8::nextChar(text, b)) {
            codes.push_back(Utf8::decode(text, b));
            offsets.push_back(b);
        }
        offsets.push_back(text.size());
    }
    size_t size() const { return codes.size(); }
};

}  // namespace

std::string excerpt(std::string_view source, uint32_t pos, uint32_t length) {
    CharView chars(source);
    size_t n = chars.size();
    // Positions come from the compiler and always lie inside the text; clamping keeps a
    // mistaken caller from reading past it.
    pos = static_cast<uint32_t>(std::min<size_t>(pos, n));
    length = static_cast<uint32_t>(std::min<size_t>(length, n - pos));
    size_t lineStart = pos;
    while (lineStart > 0 && !isLineBreak(chars.codes[lineStart - 1])) --lineStart;
    size_t firstNonBlank = lineStart;
    while (firstNonBlank < n && isLeadingBlank(chars.codes[firstNonBlank], firstNonBlank)) ++firstNonBlank;
    size_t lineEnd = size_t{pos} + length;
    while (lineEnd < n && !isLineBreak(chars.codes[lineEnd])) ++lineEnd;
    size_t lineNumber = 1;
    for (size_t i = 0; i < firstNonBlank; ++i) lineNumber += chars.codes[i] == '\n';

    std::string text = "Line " + std::to_string(lineNumber) + ", pos " +
                       std::to_string(pos - lineStart) + ":\n";
    if (lineEnd > firstNonBlank)
        text.append(source.substr(chars.offsets[firstNonBlank],
                                  chars.offsets[lineEnd] - chars.offsets[firstNonBlank]));
    text += '\n';
    if (pos > firstNonBlank) text.append(pos - firstNonBlank, ' ');
    text.append(length, '^');
    return text;
}

std::string compileErrorText(std::string_view source, const ParseErrorException& error) {
    return std::string("Error: ") + error.message + "\n\n" + excerpt(source, error.pos, error.length);
}

}  // namespace Norv
