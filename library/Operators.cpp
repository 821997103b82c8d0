#include "library/Registration.h"

namespace Norv {

// Placeholder until the handlers land.
std::span<const OperatorRow> operatorRows() { return {}; }

}  // namespace Norv
