/*
 * Notes the byte of every 64th character once, in the constructor; both conversions then start
 * from the checkpoint at or before their target and walk forward. Where bytes and characters are
 * equal in number, they skip the walk.
 */
#include "studio/TextIndex.h"

#include "norv/Engine.h"

#include <algorithm>

namespace Norv {

TextIndex::TextIndex(std::string_view text_) : text(text_) {
    for (size_t byte = 0; byte < text.size(); byte = nextCharacter(text, byte)) {
        if (characters % STRIDE == 0) checkpoints.push_back(uint32_t(byte));
        ++characters;
    }
}

uint32_t TextIndex::byteOf(uint32_t character) const {
    if (character >= characters) return uint32_t(text.size());
    if (characters == text.size()) return character;  // one byte per character
    size_t byte = checkpoints[character / STRIDE];
    for (uint32_t i = 0; i < character % STRIDE; ++i) byte = nextCharacter(text, byte);
    return uint32_t(byte);
}

uint32_t TextIndex::characterOf(uint32_t byte) const {
    if (byte >= text.size()) return characters;
    if (characters == text.size()) return byte;
    const auto after = std::upper_bound(checkpoints.begin(), checkpoints.end(), byte);
    // The first checkpoint is byte 0, so a byte inside the text has one before it and this cannot
    // wrap.
    const auto stride = uint32_t(after - checkpoints.begin() - 1);
    uint32_t character = stride * STRIDE;
    for (size_t at = checkpoints[stride]; (at = nextCharacter(text, at)) <= byte;) ++character;
    return character;
}

}  // namespace Norv
