#include "cli/SourceFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Norv::Cli {

namespace {

bool readAll(std::FILE* stream, std::string& text) {
    char chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) text.append(chunk, got);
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

bool readSource(const std::string& file, std::string& text, std::string& reason) {
    bool fromStdin = file == "-";
    std::FILE* stream = fromStdin ? stdin : std::fopen(file.c_str(), "rb");
    if (!stream) {
        reason = std::strerror(errno);
        return false;
    }
    errno = 0;
    bool ok = readAll(stream, text);
    // Reading a directory opens fine and fails here with EISDIR.
    if (!ok) reason = std::strerror(errno != 0 ? errno : EIO);
    if (!fromStdin) std::fclose(stream);
    return ok;
}

}  // namespace Norv::Cli
