#pragma once

#include "engine/core/MemoryBudget.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Norv {

// Where a token starts in the source, found from its character index, the position a node
// keeps: a node need not also hold a pointer to its name. A token's byte offset exceeds its
// character index by a shift that grows only past characters of several bytes, so the shift
// is recorded at each token where it changes, and finding a start is a binary search among
// those records. In an ASCII source there are none, and the character index is the offset.
class TokenStarts {
public:
    void reset(std::string_view source) {
        source_ = source.data();
        shifts_.clear();
        lastShift_ = 0;
        recording_ = true;
    }

    // Called for every token, in order; the record is charged to the memory budget.
    void note(uint32_t charIndex, size_t byteOffset) {
        auto shift = static_cast<uint32_t>(byteOffset - charIndex);
        if (shift != lastShift_ && recording_) record(charIndex, shift);
    }

    // Ignores the tokens that follow, which no node will look up.
    void stopRecording() { recording_ = false; }

    // The first byte of the token that starts at character `charIndex`; inline for a source
    // without shifts, where generation asks for a name at nearly every node.
    const char* at(uint32_t charIndex) const {
        return shifts_.empty() ? source_ + charIndex : shiftedAt(charIndex);
    }

private:
    // Out of line: the tokenizer notes every token, and records hardly any.
    void record(uint32_t charIndex, uint32_t shift);
    const char* shiftedAt(uint32_t charIndex) const;

    struct Shift {
        uint32_t from;  // the character index of the first token with this shift
        uint32_t bytes;
    };

    const char* source_ = "";
    std::vector<Shift, BudgetAllocator<Shift>> shifts_;
    uint32_t lastShift_ = 0;
    bool recording_ = true;
};

}  // namespace Norv
