#pragma once

#include "engine/core/LargePages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Norv {

// Finds a record by a key that the record itself holds (its name, its signature), in one
// step on average. Slots hold positions in a vector of records, at most one per key, so an
// entry takes 8 bytes at most and nothing is allocated per entry: a script may declare tens
// of thousands of functions. Open addressing with linear probing over a power-of-two table
// at most half full; removal shifts the entries after a hole back, so no slot is ever marked
// deleted. Traits give `Key`, `keyOf(record)`, `hash(key)` and `equal(key, key)`. A record's
// key must not change while the index holds it.
template <class Record, class Traits>
class RecordIndex {
public:
    using Key = typename Traits::Key;
    static constexpr int32_t NONE = -1;

    explicit RecordIndex(const std::vector<Record>& records) : records_(&records) {}
    RecordIndex(const RecordIndex&) = delete;
    RecordIndex& operator=(const RecordIndex&) = delete;

    // The entry for `key`, or NONE.
    int32_t find(const Key& key) const { return slots_.empty() ? NONE : slots_[slotOf(key)]; }

    // Makes record `index` the entry for its key; answers the entry it replaces, or NONE.
    int32_t put(int32_t index) {
        reserve(count_ + 1);
        int32_t& slot = slots_[slotOf(keyOf(index))];
        int32_t replaced = slot;
        if (replaced == NONE) ++count_;
        slot = index;
        return replaced;
    }

    // Takes record `index` out, if it is the entry for its key.
    void remove(int32_t index) {
        if (slots_.empty()) return;
        size_t hole = slotOf(keyOf(index));
        if (slots_[hole] != index) return;
        size_t mask = slots_.size() - 1;
        // An entry may move into the hole unless its home slot lies after the hole, up to it.
        for (size_t next = (hole + 1) & mask; slots_[next] != NONE; next = (next + 1) & mask) {
            size_t home = Traits::hash(keyOf(slots_[next])) & mask;
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                slots_[hole] = slots_[next];
                hole = next;
            }
        }
        slots_[hole] = NONE;
        --count_;
    }

    // Room for `count` entries without growing.
    void reserve(size_t count) {
        if (2 * count <= slots_.size()) return;
        size_t size = slots_.empty() ? 16 : slots_.size();
        while (2 * count > size) size *= 2;
        std::vector<int32_t> old;
        reserveInLargePages(old, size);
        old.assign(size, NONE);
        old.swap(slots_);
        for (int32_t entry : old)
            if (entry != NONE) slots_[slotOf(keyOf(entry))] = entry;
    }

    // Empties the index and gives its storage back.
    void release() {
        std::vector<int32_t>().swap(slots_);
        count_ = 0;
    }

private:
    Key keyOf(int32_t index) const { return Traits::keyOf((*records_)[static_cast<size_t>(index)]); }

    // The slot that holds the entry for `key`, or the free slot where it would go.
    size_t slotOf(const Key& key) const {
        size_t mask = slots_.size() - 1;
        for (size_t slot = Traits::hash(key) & mask;; slot = (slot + 1) & mask)
            if (slots_[slot] == NONE || Traits::equal(keyOf(slots_[slot]), key)) return slot;
    }

    std::vector<int32_t> slots_;
    size_t count_ = 0;
    const std::vector<Record>* records_;
};

}  // namespace Norv
