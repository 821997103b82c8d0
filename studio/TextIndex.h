#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Norv {

// Converts between the engine's positions, which count characters, and the editor's, which
// count bytes of UTF-8, in one text. It views the text, which must outlive it. A character
// starts at every byte that is not a continuation byte, as the engine counts them.
class TextIndex {
public:
    explicit TextIndex(std::string_view text);

    // The byte where character `character` starts; the text's size past its last character.
    uint32_t byteOf(uint32_t character) const;
    // The character that byte `byte` belongs to; the character count past the end.
    uint32_t characterOf(uint32_t byte) const;
    uint32_t characterCount() const { return characters; }

private:
    static constexpr uint32_t STRIDE = 64;

    std::string_view text;
    // The byte of every STRIDE-th character, so that a conversion walks at most STRIDE of them.
    std::vector<uint32_t> checkpoints;
    uint32_t characters = 0;
};

}  // namespace Norv
