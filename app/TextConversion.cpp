#include "app/TextConversion.h"

#include "norv/Engine.h"

#include <cstdint>
#include <string>

namespace Norv {

namespace {

constexpr wchar_t REPLACEMENT = 0xFFFD;

// Payload bits and the smallest code point for a sequence of `size` bytes; a smaller code
// point in that many bytes is an overlong form.
constexpr uint32_t leadMask(size_t size) { return size == 2 ? 0x1F : size == 3 ? 0x0F : 0x07; }
constexpr uint32_t minimumFor(size_t size) { return size == 2 ? 0x80 : size == 3 ? 0x800 : 0x10000; }

size_t sequenceSize(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

bool isShowable(uint32_t codePoint) {
    return codePoint != 0 && codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
}

// The character occupying exactly `bytes` (a start byte and its continuation bytes), or U+FFFD
// when they are not one well-formed, showable code point.
wchar_t decodeCharacter(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const size_t size = sequenceSize(lead);
    if (size != bytes.size()) return REPLACEMENT;
    if (size == 1) return lead == 0 ? REPLACEMENT : static_cast<wchar_t>(lead);
    uint32_t codePoint = lead & leadMask(size);
    for (size_t i = 1; i < size; ++i)
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    if (codePoint < minimumFor(size) || !isShowable(codePoint)) return REPLACEMENT;
    return static_cast<wchar_t>(codePoint);
}

}  // namespace

wxString toWxString(std::string_view utf8) {
    static_assert(sizeof(wchar_t) == 4, "wxString must hold whole code points");
    std::wstring text;
    text.reserve(utf8.size());
    for (size_t start = 0; start < utf8.size();) {
        // Continuation bytes at the very start, which belong to no character, show as one.
        const size_t end = nextCharacter(utf8, start);
        text.push_back(decodeCharacter(utf8.substr(start, end - start)));
        start = end;
    }
    return wxString(text);
}

}  // namespace Norv
