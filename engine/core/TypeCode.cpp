/*
 * Translates between type codes and their words, and recognises reserved words.
 */
#include "engine/core/TypeCode.h"

#include <array>

namespace Norv {

const std::string& typeName(TypeCode t) {
    // Listed in the order of the type codes, which index it.
    static const std::array<std::string, 7> names = {
        "real", "real[]", "real[][]", "string", "string[]", "string[][]", "void"};
    // NOT_A_TYPE becomes a huge index here, so at() throws std::out_of_range.
    return names.at(static_cast<size_t>(t));
}

// Takes the bare word only: "real[]" gives NOT_A_TYPE, and the parser adds array depth from the
// bracket tokens.
TypeCode baseTypeOf(std::string_view text) {
    if (text == "real") return Type::Real;
    if (text == "string") return Type::String;
    if (text == "void") return Type::Void;
    return NOT_A_TYPE;
}

// By length first: most identifiers are not keywords, and most are rejected without comparing
// a character.
bool isKeyword(std::string_view text) {
    switch (text.size()) {
    case 2: return text == "if";
    case 3: return text == "for";
    case 4: return text == "real" || text == "void" || text == "else";
    case 5: return text == "while" || text == "break";
    case 6: return text == "string" || text == "return";
    case 8: return text == "function" || text == "continue";
    default: return false;
    }
}

}  // namespace Norv
