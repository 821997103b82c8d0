#pragma once

#include "engine/core/String.h"
#include "engine/vm/RuntimeValues.h"

#include <cstdint>
#include <string>
#include <string_view>

// The text forms of values. Number text never depends on the process locale: "." is the
// decimal point, there are no group separators, and the special values are "NaN" and "Inf".
namespace Norv {

enum class RealFormat { Normal, Scientific, Best };

// Appends `value` with at most `maxDecimals` (<= 20) and at least `minDecimals` decimals.
// Best switches to scientific layout outside 1e-2 .. 1e9.
void formatReal(std::string& out, double value, uint32_t minDecimals, uint32_t maxDecimals,
                RealFormat mode);

// Appends `text` between double quotes, with backslashes and double quotes escaped.
void quoteString(std::string& out, std::string_view text);

// Appends the decimal digits of `n`.
void formatUnsigned(std::string& out, uint32_t n);

// The bracketed forms of arrays: elements separated by "," without spaces.
void formatRealArray(std::string& out, const RealArray& array, uint32_t minDecimals,
                     uint32_t maxDecimals, RealFormat mode);
void formatRealArray2D(std::string& out, const RealArray2D& array, uint32_t minDecimals,
                       uint32_t maxDecimals, RealFormat mode);
void formatStringArray(std::string& out, const StringArray& array);
void formatStringArray2D(std::string& out, const StringArray2D& array);

// The number at the start of `text` by the C library's strtod rules in the "C" locale; 0 when
// there is none or when it lies outside the range of double.
double toReal(const String& text);

}  // namespace Norv
