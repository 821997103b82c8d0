#include "engine/core/WordScans.h"

#include <cstdlib>
#include <cstring>

namespace Norv {

bool wordScansWanted() {
    static const bool wanted = [] {
        const char* setting = std::getenv("NORV_WORD_SCAN");
        return setting == nullptr || std::strcmp(setting, "0") != 0;
    }();
    return wanted;
}

}  // namespace Norv
