/*
 * Reads the environment on each call; only the exact text "0" turns an optimisation off.
 */
#include "engine/core/OptimisationSwitch.h"

#include <cstdlib>
#include <cstring>

namespace Norv {

bool optimisationWanted(const char* name) {
    const char* setting = std::getenv(name);
    return setting == nullptr || std::strcmp(setting, "0") != 0;
}

}  // namespace Norv
