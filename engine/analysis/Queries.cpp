/*
 * Maps a cursor position to a symbol, and the symbol to its definition, its uses or its
 * description. These queries go through symbolAt, which searches the occurrences, kept sorted by
 * position; a position on no name gives an empty answer. Nothing here changes the analysed state.
 */
#include "engine/analysis/AnalysisState.h"
#include "engine/analysis/Signatures.h"

#include <algorithm>

// The questions an editor asks at a position, answered from the state the analysis made.
namespace Norv {

namespace {

// The end counts too, so a cursor right behind a name still finds it.
bool contains(SourceSpan span, uint32_t pos) { return span.position <= pos && pos <= span.end(); }

const Occurrence* occurrenceAround(const AnalysisState& state, uint32_t pos) {
    const std::vector<Occurrence>& occurrences = state.occurrences;
    // This finds the first occurrence that starts after pos, which leaves the one before it as the
    // only candidate, since names in the text do not overlap.
    auto after = std::upper_bound(occurrences.begin(), occurrences.end(), pos,
                                  [](uint32_t p, const Occurrence& o) { return p < o.span.position; });
    if (after == occurrences.begin()) return nullptr;
    const Occurrence& candidate = *(after - 1);
    return contains(candidate.span, pos) ? &candidate : nullptr;
}

}  // namespace

const std::string& Analysis::source() const { return state_->source; }
const std::vector<Diagnostic>& Analysis::diagnostics() const { return state_->diagnostics; }
const std::vector<Symbol>& Analysis::symbols() const { return state_->symbols; }
const std::vector<SemanticToken>& Analysis::semanticTokens() const { return state_->semanticTokens; }

std::pair<uint32_t, uint32_t> Analysis::lineColumn(uint32_t position) const {
    return state_->index.lineColumn(position);
}

std::optional<uint32_t> Analysis::symbolAt(uint32_t position) const {
    const Occurrence* occurrence = occurrenceAround(*state_, position);
    if (!occurrence) return std::nullopt;
    return occurrence->symbol;
}

std::optional<SourceSpan> Analysis::definition(uint32_t position) const {
    std::optional<uint32_t> symbol = symbolAt(position);
    // Library symbols are numbered from scriptSymbols on and have no place in the text to go to.
    if (!symbol || *symbol >= state_->scriptSymbols) return std::nullopt;
    return state_->symbols[*symbol].nameSpan;
}

std::vector<SourceSpan> Analysis::references(uint32_t position, bool includeDeclaration) const {
    std::optional<uint32_t> symbol = symbolAt(position);
    if (!symbol) return {};
    const Symbol& found = state_->symbols[*symbol];
    std::vector<SourceSpan> spans = found.references;
    if (includeDeclaration && *symbol < state_->scriptSymbols) {
        // The declaration is inserted where its position belongs, which needs the references to be
        // sorted already. A function used at 5 and 40 and named at 20 gives 5, 20, 40.
        auto at = std::lower_bound(spans.begin(), spans.end(), found.nameSpan,
                                   [](const SourceSpan& a, const SourceSpan& b) { return a.position < b.position; });
        spans.insert(at, found.nameSpan);
    }
    return spans;
}

std::string Analysis::hover(uint32_t position) const {
    std::optional<uint32_t> symbol = symbolAt(position);
    if (!symbol) return {};
    const Symbol& found = state_->symbols[*symbol];
    std::string text = found.signature();
    if (!found.description.empty()) text += "\n" + found.description;
    return text;
}

}  // namespace Norv
