#include "library/Registration.h"

namespace Norv {

// Placeholder until the handlers land.
std::span<const FunctionRow> randomRows() { return {}; }

}  // namespace Norv
