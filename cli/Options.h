#pragma once

#include "norv/Engine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Norv::Cli {

// What one invocation of the runner does.
enum class Action { Run, Check, Disassemble, Reference, Help, Version };

struct Options {
    Action action = Action::Run;
    std::string file;  // "-" for standard input; empty for actions that take no script
    int timeLimitSeconds = 5;
    uint64_t memoryLimitBytes = RunOptions::DEFAULT_MEMORY_LIMIT;
    std::optional<uint32_t> seed;  // none: seed from the clock
    bool timing = false;
};

// The outcome of reading the command line: the options, or the one-line reason they are
// unusable (without the program-name prefix).
struct ParsedOptions {
    Options options;
    std::string error;
};

// Parses the arguments after the program name.
ParsedOptions parseOptions(const std::vector<std::string>& args);

// The text of --help.
std::string usageText();

}  // namespace Norv::Cli
