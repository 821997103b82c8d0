#pragma once

#include "engine/core/Program.h"
#include "library/Builtins.h"

#include <memory>
#include <string>
#include <vector>

namespace Norv {

// An engine's registry: the built-ins, the host's functions, and the callables those refer to.
struct EngineRegistry {
    Builtins builtins;
    std::vector<std::shared_ptr<void>> callables;
    // Where the host's functions start among the registry's functions.
    size_t firstHostFunction = builtins.functions().size();
    // The host functions' one-line descriptions, in the order they were added.
    std::vector<std::string> hostDescriptions;

    // The one-line description of the registry's function `index`: a built-in's or the host's.
    std::string descriptionOf(size_t index) const {
        if (index < firstHostFunction) return {};
        return hostDescriptions[index - firstHostFunction];
    }
};

// A compiled program and the registry whose callables its handlers point to, which it keeps
// alive.
struct CompiledScript {
    Program program;
    std::shared_ptr<const EngineRegistry> registry;
};

}  // namespace Norv
