#include "engine/core/LargePages.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace Norv {

namespace {

// NORV_LARGE_PAGES=0 in the environment leaves all memory in small pages (for comparisons).
bool largePagesWanted() {
    static const bool wanted = [] {
        const char* setting = std::getenv("NORV_LARGE_PAGES");
        return setting == nullptr || std::strcmp(setting, "0") != 0;
    }();
    return wanted;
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
