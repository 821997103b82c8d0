#pragma once

#include "engine/core/Program.h"
#include "library/Builtins.h"

#include <memory>
#include <vector>

namespace Norv {

// An engine's registry: the built-ins, the host's functions, and the callables those refer to.
struct EngineRegistry {
    Builtins builtins;
    std::vector<std::shared_ptr<void>> callables;
    // Where the host's functions start among the registry's functions.
    size_t firstHostFunction = builtins.functions().size();
};

// A compiled program and the registry whose callables its handlers point to, which it keeps
// alive.
struct CompiledScript {
    Program program;
    std::shared_ptr<const EngineRegistry> registry;
};

}  // namespace Norv
