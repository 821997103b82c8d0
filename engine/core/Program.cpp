#include "engine/core/Program.h"

#include <algorithm>
#include <functional>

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

uint64_t Program::hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

int32_t Program::internString(std::string_view text) {
    if (2 * (strings.size() + 1) > stringSlots_.size()) growStringIndex();
    uint64_t hash = hashOf(text);
    auto tag = static_cast<uint32_t>(hash >> 32);
    size_t mask = stringSlots_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const StringSlot& entry = stringSlots_[slot];
        if (entry.indexPlusOne == 0) break;
        if (entry.hash == tag && strings[entry.indexPlusOne - 1].view() == text)
            return static_cast<int32_t>(entry.indexPlusOne - 1);
    }
    auto index = static_cast<int32_t>(strings.size());
    strings.emplace_back(text);
    indexString(hash, index);
    return index;
}

void Program::releaseStringIndex() { std::vector<StringSlot>().swap(stringSlots_); }

// Doubles the table (or builds it after a release) and places every constant again.
void Program::growStringIndex() {
    size_t size = std::max<size_t>(64, stringSlots_.size());
    while (2 * (strings.size() + 1) > size) size *= 2;
    stringSlots_.assign(size, StringSlot{});
    for (size_t i = 0; i < strings.size(); ++i) indexString(hashOf(strings[i].view()), static_cast<int32_t>(i));
}

void Program::indexString(uint64_t hash, int32_t index) {
    size_t mask = stringSlots_.size() - 1;
    size_t slot = hash & mask;
    while (stringSlots_[slot].indexPlusOne != 0) slot = (slot + 1) & mask;
    stringSlots_[slot] = {static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(index) + 1};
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
