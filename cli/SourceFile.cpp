#include "cli/SourceFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace Norv::Cli {

namespace {

// The size of a regular file, 0 for anything else (a pipe, a terminal, a directory).
size_t regularFileSize(std::FILE* stream) {
    struct stat info {};
    if (fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return 0;
    return static_cast<size_t>(info.st_size);
}

// A regular file is read straight into a string of its size; growing the string chunk by chunk
// would copy the text again at each doubling and touch twice the memory. Whatever the size
// said, reading goes on to the end of the stream, or to one byte past the longest script,
// which shows that the input is too long.
bool readAll(std::FILE* stream, std::string& text) {
    size_t expected = std::min(regularFileSize(stream), MAX_SOURCE_BYTES + 1);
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
