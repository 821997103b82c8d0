#include "lsp/TextPositions.h"

#include <gtest/gtest.h>

#include <string>

namespace Norv::Lsp {
namespace {

// "\xF0\x9F\x98\x80" is one character outside the basic plane: two UTF-16 units, four bytes.
const std::string TEXT = "ab\r\nc\xC3\xA9\xF0\x9F\x98\x80" "d\rx\n";

struct Case {
    uint32_t character;  // the engine's offset
    Position utf16;
    Position utf8;
};

TEST(TextPositions, EngineOffsetsAndProtocolPositionsRoundTrip) {
    // Lines end at "\r\n", "\r" and "\n"; the last line is empty.
    const Case cases[] = {
        {0, {0, 0}, {0, 0}}, {2, {0, 2}, {0, 2}},   {4, {1, 0}, {1, 0}}, {6, {1, 2}, {1, 3}},
        {7, {1, 4}, {1, 7}}, {9, {2, 0}, {2, 0}},   {11, {3, 0}, {3, 0}},
    };
    TextIndex utf16(TEXT, PositionEncoding::Utf16);
    TextIndex utf8(TEXT, PositionEncoding::Utf8);
    EXPECT_EQ(utf16.lineCount(), 4u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        Position p16 = utf16.position(c.character);
        Position p8 = utf8.position(c.character);
        EXPECT_EQ(p16.line, c.utf16.line);
        EXPECT_EQ(p16.character, c.utf16.character);
        EXPECT_EQ(p8.line, c.utf8.line);
        EXPECT_EQ(p8.character, c.utf8.character);
        EXPECT_EQ(utf16.characterOffset(c.utf16), c.character);
        EXPECT_EQ(utf8.characterOffset(c.utf8), c.character);
    }
}

TEST(TextPositions, PositionsOutsideTheTextAreClamped) {
    TextIndex utf16(TEXT, PositionEncoding::Utf16);
    EXPECT_EQ(utf16.characterOffset({0, 99}), 2u);         // past a line's end: before its break
    EXPECT_EQ(utf16.characterOffset({1, 3}), 6u);          // inside a surrogate pair: its start
    EXPECT_EQ(utf16.characterOffset({99, 0}), 11u);        // past the last line: the end
    EXPECT_EQ(utf16.byteOffset({UINT32_MAX, UINT32_MAX}), TEXT.size());
    EXPECT_EQ(utf16.position(1000).line, 3u);
    EXPECT_EQ(utf16.lineLength(1), 5u);
    EXPECT_EQ(TextIndex(TEXT, PositionEncoding::Utf8).lineLength(1), 8u);
}

TEST(TextPositions, ConversionsOutOfOrderGiveTheSameAnswers) {
    TextIndex index(TEXT, PositionEncoding::Utf16);
    for (uint32_t character : {7u, 5u, 8u, 1u, 7u}) {
        Position a = index.position(character);
        Position b = TextIndex(TEXT, PositionEncoding::Utf16).position(character);
        EXPECT_EQ(a.line, b.line);
        EXPECT_EQ(a.character, b.character);
    }
}

}  // namespace
}  // namespace Norv::Lsp
