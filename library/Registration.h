#pragma once

#include "library/Builtins.h"

#include <span>

// The registration tables of the library files, listed in the order in which the registry
// appends them; native indices follow from this order (operators 0-33, functions from 34).
namespace Norv {

std::span<const OperatorRow> operatorRows();        // Operators: 34 rows
std::span<const FunctionRow> conversionRows();      // NumberFormatting: to_real, to_string*
std::span<const FunctionRow> mathRows();            // MathFunctions: abs .. lengthdir_y
std::span<const FunctionRow> randomRows();          // Random: random, irandom
std::span<const FunctionRow> classificationRows();  // MathFunctions: is_nan, is_finite, is_infinite
std::span<const FunctionRow> stringRows();          // StringFunctions: ord .. string_lower
std::span<const FunctionRow> arrayRows();           // ArrayFunctions: array_size .. array_fill

}  // namespace Norv
