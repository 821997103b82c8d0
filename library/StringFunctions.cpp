#include "library/Registration.h"

namespace Norv {

// Placeholder until the handlers land.
std::span<const FunctionRow> stringRows() { return {}; }

}  // namespace Norv
