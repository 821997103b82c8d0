#include "engine/core/MemoryBudget.h"
#include "engine/core/String.h"

#include <gtest/gtest.h>

using namespace Norv;

namespace {

// Concatenation appends onto the left operand: in place when there is room and its text ends
// where its buffer's text ends, so that no other value sees a change.
TEST(StringAppend, ExtendsABufferInPlaceOnlyAtTheEndOfItsText) {
    String text("ab");
    String shared = text;
    text.append(String("cé"));  // shared: a new buffer with room to spare
    EXPECT_EQ(shared.view(), "ab");
    EXPECT_EQ(text.view(), "abcé");
    EXPECT_EQ(text.length(), 4u);
    const char* grown = text.data();
    text.append(String("d"));  // now unshared, and there is room
    EXPECT_EQ(text.data(), grown);
    EXPECT_EQ(text.view(), "abcéd");
    EXPECT_EQ(text.length(), 5u);
    String copy = text;
    text.append(String("!"));
    EXPECT_EQ(copy.view(), "abcéd");
    EXPECT_EQ(text.view(), "abcéd!");
}

// Values sharing one buffer as prefixes of its text: the longest one extends it in place, a
// shorter one moves to a buffer of its own, and one left alone with the buffer reclaims the
// bytes past its end.
TEST(StringAppend, PrefixesOfOneBufferKeepTheirOwnText) {
    String base("ab");
    base.append(String("c"));  // a buffer with room: "abc"
    String shorter = base;
    base.append(String("d"));
    EXPECT_EQ(base.data(), shorter.data());
    EXPECT_EQ(shorter.view(), "abc");
    EXPECT_FALSE(shorter == base);
    String other = shorter;
    other.append(String("X"));  // "abcd" follows in the buffer: a copy
    EXPECT_NE(other.data(), base.data());
    EXPECT_EQ(other.view(), "abcX");
    EXPECT_EQ(base.view(), "abcd");
    base = String();
    other = String();
    const char* kept = shorter.data();
    shorter.append(String("Y"));  // alone with the buffer now: in place over the old "d"
    EXPECT_EQ(shorter.data(), kept);
    EXPECT_EQ(shorter.view(), "abcY");
    EXPECT_EQ(shorter.length(), 4u);
}

// The one-byte append refuses every case but the in-place one, changing nothing then: no
// buffer, text that another value extended, no room left.
TEST(StringAppend, ByteInPlaceOnlyAtTheEndOfItsTextWithRoom) {
    String empty;
    EXPECT_FALSE(empty.appendsByteInPlace('x'));
    EXPECT_TRUE(empty.empty());
    String full("ab");  // built to its size: no room
    EXPECT_FALSE(full.appendsByteInPlace('x'));
    EXPECT_EQ(full.view(), "ab");
    String base("a");
    base.append(String("b"));  // room to spare
    String shorter = base;
    EXPECT_TRUE(base.appendsByteInPlace('c'));
    EXPECT_EQ(base.view(), "abc");
    EXPECT_EQ(base.length(), 3u);
    EXPECT_EQ(base.data()[3], '\0');
    EXPECT_FALSE(shorter.appendsByteInPlace('X'));  // "abc" follows in the buffer
    EXPECT_EQ(shorter.view(), "ab");
    EXPECT_EQ(base.view(), "abc");
}

TEST(StringAppend, EmptySidesAndItself) {
    String empty;
    empty.append(String("xy"));
    EXPECT_EQ(empty.view(), "xy");
    empty.append(String());
    EXPECT_EQ(empty.view(), "xy");
    String self("ha");
    self.append(self);
    self.append(self);
    EXPECT_EQ(self.view(), "hahahaha");
    EXPECT_EQ(self.length(), 8u);
}

// The spare room is charged while the string lives and refunded with it.
TEST(StringAppend, SpareRoomIsChargedAndRefunded) {
    MemoryBudget budget(uint64_t{1} << 20);
    MemoryBudget::Scope scope(budget);
    {
        String text(std::string(100, 'x'));
        String shared = text;
        text.append(String("y"));
        EXPECT_GT(budget.used(), 2 * String::bufferBytes(101));
        for (int i = 0; i < 1000; ++i) text.append(String("z"));
        EXPECT_EQ(text.view(), std::string(100, 'x') + "y" + std::string(1000, 'z'));
        EXPECT_EQ(shared.view(), std::string(100, 'x'));
    }
    EXPECT_EQ(budget.used(), 0u);
}

}  // namespace
