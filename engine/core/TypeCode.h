#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Norv {

// The seven types of the language. Value types are base + array depth, with base 0 for real
// and 3 for string; instruction families, value stacks and built-in signatures are indexed by
// these numbers, so the numbering and the arithmetic below are fixed.
using TypeCode = int32_t;

namespace Type {
inline constexpr TypeCode Real = 0;
inline constexpr TypeCode RealArray = 1;
inline constexpr TypeCode RealArray2D = 2;
inline constexpr TypeCode String = 3;
inline constexpr TypeCode StringArray = 4;
inline constexpr TypeCode StringArray2D = 5;
inline constexpr TypeCode Void = 6;
}  // namespace Type

inline constexpr int VALUE_TYPE_COUNT = 6;

// Returned by baseTypeOf for text that names no type.
inline constexpr TypeCode NOT_A_TYPE = -1;

constexpr bool isValueType(TypeCode t) { return t >= Type::Real && t <= Type::StringArray2D; }
constexpr bool isArrayType(TypeCode t) { return isValueType(t) && t % 3 != 0; }
constexpr int arrayDepth(TypeCode t) { return t % 3; }
constexpr TypeCode elementType(TypeCode arrayType) { return arrayType - 1; }
// Arrays exist only up to depth two, so only these element types have an array type.
constexpr bool hasArrayType(TypeCode element) { return isValueType(element) && element % 3 != 2; }
constexpr TypeCode arrayTypeOf(TypeCode element) { return element + 1; }

// Display name of a type code 0..6 ("real", "real[]", ..., "void").
const std::string& typeName(TypeCode t);

// "real" -> 0, "string" -> 3, "void" -> 6, anything else -> NOT_A_TYPE (case-sensitive).
TypeCode baseTypeOf(std::string_view text);

// True for the eleven reserved words; built-in function and constant names are not reserved.
bool isKeyword(std::string_view text);

}  // namespace Norv
