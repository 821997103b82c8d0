#pragma once

#include "engine/analysis/AnalysisState.h"

namespace Norv {

// Lists where each symbol is named (state.occurrences) and gives every token of the listing
// its class: keywords and type words by their text, names by the symbol the checker found
// for them, or, where it found none, by whether a call follows and what the library holds.
void classifyTokens(AnalysisState& state);

}  // namespace Norv
