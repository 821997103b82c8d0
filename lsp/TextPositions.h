#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The protocol places a position by line and by code units within the line (UTF-16 units
// unless the client agreed to UTF-8 bytes); the engine counts characters (code points) from the
// start of the whole text. A TextIndex converts between the two for one text.
namespace Norv::Lsp {

enum class PositionEncoding { Utf16, Utf8 };

struct Position {
    uint32_t line = 0;
    uint32_t character = 0;
};

struct Range {
    Position start;
    Position end;
};

// Code units of a piece of text (a label the server writes itself) in `encoding`.
uint32_t codeUnitLength(std::string_view text, PositionEncoding encoding);

class TextIndex {
public:
    // `text` must stay alive and unchanged while the index is used. It is valid UTF-8 (the
    // protocol's JSON guarantees that).
    TextIndex(std::string_view text, PositionEncoding encoding);

    uint32_t lineCount() const { return static_cast<uint32_t>(lineStarts_.size()); }
    // The byte offset of a position; a line past the end means the end of the text, a
    // character past the line's end means the line's end (before its line break), and one
    // inside a character means that character's start.
    size_t byteOffset(Position position) const;
    // The engine's character offset of a protocol position.
    uint32_t characterOffset(Position position) const;
    // The protocol position of an engine character offset (clamped to the text's end).
    Position position(uint32_t characterOffset) const;
    Range range(uint32_t characterOffset, uint32_t characterLength) const;
    // Code units of a line, without its line break.
    uint32_t lineLength(uint32_t line) const;

private:
    struct Walk {
        size_t byte;
        uint32_t characters;
        uint32_t units;
    };

    size_t lineContentEnd(uint32_t line) const;
    uint32_t lineOf(uint32_t characterOffset) const;

    std::string_view text_;
    PositionEncoding encoding_;
    // Byte offset and character offset where each line starts; a line ends at "\n", "\r\n" or
    // "\r", as the protocol counts lines.
    std::vector<size_t> lineStarts_;
    std::vector<uint32_t> lineStartCharacters_;
    // Where the last call of position() stopped: callers that convert offsets in increasing
    // order (semantic tokens, references) then walk each line once instead of once per offset.
    mutable uint32_t lastLine_ = 0;
    mutable Walk last_{0, 0, 0};
};

}  // namespace Norv::Lsp
