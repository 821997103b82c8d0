#pragma once

#include <cstddef>
#include <string>

namespace Norv::Cli {

// The longest script the runner reads. Hand-written scripts are a few hundred kilobytes at
// most and generated ones a few megabytes; the bound keeps endless input (a device, a pipe
// that never closes) from being read until memory runs out, and so bounds compile time too.
inline constexpr size_t MAX_SOURCE_MIB = 64;
inline constexpr size_t MAX_SOURCE_BYTES = MAX_SOURCE_MIB << 20;

enum class ReadOutcome { Read, Unreadable, TooLarge };

// The name under which a script argument appears in messages ("-" is standard input).
std::string displayName(const std::string& file);

// Reads the whole script file, or standard input for "-", stopping after MAX_SOURCE_BYTES.
// When unreadable, puts the system's reason in `reason`.
ReadOutcome readSource(const std::string& file, std::string& text, std::string& reason);

}  // namespace Norv::Cli
