#pragma once

#include "library/Builtins.h"

#include <string>

namespace Norv {

// The listing of every operator, function and constant of the registry with its types, in
// registration order; built anew on each call, so functions added by the host appear too.
std::string referenceText(const Builtins& builtins);

}  // namespace Norv
