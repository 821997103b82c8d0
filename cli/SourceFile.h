#pragma once

#include <string>

namespace Norv::Cli {

// The name under which a script argument appears in messages ("-" is standard input).
std::string displayName(const std::string& file);

// Reads the whole script file, or standard input for "-". On failure returns false and puts
// the system's reason in `reason`.
bool readSource(const std::string& file, std::string& text, std::string& reason);

}  // namespace Norv::Cli
