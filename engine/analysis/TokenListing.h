#pragma once

#include "engine/analysis/AnalysisState.h"
#include "engine/core/Diagnostics.h"

#include <vector>

namespace Norv {

// Fills state.tokens with every token the engine's tokenizer reads and the comments between
// them, and pairs the brackets. A lexical error stops the tokenizer, so the listing goes on
// after the malformed character or number; the errors are answered in source order.
std::vector<ParseErrorException> listTokens(AnalysisState& state);

}  // namespace Norv
