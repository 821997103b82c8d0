#include "engine/core/TypeCode.h"

#include <array>

namespace Norv {

const std::string& typeName(TypeCode t) {
    static const std::array<std::string, 7> names = {
        "real", "real[]", "real[][]", "string", "string[]", "string[][]", "void"};
    return names.at(static_cast<size_t>(t));
}

TypeCode baseTypeOf(std::string_view text) {
    if (text == "real") return Type::Real;
    if (text == "string") return Type::String;
    if (text == "void") return Type::Void;
    return NOT_A_TYPE;
}

bool isKeyword(std::string_view text) {
    static constexpr std::array<std::string_view, 11> keywords = {
        "real", "string", "void", "function", "if", "else",
        "while", "for", "continue", "break", "return"};
    for (std::string_view k : keywords)
        if (k == text) return true;
    return false;
}

}  // namespace Norv
