/*
 * Reads the NORV_WORD_SCAN switch once, at the first call, and keeps the answer.
 */
#include "engine/core/WordScans.h"

#include "engine/core/OptimisationSwitch.h"

namespace Norv {

bool wordScansWanted() {
    static const bool wanted = optimisationWanted("NORV_WORD_SCAN");
    return wanted;
}

}  // namespace Norv
