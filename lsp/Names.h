#pragma once

#include <algorithm>
#include <string_view>

namespace Norv::Lsp {

// A name as scripts write one: an ASCII letter or "_", then letters, digits and "_".
inline bool isIdentifier(std::string_view name) {
    auto start = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    auto continuation = [&](char c) { return start(c) || (c >= '0' && c <= '9'); };
    return !name.empty() && start(name.front()) && std::all_of(name.begin() + 1, name.end(), continuation);
}

}  // namespace Norv::Lsp
