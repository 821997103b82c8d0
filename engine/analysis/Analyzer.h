#pragma once

#include "engine/analysis/AnalysisState.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Norv {

struct EngineRegistry;

// Reads `source` with the engine's tokenizer, parser and checker, each going on past errors,
// within `memoryLimitBytes` as compiling is.
std::shared_ptr<const AnalysisState> analyzeSource(const EngineRegistry& registry, std::string_view source,
                                                   uint64_t memoryLimitBytes);

}  // namespace Norv
