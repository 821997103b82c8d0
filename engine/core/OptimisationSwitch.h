#pragma once

namespace Norv {

// Every optimisation can be turned off for comparisons by `name`=0 in the environment; any
// other value, or none, leaves it on. Callers on a hot path keep the answer in a static.
bool optimisationWanted(const char* name);

}  // namespace Norv
