/*
 * Loads a script into memory block by block, checking its length as it grows and its encoding once
 * it is complete, and saves one by way of a second file that is renamed over the first. Both
 * directions turn a failure into a finished sentence, which carries the system's reason where
 * there is an error number, and an empty sentence stands for success.
 */
#include "studio/ScriptFile.h"

#include "norv/Engine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace Norv {

namespace {

// As the runner: far beyond any real script.
constexpr std::uintmax_t MAX_SCRIPT_BYTES = std::uintmax_t{64} << 20;

const char* const CANNOT_OPEN = "The file cannot be opened";
const char* const NOT_A_FILE = "It is not a regular file.";
const char* const TOO_LONG = "It is longer than 64 MiB, more than any script can be.";
const char* const NOT_UTF8 = "It is not UTF-8 text: the bytes at offset %zu are not a character.";
const char* const CANNOT_WRITE = "The file cannot be written";

std::string because(const char* what, int error) { return std::string(what) + ": " + std::strerror(error) + "."; }

std::string notUtf8(size_t offset) {
    char sentence[128];
    std::snprintf(sentence, sizeof sentence, NOT_UTF8, offset);
    return sentence;
}

// The temporary file's name: hidden, beside the target, so the rename stays on one file system.
std::filesystem::path temporaryBeside(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    name.insert(0, 1, '.');
    name.append(".saving");
    return path.parent_path() / name;
}

}  // namespace

FileText readScriptFile(const std::filesystem::path& path) {
    std::error_code code;
    // Opening a directory for reading can succeed on some systems, so it is refused first. A path
    // that cannot be examined falls through to the open, which reports the reason.
    if (std::filesystem::is_directory(path, code)) return {{}, NOT_A_FILE};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {{}, because(CANNOT_OPEN, errno)};
    std::string text;
    char block[1 << 16];
    // The last block usually comes up short, which fails the read but still leaves bytes in
    // gcount: 100000 bytes arrive as 65536, then 34464, then none.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        if (text.size() + size_t(in.gcount()) > MAX_SCRIPT_BYTES) return {{}, TOO_LONG};
        text.append(block, size_t(in.gcount()));
    }
    if (in.bad()) return {{}, because(CANNOT_OPEN, errno)};
    if (const size_t bad = firstInvalidUtf8Byte(text); bad != text.size()) return {{}, notUtf8(bad)};
    return {std::move(text), {}};
}

// A link is followed, so the file it names is replaced rather than the link; the new file keeps
// the old one's permissions.
std::string writeScriptFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code code;
    std::filesystem::path target = path;
    if (std::filesystem::is_symlink(path, code)) target = std::filesystem::canonical(path, code);
    if (code) return because(CANNOT_WRITE, code.value());
    const std::filesystem::path temporary = temporaryBeside(target);
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return because(CANNOT_WRITE, errno);
    int error = 0;
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) error = errno ? errno : EIO;
    // Buffered bytes may be written only at fclose, so its result counts as much as fwrite's; an
    // earlier error is kept as the cause.
    if (std::fclose(out) != 0 && error == 0) error = errno ? errno : EIO;
    if (error == 0) {
        const auto permissions = std::filesystem::status(target, code).permissions();
        if (!code && permissions != std::filesystem::perms::unknown)
            std::filesystem::permissions(temporary, permissions, code);
        std::filesystem::rename(temporary, target, code);
        error = code.value();
    }
    if (error != 0) {
        // The cause is already copied to `error`, since remove overwrites `code`.
        std::filesystem::remove(temporary, code);
        return because(CANNOT_WRITE, error);
    }
    return {};
}

}  // namespace Norv
