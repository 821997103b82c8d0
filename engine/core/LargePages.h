#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace Norv {

// Compiling a long script, or filling a large array, writes tens of megabytes of fresh memory,
// and on many systems (virtual machines above all) the first touch of each 4 KiB page is far
// costlier than writing it.
// Memory advised here is backed by 2 MiB pages where the system supports it, so a page fault
// covers 512 times as much. It is advice only: without support nothing changes.
inline constexpr std::size_t LARGE_PAGE_BYTES = std::size_t{2} << 20;

// Advises the whole large pages inside [data, data + size), which must not have been touched
// yet to benefit.
void adviseLargePages(void* data, std::size_t size);

// Room to ask of the general allocator (a vector's reserve) for at least `size` bytes so that
// its block ends on a large-page multiple: many systems then place the block on a large-page
// boundary, and adviseLargePagesOfBlock can advise all of it. Sizes under half a large page
// are returned as they are.
std::size_t largePageBlockRoom(std::size_t size);
// Advises the large pages of a block of `room` bytes from the general allocator (its first
// and last small pages are its own) as far as its first `used` bytes reach, to the nearest
// large page: a large page is touched whole, and one that is hardly used would hold untouched
// room in memory. The first large page, where the allocator's header already sits, is formed
// at once.
void adviseLargePagesOfBlock(void* data, std::size_t used, std::size_t room);

// Reserves room for at least `count` elements of an empty vector, in large pages when the
// room is large (largePageBlockRoom).
template <class T>
void reserveInLargePages(std::vector<T>& items, std::size_t count) {
    items.reserve(largePageBlockRoom(count * sizeof(T)) / sizeof(T));
    adviseLargePagesOfBlock(items.data(), count * sizeof(T), items.capacity() * sizeof(T));
}

// Asks the system to back the whole small pages inside [data, data + size) now, in one call,
// for memory that is about to be written throughout: on many systems (virtual machines above
// all) one such call costs far less than a fault for each page. NORV_PREFAULT=0 in the
// environment leaves every page to its first touch (for comparisons).
void prefault(void* data, std::size_t size);

// reserveInLargePages for a vector whose first `count` elements are all about to be written:
// their room is backed at once as well (prefault).
template <class T>
void reserveFilledInLargePages(std::vector<T>& items, std::size_t count) {
    reserveInLargePages(items, count);
    prefault(items.data(), count * sizeof(T));
}

// Withdraws the advice of adviseLargePages from the whole small pages inside
// [data, data + size), which must not have been touched yet: they are backed one small page
// at a time, as they are touched.
void keepSmallPages(void* data, std::size_t size);

// Gives the whole small pages inside [data, data + size) back to the system at once, large
// page or not (a large page is split), for memory whose contents are of no further use while
// the block that holds them lives on: the pages read as zero if touched again. Under the
// address sanitizer reading them is reported. Answers the bytes given back (0 where the
// system cannot take them).
std::size_t discardPages(void* data, std::size_t size);

// Storage for a region of `size` bytes; one of at least LARGE_PAGE_BYTES is aligned to a large
// page and advised. Release it with releaseRegion and the same size.
void* allocateRegion(std::size_t size);
void releaseRegion(void* region, std::size_t size);

// The allocator of a vector whose storage may grow large and is written from its start (a
// program's code): allocateRegion's alignment keeps the general allocator's header out of the
// first large page, so that page is formed by its first write like every other, and never
// needs forming afterwards at the cost of a copy.
template <class T>
struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() noexcept = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocateRegion(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { releaseRegion(p, n * sizeof(T)); }

    friend bool operator==(const LargePageAllocator&, const LargePageAllocator&) { return true; }
};

}  // namespace Norv
