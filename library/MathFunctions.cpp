#include "library/Registration.h"

namespace Norv {

// Placeholder until the handlers land.
std::span<const FunctionRow> mathRows() { return {}; }

// Placeholder until the handlers land.
std::span<const FunctionRow> classificationRows() { return {}; }

}  // namespace Norv
