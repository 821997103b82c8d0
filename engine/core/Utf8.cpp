/*
 * Decodes, encodes, counts and checks UTF-8. decode and byteOffsetOf take their boundaries from
 * nextChar and give a result for malformed bytes too, while firstInvalidByte applies the strict
 * rules. The two long scans take whole words where wanted and finish byte by byte, so the switch
 * changes their speed but not their results.
 */
#include "engine/core/Utf8.h"

#include "engine/core/WordScans.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace Norv::Utf8 {

uint32_t decode(std::string_view text, size_t offset) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(offset);
    size_t end = nextChar(text, offset);
    size_t length = end - offset;
    if (lead < 0x80) return lead;
    size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Too few or too many continuation bytes, or a stray one as the lead, give the lead byte
    // itself.
    if (length != expected || expected == 1) return lead;
    // The mask strips the length bits from the lead. For E2 82 AC it is 0x0F, leaving 2; the next
    // bytes make that 0x82 and then 0x20AC.
    uint32_t cp = lead & (0x7F >> expected);
    for (size_t i = offset + 1; i < end; ++i) cp = (cp << 6) | (byte(i) & 0x3F);
    return cp;
}

// Rejects nothing: a surrogate gets a three-byte form, which firstInvalidByte would report.
void append(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Walks from the start of the text, so the cost grows with `charIndex`.
size_t byteOffsetOf(std::string_view text, size_t charIndex) {
    size_t offset = 0;
    for (size_t i = 0; i < charIndex && offset < text.size(); ++i) offset = nextChar(text, offset);
    return offset;
}

namespace {

// Where the first byte with its high bit set is at or after `i`, or the end: since scripts are
// mostly ASCII, blocks of four words are tested at once, then single words.
size_t skipAscii(std::string_view text, size_t i, bool byWords) {
    constexpr uint64_t HIGH_BITS = 0x8080808080808080u;
    for (; byWords && i + 32 <= text.size(); i += 32) {
        std::array<uint64_t, 4> words;
        std::memcpy(words.data(), text.data() + i, 32);
        // Leaves `i` at the block's start for the finer loops to narrow down: with the first high
        // byte at 45 in a long text, this loop stops at 32, the next at 40 and the last at 45.
        if ((words[0] | words[1] | words[2] | words[3]) & HIGH_BITS) break;
    }
    for (; byWords && i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & HIGH_BITS) break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i;
}

}  // namespace

// A block of four words with no byte above 0x7F, the usual case in a script, holds no
// continuation byte, which one test of the four words together shows.
size_t longTextCharCount(std::string_view text) {
    constexpr uint64_t HIGH_BITS = 0x8080808080808080u;
    bool byWords = wordScansWanted();
    size_t continuations = 0;
    size_t i = 0;
    for (; byWords && i + 32 <= text.size(); i += 32) {
        std::array<uint64_t, 4> words;
        std::memcpy(words.data(), text.data() + i, 32);
        if (((words[0] | words[1] | words[2] | words[3]) & HIGH_BITS) == 0) continue;
        for (uint64_t word : words) continuations += continuationBytesIn(word);
    }
    for (; byWords && i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        // Bytes are counted rather than sequences, so a character may straddle two words.
        continuations += continuationBytesIn(word);
    }
    // Each scanned byte that is no continuation starts a character: eight bytes with two
    // continuations make six. Without word scans `i` is still 0 and charCount does it all.
    return i - continuations + charCount(text.substr(i));
}

size_t firstInvalidByte(std::string_view text) {
    bool byWords = wordScansWanted();
    size_t i = 0;
    while ((i = skipAscii(text, i, byWords)) < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead's top bits give the length; 0 marks a byte that cannot start a sequence, such
        // as a stray continuation byte.
        size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // A sequence cut off by the end of the text is reported at its lead, before any byte past
        // the end is read.
        if (n == 0 || i + n > text.size()) return i;
        uint32_t cp = n == 1 ? b : b & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not valid UTF-8.
        static constexpr uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        // C1 81, for example, decodes to 0x41, which is below the 0x80 that two bytes must reach.
        if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += n;
    }
    return text.size();
}

}  // namespace Norv::Utf8
