#pragma once

#include "engine/core/TypeCode.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Norv {

// A name with its parameter types, as a call asks for it.
struct Signature {
    std::string_view name;
    std::span<const TypeCode> argTypes;
};

// Finds the record of an exact signature in one step, however many functions share the name:
// a script may overload one name thousands of times. It holds positions in a vector of
// records (anything with `name` and `argTypes`), at most one per signature: the one that
// answers. A record's signature must not change while the index holds it.
template <class Record>
class SignatureIndex {
public:
    static constexpr int32_t NONE = -1;

    explicit SignatureIndex(const std::vector<Record>& records)
        : entries_(0, Hash{&records}, Equal{&records}), records_(&records) {}
    SignatureIndex(const SignatureIndex&) = delete;
    SignatureIndex& operator=(const SignatureIndex&) = delete;

    // Makes record `index` the one that answers for its signature; answers the one it
    // replaces, or NONE.
    int32_t link(int32_t index) {
        int32_t replaced = NONE;
        if (auto found = entries_.find(signatureOf(index)); found != entries_.end()) {
            replaced = *found;
            entries_.erase(found);
        }
        entries_.insert(index);
        return replaced;
    }

    // Takes record `index` out again, and lets `replaced` (from link) answer once more.
    void unlink(int32_t index, int32_t replaced) {
        entries_.erase(index);
        if (replaced != NONE) entries_.insert(replaced);
    }

    int32_t find(Signature signature) const {
        auto found = entries_.find(signature);
        return found == entries_.end() ? NONE : *found;
    }

    void reserve(size_t count) { entries_.reserve(count); }
    // Empties the index and gives its storage back.
    void release() { decltype(entries_)(0, entries_.hash_function(), entries_.key_eq()).swap(entries_); }

private:
    using Records = std::vector<Record>;

    static Signature signatureOf(const Records& records, int32_t index) {
        const Record& record = records[static_cast<size_t>(index)];
        return {record.name, record.argTypes};
    }
    Signature signatureOf(int32_t index) const { return signatureOf(*records_, index); }

    struct Hash {
        using is_transparent = void;
        const Records* records;

        size_t operator()(Signature signature) const {
            size_t hash = std::hash<std::string_view>{}(signature.name);
            for (TypeCode type : signature.argTypes) hash = hash * 31 + static_cast<size_t>(type);
            return hash;
        }
        size_t operator()(int32_t index) const { return (*this)(signatureOf(*records, index)); }
    };

    struct Equal {
        using is_transparent = void;
        const Records* records;

        static bool same(Signature a, Signature b) {
            return a.name == b.name && std::ranges::equal(a.argTypes, b.argTypes);
        }
        bool operator()(int32_t a, int32_t b) const {
            return a == b || same(signatureOf(*records, a), signatureOf(*records, b));
        }
        bool operator()(Signature a, int32_t b) const { return same(a, signatureOf(*records, b)); }
        bool operator()(int32_t a, Signature b) const { return same(signatureOf(*records, a), b); }
    };

    std::unordered_set<int32_t, Hash, Equal> entries_;
    const Records* records_;
};

}  // namespace Norv
