#include "cli/SourceFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace Norv::Cli {

namespace {

// The size of a regular file, 0 for anything else (a pipe, a terminal, a directory).
size_t regularFileSize(std::FILE* stream) {
    struct stat info {};
    if (fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return 0;
    return static_cast<size_t>(info.st_size);
}

constexpr size_t LARGE_PAGE_BYTES = size_t{2} << 20;
// Room the allocator keeps in front of a large block (its header, within the block's first
// small page); a string's buffer also holds its terminating zero.
constexpr size_t ALLOCATION_OVERHEAD = 32;

bool largePagesWanted() {
    const char* setting = std::getenv("NORV_LARGE_PAGES");
    return setting == nullptr || std::strcmp(setting, "0") != 0;
}

#ifdef MADV_HUGEPAGE
constexpr std::uintptr_t SMALL_PAGE = 4096;

// The allocator has written its header into the first small page of the large page at `start`,
// so a large page there is no longer formed on the first write, and forming it afterwards
// (MADV_COLLAPSE) costs a copy and often several milliseconds. The large page is replaced with
// fresh memory instead, advised before anything is written, and the bytes in it that are not
// the block's (the header in front, whatever follows the block's `blockEnd`) are put back: the
// first of those writes forms the large page at once. The block itself is not written yet, and
// the runner's one thread is the only one to touch those bytes meanwhile.
// False when the system refuses the mapping (the old one is then kept).
bool replaceWithFreshMemory(std::uintptr_t start, std::uintptr_t end, std::uintptr_t blockEnd) {
    auto* page = reinterpret_cast<char*>(start);
    size_t tail = start + LARGE_PAGE_BYTES > blockEnd ? start + LARGE_PAGE_BYTES - blockEnd : 0;
    char* tailAt = page + LARGE_PAGE_BYTES - tail;
    std::array<char, SMALL_PAGE> keptHead;
    std::array<char, SMALL_PAGE> keptTail;
    std::memcpy(keptHead.data(), page, SMALL_PAGE);
    std::memcpy(keptTail.data(), tailAt, tail);
    void* fresh = mmap(page, LARGE_PAGE_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (fresh == MAP_FAILED) return false;
    madvise(page, end - start, MADV_HUGEPAGE);
    std::memcpy(page, keptHead.data(), SMALL_PAGE);
    std::memcpy(tailAt, keptTail.data(), tail);
    return true;
}

// Advises the large pages of an allocated block of `room` bytes at `data` (its first and last
// small pages are its own) as far as the text's `size` bytes reach, to the nearest large page:
// a large page is touched whole, and one the text hardly begins would hold untouched room in
// memory. A first large page that holds the allocator's header is made of fresh memory, or
// when that is refused formed at once (MADV_COLLAPSE, which some headers do not name yet; a
// system without it refuses). Advice only: when it is refused the text simply keeps small pages.
void adviseBlock(char* data, size_t size, size_t room) {
    constexpr int COLLAPSE_ADVICE = 25;
    auto begin = reinterpret_cast<std::uintptr_t>(data);
    std::uintptr_t first = begin & ~(SMALL_PAGE - 1);
    std::uintptr_t last = (begin + room + SMALL_PAGE - 1) & ~(SMALL_PAGE - 1);
    std::uintptr_t start = (first + LARGE_PAGE_BYTES - 1) & ~(LARGE_PAGE_BYTES - 1);
    std::uintptr_t reach = (begin + size + LARGE_PAGE_BYTES / 2) & ~(LARGE_PAGE_BYTES - 1);
    std::uintptr_t end = std::min(reach, last & ~(LARGE_PAGE_BYTES - 1));
    if (start >= end) return;
    bool headerInside = start == first;
    if (headerInside && replaceWithFreshMemory(start, end, begin + room)) return;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    if (headerInside) madvise(reinterpret_cast<void*>(start), LARGE_PAGE_BYTES, COLLAPSE_ADVICE);
}
#endif

// The text of a long script is written once into fresh memory; backed by 2 MiB pages where the
// system offers them it costs a fraction of the page faults. A block that ends on a large-page
// multiple is placed on a large-page boundary by many systems, so the room is rounded up to
// one: the whole text, not only the large pages inside it, can then be advised. Texts under
// half a large page keep small pages. NORV_LARGE_PAGES=0 turns this off, as it does for the
// engine's own memory.
void reserveForText([[maybe_unused]] std::string& text, size_t size) {
#ifdef MADV_HUGEPAGE
    if (size >= LARGE_PAGE_BYTES / 2 && largePagesWanted()) {
        size_t blocks = (size + ALLOCATION_OVERHEAD + LARGE_PAGE_BYTES - 1) / LARGE_PAGE_BYTES;
        text.reserve(blocks * LARGE_PAGE_BYTES - ALLOCATION_OVERHEAD);
        adviseBlock(text.data(), size, text.capacity() + 1);
        return;
    }
#endif
    text.reserve(size);
}

// A regular file is read into a string reserved at its size; growing the string chunk by
// chunk would copy the text again at each doubling and touch twice the memory. The bytes pass
// through a small aligned buffer: the system copies a file far more slowly into memory whose
// offset within a cache line differs from the file's, as a string's text (16 bytes into its
// block) does, than it reads into the buffer and copies on. Whatever the size said, reading
// goes on to the end of the stream, or to one byte past the longest script, which shows that
// the input is too long.
bool readAll(std::FILE* stream, std::string& text) {
    reserveForText(text, std::min(regularFileSize(stream), MAX_SOURCE_BYTES + 1));
    alignas(64) char chunk[1 << 16];
    while (text.size() <= MAX_SOURCE_BYTES) {
        size_t wanted = std::min(sizeof chunk, MAX_SOURCE_BYTES + 1 - text.size());
        size_t got = std::fread(chunk, 1, wanted, stream);
        if (got == 0) break;
        text.append(chunk, got);
    }
    return !std::ferror(stream);
}

}  // namespace

std::string displayName(const std::string& file) {
    if (file == "-") return "standard input";
    std::string name(1, '\'');
    name.append(file);
    name += '\'';
    return name;
}

ReadOutcome readSource(const std::string& file, std::string& text, std::string& reason) {
    bool fromStdin = file == "-";
    std::FILE* stream = fromStdin ? stdin : std::fopen(file.c_str(), "rb");
    if (!stream) {
        reason = std::strerror(errno);
        return ReadOutcome::Unreadable;
    }
    errno = 0;
    bool ok = readAll(stream, text);
    // Reading a directory opens fine and fails here with EISDIR.
    if (!ok) reason = std::strerror(errno != 0 ? errno : EIO);
    if (!fromStdin) std::fclose(stream);
    if (!ok) return ReadOutcome::Unreadable;
    return text.size() > MAX_SOURCE_BYTES ? ReadOutcome::TooLarge : ReadOutcome::Read;
}

}  // namespace Norv::Cli
