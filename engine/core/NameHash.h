#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace Norv {

// Names and string constants are mostly short, so they are hashed a word of eight bytes at a
// time (the last one filled up with zeros) rather than byte by byte; the last step folds the
// high half of the product, which every byte reaches, into the low bits that choose a slot.
inline size_t nameHash(std::string_view name) {
    constexpr uint64_t MULTIPLIER = 0x9E3779B97F4A7C15u;
    uint64_t hash = name.size();
    size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, name.data() + at, 8);
        hash = (hash ^ word) * MULTIPLIER;
        hash ^= hash >> 29;
    }
    if (at < name.size()) {
        uint64_t word = 0;
        for (size_t shift = 0; at < name.size(); ++at, shift += 8)
            word |= static_cast<uint64_t>(static_cast<unsigned char>(name[at])) << shift;
        hash = (hash ^ word) * MULTIPLIER;
    }
    return static_cast<size_t>(hash ^ (hash >> 32));
}

}  // namespace Norv
