#pragma once

#include "lsp/JsonRpc.h"
#include "lsp/TextPositions.h"
#include "norv/Analysis.h"

#include <string>

// The protocol's shapes of what the engine's analysis reports: positions and ranges, and the
// numbers the protocol gives to kinds of symbols, completions and semantic tokens.
namespace Norv::Lsp {

Position positionFrom(const Json& json);
Range rangeFrom(const Json& json);
Json toJson(Position position);
Json toJson(Range range);
Json rangeOf(const TextIndex& index, SourceSpan span);
Json location(const std::string& uri, const TextIndex& index, SourceSpan span);

int symbolKind(SymbolKind kind);
int completionKind(CompletionKind kind);

// The semantic token legend: a token's type is its TokenClass's index in the first list;
// modifiers are bits in the order of the second.
Json semanticTokensLegend();
// A token's type index in the legend and its modifier bits.
std::pair<uint32_t, uint32_t> semanticTokenType(const SemanticToken& token);

}  // namespace Norv::Lsp
