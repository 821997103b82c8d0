#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// UTF-8 walking shared by every part of the engine that counts characters. A character starts
// at every byte that is not a continuation byte (10xxxxxx). For valid UTF-8 this is exactly one
// code point; for invalid bytes it still gives every part of the engine the same boundaries,
// so positions stay consistent and nothing reads out of range.
namespace Norv::Utf8 {

constexpr bool isCharStart(unsigned char byte) { return (byte & 0xC0) != 0x80; }

// Byte offset of the character after the one starting at `offset`.
inline size_t nextChar(std::string_view text, size_t offset) {
    ++offset;
    while (offset < text.size() && !isCharStart(static_cast<unsigned char>(text[offset]))) ++offset;
    return offset;
}

// Number of characters in `text`.
inline size_t charCount(std::string_view text) {
    size_t n = 0;
    for (char c : text) n += isCharStart(static_cast<unsigned char>(c));
    return n;
}

// The continuation bytes (10xxxxxx) among the eight bytes of `word`. Shifted left by one,
// each byte's bit 6 lands on its bit 7, so word & ~(word << 1) keeps the high bit of exactly
// the continuation bytes; moved to bit 0, the eight flags are summed into the top byte by one
// multiplication.
constexpr uint32_t continuationBytesIn(uint64_t word) {
    constexpr uint64_t HIGH_BITS = 0x8080808080808080u;
    constexpr uint64_t BYTE_ONES = 0x0101010101010101u;
    uint64_t flags = (word & ~(word << 1) & HIGH_BITS) >> 7;
    return static_cast<uint32_t>((flags * BYTE_ONES) >> 56);
}

// charCount for a text longer than a few bytes, such as a whole script or a string constant:
// eight bytes at a time where word scans are wanted (WordScans.h).
size_t longTextCharCount(std::string_view text);

// Code point of the character starting at `offset`; a malformed sequence yields its first byte.
uint32_t decode(std::string_view text, size_t offset);

// Appends the UTF-8 form of a code point (up to U+10FFFF, surrogates included as-is).
void append(std::string& out, uint32_t codePoint);

// Byte offset of the character with index `charIndex`, or text.size() past the end.
size_t byteOffsetOf(std::string_view text, size_t charIndex);

// Byte offset of the first invalid sequence, or text.size() when the text is valid UTF-8.
size_t firstInvalidByte(std::string_view text);

}  // namespace Norv::Utf8
