/*
 * Converts between protocol positions and character offsets by way of bytes. The constructor
 * records where each line starts, in bytes and in characters, so a conversion finds its line from
 * those tables and then walks only that line's UTF-8 sequences. The walks start at a line start or
 * at an earlier stop, so they stay on character boundaries.
 */
#include "lsp/TextPositions.h"

#include <algorithm>

namespace Norv::Lsp {

namespace {

// `lead` must be the first byte of a sequence: 0xC3 gives 2, 0xE2 gives 3 and 0xF0 gives 4.
size_t utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    return 2;
}

uint32_t codeUnits(size_t sequenceLength, PositionEncoding encoding) {
    if (encoding == PositionEncoding::Utf8) return static_cast<uint32_t>(sequenceLength);
    // Four-byte sequences encode characters above U+FFFF, which take a surrogate pair in UTF-16.
    return sequenceLength == 4 ? 2 : 1;
}

}  // namespace

uint32_t codeUnitLength(std::string_view text, PositionEncoding encoding) {
    uint32_t units = 0;
    for (size_t byte = 0; byte < text.size();) {
        size_t length = utf8SequenceLength(static_cast<unsigned char>(text[byte]));
        units += codeUnits(length, encoding);
        byte += length;
    }
    return units;
}

TextIndex::TextIndex(std::string_view text, PositionEncoding encoding) : text_(text), encoding_(encoding) {
    lineStarts_.push_back(0);
    lineStartCharacters_.push_back(0);
    uint32_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes of the form 10xxxxxx continue a character and are not counted.
        if ((c & 0xC0) != 0x80) ++characters;
        // In "\r\n" the "\n" ends the line, so "a\r\nb" has its second line at byte 3.
        bool lineBreak = c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
        if (lineBreak) {
            lineStarts_.push_back(i + 1);
            lineStartCharacters_.push_back(characters);
        }
    }
}

size_t TextIndex::lineContentEnd(uint32_t line) const {
    size_t end = line + 1 < lineStarts_.size() ? lineStarts_[line + 1] : text_.size();
    if (end > lineStarts_[line] && text_[end - 1] == '\n') --end;
    if (end > lineStarts_[line] && text_[end - 1] == '\r') --end;
    return end;
}

uint32_t TextIndex::lineOf(uint32_t characterOffset) const {
    auto after = std::upper_bound(lineStartCharacters_.begin(), lineStartCharacters_.end(), characterOffset);
    return static_cast<uint32_t>(after - lineStartCharacters_.begin() - 1);
}

size_t TextIndex::byteOffset(Position position) const {
    if (position.line >= lineStarts_.size()) return text_.size();
    size_t byte = lineStarts_[position.line];
    size_t end = lineContentEnd(position.line);
    uint32_t units = 0;
    while (byte < end) {
        size_t length = utf8SequenceLength(static_cast<unsigned char>(text_[byte]));
        units += codeUnits(length, encoding_);
        // Stops before a character that would pass the target: for a character of two UTF-16 units
        // at the line's start, position 1 gives its first byte.
        if (units > position.character) break;
        byte += length;
    }
    return std::min(byte, end);
}

uint32_t TextIndex::characterOffset(Position position) const {
    // Moves a line past the end to the end of the last line, which also keeps the table lookups
    // below in range.
    if (position.line >= lineStarts_.size()) position = {lineCount() - 1, UINT32_MAX};
    size_t target = byteOffset(position);
    uint32_t characters = lineStartCharacters_[position.line];
    for (size_t byte = lineStarts_[position.line]; byte < target; ++byte)
        if ((static_cast<unsigned char>(text_[byte]) & 0xC0) != 0x80) ++characters;
    return characters;
}

Position TextIndex::position(uint32_t characterOffset) const {
    uint32_t line = lineOf(characterOffset);
    Walk walk{lineStarts_[line], lineStartCharacters_[line], 0};
    // Resumes only on the same line and at or before the target: after offset 10, offset 25 walks
    // 15 characters, while offset 5 starts again from the line's start. This cache changes in a
    // const method, so threads must not share an index without a lock.
    if (line == lastLine_ && last_.characters <= characterOffset && last_.characters >= walk.characters) walk = last_;
    while (walk.characters < characterOffset && walk.byte < text_.size()) {
        size_t length = utf8SequenceLength(static_cast<unsigned char>(text_[walk.byte]));
        walk.byte += length;
        walk.units += codeUnits(length, encoding_);
        ++walk.characters;
    }
    lastLine_ = line;
    last_ = walk;
    return {line, walk.units};
}

Range TextIndex::range(uint32_t characterOffset, uint32_t characterLength) const {
    Position start = position(characterOffset);
    return {start, position(characterOffset + characterLength)};
}

uint32_t TextIndex::lineLength(uint32_t line) const {
    size_t start = lineStarts_[line];
    return codeUnitLength(text_.substr(start, lineContentEnd(line) - start), encoding_);
}

}  // namespace Norv::Lsp
