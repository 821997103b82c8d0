#include "engine/core/Program.h"

namespace Norv {

void Program::reset() {
    source.clear();
    code.clear();
    strings.clear();
    natives.clear();
    functionInfos.clear();
    interfaces.clear();
    stringIndex_.clear();
}

int32_t Program::internString(std::string_view text) {
    if (auto found = stringIndex_.find(text); found != stringIndex_.end()) return found->second;
    auto index = static_cast<int32_t>(strings.size());
    strings.emplace_back(text);
    // The key views the constant's own shared buffer, which never moves while the String lives.
    stringIndex_.emplace(strings.back().view(), index);
    return index;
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
