/*
 * Collects the parts of a compiled program and keeps its string constants unique. internString
 * probes the slot table and appends to `strings` on a miss. The slots refer to constants by
 * position, so clearing or reordering `strings` must go with dropping the slots, as reset does.
 */
#include "engine/core/Program.h"

#include "engine/core/LargePages.h"
#include "engine/core/NameHash.h"

#include <algorithm>
#include <iterator>

namespace Norv {

void Program::reset() {
    source.clear();
    code.clear();
    strings.clear();
    natives.clear();
    functionInfos.clear();
    interfaces.clear();
    releaseStringIndex();
}

uint32_t Program::tagOf(std::string_view text) {
    return static_cast<uint32_t>(nameHash(text));
}

int32_t Program::internString(std::string_view text, uint32_t characters) {
    // Grown before the probe and counting the constant that may be added, so at least half the
    // slots stay free and the loop below is sure to end at one. With 64 slots the table doubles
    // once 32 constants are held, as 2 * 33 > 64. A released table has size 0 and is rebuilt here
    // too.
    if (2 * (strings.size() + 1) > stringSlots_.size()) growStringIndex();
    uint32_t tag = tagOf(text);
    size_t mask = stringSlots_.size() - 1;
    for (size_t slot = tag & mask;; slot = (slot + 1) & mask) {
        const StringSlot& entry = stringSlots_[slot];
        if (entry.indexPlusOne == 0) break;
        if (entry.tag == tag && strings[entry.indexPlusOne - 1].view() == text)
            return static_cast<int32_t>(entry.indexPlusOne - 1);
    }
    auto index = static_cast<int32_t>(strings.size());
    if (strings.size() == strings.capacity()) growStrings();
    strings.emplace_back(text, characters);
    indexString(tag, index);
    return index;
}

// Doubles the list as emplace_back would, with the part that the constants move into backed
// in one call rather than a fault per page.
void Program::growStrings() {
    std::vector<String> larger;
    larger.reserve(std::max<size_t>(1, 2 * strings.size()));
    prefault(larger.data(), strings.size() * sizeof(String));
    larger.insert(larger.end(), std::make_move_iterator(strings.begin()), std::make_move_iterator(strings.end()));
    strings.swap(larger);
}

// Swapping with an empty temporary gives the memory back, which clear() would keep allocated.
void Program::releaseStringIndex() { std::vector<StringSlot>().swap(stringSlots_); }

// Doubles the table and places every constant again from its slot alone, without reading or
// hashing the constants; after a release the constants are hashed once more.
void Program::growStringIndex() {
    // After a release the size is found afresh: 100 constants need 202 slots, so 64 doubles to
    // 256.
    size_t size = std::max<size_t>(64, stringSlots_.size());
    while (2 * (strings.size() + 1) > size) size *= 2;
    std::vector<StringSlot> previous;
    reserveInLargePages(previous, size);
    prefault(previous.data(), size * sizeof(StringSlot));
    previous.resize(size);
    // Until here `previous` is the new table, backed before resize writes its free slots; from
    // here on it holds the old one.
    previous.swap(stringSlots_);
    if (previous.empty()) {
        for (size_t i = 0; i < strings.size(); ++i) indexString(tagOf(strings[i].view()), static_cast<int32_t>(i));
        return;
    }
    for (const StringSlot& entry : previous)
        if (entry.indexPlusOne != 0) indexString(entry.tag, static_cast<int32_t>(entry.indexPlusOne - 1));
}

// Does not look for an equal constant, so the caller must have ruled one out, and it needs a free
// slot to end.
void Program::indexString(uint32_t tag, int32_t index) {
    size_t mask = stringSlots_.size() - 1;
    size_t slot = tag & mask;
    while (stringSlots_[slot].indexPlusOne != 0) slot = (slot + 1) & mask;
    stringSlots_[slot] = {tag, static_cast<uint32_t>(index) + 1};
}

void Program::addFunctionInfo(std::string name, const std::array<int32_t, VALUE_TYPE_COUNT>& argCounts,
                              const std::array<int32_t, VALUE_TYPE_COUNT>& frameSizes,
                              int32_t codeOffset) {
    FunctionInfo info;
    info.name = std::move(name);
    for (int t = 0; t < VALUE_TYPE_COUNT; ++t) {
        info.types[t].argCount = argCounts[t];
        info.types[t].frameSize = frameSizes[t];
    }
    info.codeOffset = codeOffset;
    functionInfos.push_back(std::move(info));
}

}  // namespace Norv
