#pragma once

#include "engine/core/Diagnostics.h"
#include "norv/Error.h"

#include <string_view>

namespace Norv {

// A compile or run report of the engine as the data a host gets.
Error errorFromReport(ErrorReport report, std::string_view source);

// An error of the host's use of the API, which has no place in the source.
Error usageError(const char* message);

}  // namespace Norv
