#pragma once

#include "norv/Analysis.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Norv {

// "real[] f(real a, string s)", or with no names "string string_part(string, real, real)";
// `parameters`, when given, receives each parameter's stretch in the text, in bytes.
std::string functionLabel(ValueType result, std::string_view name, const std::vector<ValueType>& types,
                          const std::vector<std::string>& names,
                          std::vector<std::pair<uint32_t, uint32_t>>* parameters = nullptr);

std::string_view typeText(ValueType type);

}  // namespace Norv
