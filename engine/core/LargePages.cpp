#include "engine/core/LargePages.h"

#include "engine/core/OptimisationSwitch.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace Norv {

namespace {

// NORV_LARGE_PAGES=0 in the environment leaves all memory in small pages (for comparisons).
bool largePagesWanted() {
    static const bool wanted = optimisationWanted("NORV_LARGE_PAGES");
    return wanted;
}

bool prefaultWanted() {
    static const bool wanted = optimisationWanted("NORV_PREFAULT");
    return wanted;
}

constexpr std::uintptr_t SMALL_PAGE_BYTES = 4096;
// Room the general allocator keeps in front of a large block (its header, within the block's
// first small page), with a byte to spare for a string's terminating zero.
constexpr std::size_t ALLOCATION_OVERHEAD = 32;
// MADV_COLLAPSE and MADV_POPULATE_WRITE, which some system headers do not name yet; a system
// without them refuses, and the pages are then formed as they are touched.
constexpr int COLLAPSE_ADVICE = 25;
constexpr int POPULATE_WRITE_ADVICE = 23;

// Gives `advice` for the whole small pages inside [data, data + size); answers where they
// start and how many bytes they cover.
std::pair<std::uintptr_t, std::size_t> adviseWholeSmallPages(void* data, std::size_t size,
                                                             [[maybe_unused]] int advice) {
    auto at = reinterpret_cast<std::uintptr_t>(data);
    std::uintptr_t start = (at + SMALL_PAGE_BYTES - 1) & ~(SMALL_PAGE_BYTES - 1);
    std::uintptr_t end = (at + size) & ~(SMALL_PAGE_BYTES - 1);
    if (start >= end) return {start, 0};
#if __has_include(<sys/mman.h>)
    madvise(reinterpret_cast<void*>(start), end - start, advice);
#endif
    return {start, end - start};
}

}  // namespace

void adviseLargePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#ifdef MADV_HUGEPAGE
    if (!largePagesWanted()) return;
    auto first = reinterpret_cast<std::uintptr_t>(data);
    std::uintptr_t start = (first + LARGE_PAGE_BYTES - 1) & ~(LARGE_PAGE_BYTES - 1);
    std::uintptr_t end = (first + size) & ~(LARGE_PAGE_BYTES - 1);
    // Advice only: when it is refused the memory simply keeps small pages.
    if (start < end) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

std::size_t largePageBlockRoom(std::size_t size) {
    if (size < LARGE_PAGE_BYTES / 2 || !largePagesWanted()) return size;
    std::size_t pages = (size + ALLOCATION_OVERHEAD + LARGE_PAGE_BYTES - 1) / LARGE_PAGE_BYTES;
    return pages * LARGE_PAGE_BYTES - ALLOCATION_OVERHEAD;
}

void adviseLargePagesOfBlock([[maybe_unused]] void* data, [[maybe_unused]] std::size_t used,
                             [[maybe_unused]] std::size_t room) {
#ifdef MADV_HUGEPAGE
    if (!largePagesWanted()) return;
    auto at = reinterpret_cast<std::uintptr_t>(data);
    std::uintptr_t first = at & ~(SMALL_PAGE_BYTES - 1);
    std::uintptr_t last = (at + room + SMALL_PAGE_BYTES - 1) & ~(SMALL_PAGE_BYTES - 1);
    std::uintptr_t start = (first + LARGE_PAGE_BYTES - 1) & ~(LARGE_PAGE_BYTES - 1);
    std::uintptr_t reach = (at + used + LARGE_PAGE_BYTES / 2) & ~(LARGE_PAGE_BYTES - 1);
    std::uintptr_t end = std::min(reach, last & ~(LARGE_PAGE_BYTES - 1));
    if (start >= end) return;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    // A large page whose small page has been written is not formed on the next write.
    if (start == first) madvise(reinterpret_cast<void*>(start), LARGE_PAGE_BYTES, COLLAPSE_ADVICE);
#endif
}

void prefault([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#ifdef MADV_HUGEPAGE
    if (prefaultWanted()) adviseWholeSmallPages(data, size, POPULATE_WRITE_ADVICE);
#endif
}

void keepSmallPages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#ifdef MADV_NOHUGEPAGE
    adviseWholeSmallPages(data, size, MADV_NOHUGEPAGE);
#endif
}

std::size_t discardPages(void* data, std::size_t size) {
#ifdef MADV_DONTNEED
    auto [start, bytes] = adviseWholeSmallPages(data, size, MADV_DONTNEED);
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(start), bytes);
    return bytes;
#else
    return 0;
#endif
}

void* allocateRegion(std::size_t size) {
    if (size < LARGE_PAGE_BYTES) return ::operator new(size);
    void* region = ::operator new(size, std::align_val_t{LARGE_PAGE_BYTES});
    adviseLargePages(region, size);
    return region;
}

void releaseRegion(void* region, std::size_t size) {
    if (size < LARGE_PAGE_BYTES)
        ::operator delete(region);
    else
        ::operator delete(region, std::align_val_t{LARGE_PAGE_BYTES});
}

}  // namespace Norv
