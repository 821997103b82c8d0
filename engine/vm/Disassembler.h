#pragma once

#include "engine/core/Program.h"

#include <string>

namespace Norv {

// The program's code as text, one instruction a line: byte offset, name, pos, length, then the
// operands ("0000 PushReal 5 1 3.5"). Jumps add their absolute target ("-> 0016"); a line
// "name:" ("<main>:" for the main function) precedes the first instruction of each function.
std::string disassemble(const Program& program);

}  // namespace Norv
