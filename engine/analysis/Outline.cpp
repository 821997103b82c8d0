#include "engine/analysis/AnalysisState.h"
#include "engine/analysis/Signatures.h"

#include <algorithm>

// The document's outline and the stretches an editor can fold.
namespace Norv {

namespace {

bool inOutline(const Symbol& symbol) {
    return symbol.kind == SymbolKind::Function || symbol.kind == SymbolKind::Global || symbol.kind == SymbolKind::Local;
}

void sortByPosition(std::vector<OutlineItem>& items) {
    std::sort(items.begin(), items.end(),
              [](const OutlineItem& a, const OutlineItem& b) { return a.nameSpan.position < b.nameSpan.position; });
}

}  // namespace

// A function's symbol comes before everything declared in its body, so taking the symbols
// from the last, each item has all its children when it moves into its function's: no
// recursion, however deeply functions nest.
std::vector<OutlineItem> Analysis::outline() const {
    const AnalysisState& state = *state_;
    std::vector<OutlineItem> items(state.scriptSymbols);
    for (uint32_t i = 0; i < state.scriptSymbols; ++i) {
        const Symbol& symbol = state.symbols[i];
        bool function = symbol.kind == SymbolKind::Function;
        items[i] = {symbol.name, function ? symbol.signature() : std::string(typeText(symbol.type)), symbol.kind,
                    symbol.extent, symbol.nameSpan, {}};
    }
    std::vector<OutlineItem> top;
    for (uint32_t i = state.scriptSymbols; i-- > 0;) {
        const Symbol& symbol = state.symbols[i];
        if (!inOutline(symbol)) continue;
        sortByPosition(items[i].children);
        bool nested = symbol.scope >= 0 && static_cast<uint32_t>(symbol.scope) < i;
        (nested ? items[symbol.scope].children : top).push_back(std::move(items[i]));
    }
    sortByPosition(top);
    return top;
}

// Braces over several lines, block comments over several lines, and runs of line comments.
std::vector<FoldingRange> Analysis::foldingRanges() const {
    const AnalysisState& state = *state_;
    std::vector<FoldingRange> ranges;
    auto lineOf = [&](uint32_t pos) { return state.index.lineColumn(pos).first; };
    const std::vector<ListedToken>& tokens = state.tokens;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const ListedToken& token = tokens[i];
        if (token.kind == TokenKind::OpenBrace && !token.comment && token.partner > static_cast<int32_t>(i)) {
            uint32_t start = lineOf(token.pos);
            uint32_t end = lineOf(tokens[token.partner].pos);
            if (end > start) ranges.push_back({start, end, false});
        } else if (token.comment) {
            uint32_t start = lineOf(token.pos);
            size_t last = i;
            bool lineComment = state.textOf({token.pos, 2}) == "//";
            while (lineComment && last + 1 < tokens.size() && tokens[last + 1].comment &&
                   lineOf(tokens[last + 1].pos) == lineOf(tokens[last].pos) + 1 &&
                   state.textOf({tokens[last + 1].pos, 2}) == "//")
                ++last;
            uint32_t end = lineOf(tokens[last].end());
            if (end > start) ranges.push_back({start, end, true});
            i = last;
        }
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const FoldingRange& a, const FoldingRange& b) { return a.startLine < b.startLine; });
    return ranges;
}

}  // namespace Norv
