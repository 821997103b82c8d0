#include "cli/SourceFile.h"

#include <algorithm>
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

// The text of a long script is written once into fresh memory; backed by 2 MiB pages where the
// system offers them it costs a fraction of the page faults. NORV_LARGE_PAGES=0 turns this
// off, as it does for the engine's own memory.
void adviseLargePages([[maybe_unused]] char* data, [[maybe_unused]] size_t size) {
#ifdef MADV_HUGEPAGE
    if (const char* setting = std::getenv("NORV_LARGE_PAGES"); setting && std::strcmp(setting, "0") == 0) return;
    constexpr std::uintptr_t LARGE_PAGE = std::uintptr_t{2} << 20;
    auto first = reinterpret_cast<std::uintptr_t>(data);
    std::uintptr_t start = (first + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    std::uintptr_t end = (first + size) & ~(LARGE_PAGE - 1);
    if (start < end) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

// A regular file is read straight into a string of its size; growing the string chunk by chunk
// would copy the text again at each doubling and touch twice the memory. Whatever the size
// said, reading goes on to the end of the stream, or to one byte past the longest script,
// which shows that the input is too long.
bool readAll(std::FILE* stream, std::string& text) {
    size_t expected = std::min(regularFileSize(stream), MAX_SOURCE_BYTES + 1);
    text.reserve(expected);
    adviseLargePages(text.data(), expected);
    text.resize(expected);
    text.resize(std::fread(text.data(), 1, expected, stream));
    char chunk[1 << 16];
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
