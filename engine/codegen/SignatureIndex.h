#pragma once

#include "engine/codegen/RecordIndex.h"
#include "engine/core/TypeCode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace Norv {

// A name with its parameter types, as a call asks for it.
struct Signature {
    std::string_view name;
    std::span<const TypeCode> argTypes;
};

// Names are short, so they are hashed a word of eight bytes at a time (the last one filled
// up with zeros) rather than byte by byte; the last step folds the high half of the product,
// which every byte reaches, into the low bits that choose a slot.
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

// Keys of the records with a `name`: variables in scope, script functions.
struct NameKey {
    using Key = std::string_view;
    template <class Record>
    static Key keyOf(const Record& record) {
        return record.name;
    }
    static size_t hash(Key name) { return nameHash(name); }
    static bool equal(Key a, Key b) { return a == b; }
};

// Keys of the records with a `name` and `argTypes`: functions, built-in or script.
struct SignatureKey {
    using Key = Signature;
    template <class Record>
    static Key keyOf(const Record& record) {
        return {record.name, record.argTypes};
    }
    static size_t hash(Key signature) {
        size_t hash = nameHash(signature.name);
        for (TypeCode type : signature.argTypes) hash = hash * 31 + static_cast<size_t>(type);
        return hash;
    }
    static bool equal(Key a, Key b) { return a.name == b.name && std::ranges::equal(a.argTypes, b.argTypes); }
};

template <class Record>
using NameIndex = RecordIndex<Record, NameKey>;

// Finds the record of an exact signature in one step, however many functions share the name:
// a script may overload one name thousands of times. At most one record answers for each
// signature.
template <class Record>
class SignatureIndex {
public:
    static constexpr int32_t NONE = RecordIndex<Record, SignatureKey>::NONE;

    explicit SignatureIndex(const std::vector<Record>& records) : entries_(records) {}

    // Makes record `index` the one that answers for its signature; answers the one it
    // replaces, or NONE.
    int32_t link(int32_t index) { return entries_.put(index); }

    // Takes record `index` out again, and lets `replaced` (from link) answer once more.
    void unlink(int32_t index, int32_t replaced) {
        entries_.remove(index);
        if (replaced != NONE) entries_.put(replaced);
    }

    int32_t find(Signature signature) const { return entries_.find(signature); }
    void reserve(size_t count) { entries_.reserve(count); }
    void release() { entries_.release(); }

private:
    RecordIndex<Record, SignatureKey> entries_;
};

}  // namespace Norv
