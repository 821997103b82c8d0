/*
 * Checks TextIndex, which converts between character numbers and byte offsets of a UTF-8 text in
 * both directions. The tests compare it with offsets worked out by hand and with a plain walk over
 * a long text, and look at stray bytes, the end and the empty text.
 */
#include "studio/TextIndex.h"

#include <string>

#include <gtest/gtest.h>

namespace Norv {
namespace {

// "aä€𝄞" and a line: characters of one to four bytes.
const std::string MIXED = "a\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E\nz";

TEST(TextIndexTest, ConvertsCharactersToBytesAndBack) {
    const TextIndex index(MIXED);
    // The characters take 1, 2, 3, 4, 1 and 1 bytes, and each entry is the sum of the lengths
    // before it.
    const uint32_t bytes[] = {0, 1, 3, 6, 10, 11};
    ASSERT_EQ(index.characterCount(), 6u);
    for (uint32_t character = 0; character < 6; ++character) {
        EXPECT_EQ(index.byteOf(character), bytes[character]) << character;
        EXPECT_EQ(index.characterOf(bytes[character]), character) << character;
    }
    EXPECT_EQ(index.byteOf(6), MIXED.size());
    EXPECT_EQ(index.byteOf(1000), MIXED.size());
    EXPECT_EQ(index.characterOf(uint32_t(MIXED.size())), 6u);
    // Character 3 covers bytes 6 to 9.
    EXPECT_EQ(index.characterOf(8), 3u) << "a byte inside a character belongs to it";
}

// Long enough to cross many checkpoints, with wide characters before and after each.
TEST(TextIndexTest, AgreesWithAWalkOverALongText) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += i % 3 == 0 ? "\xE2\x82\xAC" : i % 3 == 1 ? "x" : "\xC3\xA4";
    const TextIndex index(text);
    uint32_t byte = 0;
    for (uint32_t character = 0; character < 500; ++character) {
        ASSERT_EQ(index.byteOf(character), byte) << character;
        ASSERT_EQ(index.characterOf(byte), character) << character;
        byte += character % 3 == 0 ? 3 : character % 3 == 1 ? 1 : 2;
    }
}

TEST(TextIndexTest, CountsStrayBytesAsTheEngineDoes) {
    // The characters start at 0, 2 and 3: two stray bytes together, the q, and a lead byte with
    // nothing after it.
    const std::string text = "\x80\x80q\xC3";  // continuation bytes at the start belong to one character
    const TextIndex index(text);
    EXPECT_EQ(index.characterCount(), 3u);
    EXPECT_EQ(index.byteOf(1), 2u);
    EXPECT_EQ(index.byteOf(2), 3u);
}

TEST(TextIndexTest, AsciiAndEmptyTexts) {
    const TextIndex empty("");
    EXPECT_EQ(empty.characterCount(), 0u);
    EXPECT_EQ(empty.byteOf(0), 0u);
    EXPECT_EQ(empty.characterOf(0), 0u);
    const TextIndex ascii("real x;\n");
    EXPECT_EQ(ascii.byteOf(5), 5u);
    EXPECT_EQ(ascii.characterOf(7), 7u);
    // The text has 8 bytes, so a character number past its end gives 8.
    EXPECT_EQ(ascii.byteOf(9), 8u);
}

}  // namespace
}  // namespace Norv
