#include "engine/core/MemoryBudget.h"

namespace Norv {

thread_local MemoryBudget* MemoryBudget::current_ = nullptr;

}  // namespace Norv
