#include "engine/core/LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Norv;

namespace {

bool largePagesOff() {
    const char* setting = std::getenv("NORV_LARGE_PAGES");
    return setting != nullptr && std::strcmp(setting, "0") == 0;
}

// The general allocator's block for a room of this size ends on a large-page multiple: the
// room falls short of one by the allocator's header and a spare byte only. Small sizes, and
// all sizes with large pages turned off, are left as they are.
TEST(LargePages, BlockRoomEndsOnALargePageMultiple) {
    if (largePagesOff()) {
        EXPECT_EQ(largePageBlockRoom(3 * LARGE_PAGE_BYTES), 3 * LARGE_PAGE_BYTES);
        return;
    }
    for (size_t size : {LARGE_PAGE_BYTES / 2, LARGE_PAGE_BYTES - 32, LARGE_PAGE_BYTES - 31, LARGE_PAGE_BYTES,
                        5 * LARGE_PAGE_BYTES + 1}) {
        size_t room = largePageBlockRoom(size);
        EXPECT_GE(room, size) << size;
        EXPECT_LT(room - size, LARGE_PAGE_BYTES) << size;
        EXPECT_EQ((room + 32) % LARGE_PAGE_BYTES, 0u) << size;
    }
    EXPECT_EQ(largePageBlockRoom(0), 0u);
    EXPECT_EQ(largePageBlockRoom(LARGE_PAGE_BYTES / 2 - 1), LARGE_PAGE_BYTES / 2 - 1);
}

// Advice never changes what a block holds, whether or not the system takes it.
TEST(LargePages, AdvisedBlockKeepsItsContents) {
    std::vector<uint8_t> block;
    block.reserve(largePageBlockRoom(3 * LARGE_PAGE_BYTES));
    block.assign(100, uint8_t{7});
    adviseLargePagesOfBlock(block.data(), 2 * LARGE_PAGE_BYTES + 1, block.capacity());
    EXPECT_EQ(block[0], 7);
    EXPECT_EQ(block[99], 7);
    block.resize(block.capacity(), uint8_t{1});
    EXPECT_EQ(block[50], 7);
    EXPECT_EQ(block.back(), 1);
}

}  // namespace

// Storage of a large page or more starts on a large page, so the general allocator's header
// lies before it and the first write forms the first large page; smaller storage is ordinary.
// Either way it holds what is written to it through growth.
TEST(LargePages, AllocatorAlignsLargeStorage) {
    std::vector<uint8_t, LargePageAllocator<uint8_t>> code;
    code.reserve(3 * LARGE_PAGE_BYTES);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(code.data()) % LARGE_PAGE_BYTES, 0u);
    code.assign(100, uint8_t{7});
    code.resize(5 * LARGE_PAGE_BYTES, uint8_t{1});
    EXPECT_EQ(code[99], 7);
    EXPECT_EQ(code.back(), 1);

    std::vector<uint8_t, LargePageAllocator<uint8_t>> small(100, uint8_t{3});
    EXPECT_EQ(small[99], 3);
}
