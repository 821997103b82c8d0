/*
 * Translates character positions into bytes, lines and tokens. One pass over the text records
 * sparse byte offsets and line starts, and later lookups search those records instead of the whole
 * text. The index keeps only a view of the text, so the text must stay alive and unchanged after
 * build; the token lookups rely on the tokens being sorted by position.
 */
#include "engine/analysis/AnalysisState.h"

#include "engine/core/Utf8.h"

#include <algorithm>

namespace Norv {

void SourceIndex::build(std::string_view source) {
    source_ = source;
    checkpoints_.clear();
    lineStarts_.clear();
    uint32_t pos = 0;
    uint32_t line = 1;
    for (size_t b = 0; b < source.size(); b = Utf8::nextChar(source, b), ++pos) {
        if (pos % STEP == 0) checkpoints_.push_back(static_cast<uint32_t>(b));
        char c = source[b];
        if (c == '\n' || c == '\r') {
            line += c == '\n';
            lineStarts_.push_back({pos + 1, line});
        }
    }
    characters_ = pos;
}

size_t SourceIndex::byteOffset(uint32_t pos) const {
    if (pos >= characters_) return source_.size();
    // Position 130 starts from checkpoint 2, which is character 128, and takes two steps; a lookup
    // never walks more than 63 characters.
    size_t b = checkpoints_[pos / STEP];
    for (uint32_t i = pos / STEP * STEP; i < pos; ++i) b = Utf8::nextChar(source_, b);
    return b;
}

std::pair<uint32_t, uint32_t> SourceIndex::lineColumn(uint32_t pos) const {
    pos = std::min(pos, characters_);
    auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), pos,
                                  [](uint32_t p, const LineStart& start) { return p < start.pos; });
    if (after == lineStarts_.begin()) return {1, pos};
    const LineStart& start = *(after - 1);
    return {start.line, pos - start.pos};
}

std::string_view AnalysisState::textOf(SourceSpan span) const {
    size_t from = index.byteOffset(span.position);
    size_t to = index.byteOffset(span.end());
    return std::string_view(source).substr(from, to - from);
}

size_t AnalysisState::firstTokenFrom(uint32_t pos) const {
    auto found = std::lower_bound(tokens.begin(), tokens.end(), pos,
                                  [](const ListedToken& token, uint32_t p) { return token.pos < p; });
    return static_cast<size_t>(found - tokens.begin());
}

int32_t AnalysisState::tokenAt(uint32_t pos) const {
    size_t next = firstTokenFrom(pos);
    if (next < tokens.size() && tokens[next].pos == pos) return static_cast<int32_t>(next);
    if (next > 0 && tokens[next - 1].end() >= pos) return static_cast<int32_t>(next - 1);
    return -1;
}

}  // namespace Norv
