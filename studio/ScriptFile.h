#pragma once

#include <filesystem>
#include <string>

namespace Norv {

// Reading and writing scripts as UTF-8 files. A failure comes back as a sentence for the user;
// the caller then changes nothing.
struct FileText {
    std::string text;
    std::string error;  // empty on success
};

// The file's bytes, refused when they are not UTF-8 or longer than any script the engine reads.
FileText readScriptFile(const std::filesystem::path& path);

// Writes `text` in full to a temporary file beside `path` and then puts it in its place, so a
// failure (a full disk, a folder without write access) leaves the old file as it was. Returns
// the failure's sentence, or an empty string.
std::string writeScriptFile(const std::filesystem::path& path, const std::string& text);

}  // namespace Norv
