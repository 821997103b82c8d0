#pragma once

#include "engine/core/Diagnostics.h"
#include "engine/core/Program.h"

#include <cstdint>
#include <string>

namespace Norv {

class Builtins;

// Compiles `source` as Builtins::compile does, except that the program takes the text over as
// its own copy instead of copying it: a long script is then held once, not twice. On a
// compile-time error the program is left empty, `report` is filled and the text is back in
// `source`.
bool compileOwnedSource(const Builtins& builtins, std::string& source, Program& program, ErrorReport& report,
                        uint64_t memoryLimitBytes);

}  // namespace Norv
