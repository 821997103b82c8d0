#pragma once

#include "engine/codegen/RecordIndex.h"
#include "engine/core/NameHash.h"
#include "engine/core/TypeCode.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Norv {

// A name with its parameter types, as a call asks for it.
struct Signature {
    std::string_view name;
    std::span<const TypeCode> argTypes;
};

// Keys of the records with a `name`: variables in scope, script functions.
struct NameKey {
    using Key = std::string_view;
    template <class Record>
    static Key keyOf(const Record& record) {
        return record.name;
    }
    static size_t hash(Key name) { return nameHash(name); }
    // Names are short: comparing in place is cheaper than calling the library's comparison.
    static bool equal(Key a, Key b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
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
