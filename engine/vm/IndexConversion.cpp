/*
 * Raises the out-of-bounds error shared by the index conversions and checks.
 */
#include "engine/vm/IndexConversion.h"

#include "engine/core/Diagnostics.h"

namespace Norv {

void throwIndexOutOfBounds() { throw RuntimeErrorException(INDEX_OUT_OF_BOUNDS); }

}  // namespace Norv
