/*
 * Renders a registry as plain text by appending to one string, which the caller receives by value.
 * referenceText writes the three section headings and walks each table once, passing every entry
 * to a helper that ends its own line. The helpers share no state beyond that string, so their call
 * order alone fixes the layout.
 */
#include "library/ReferenceText.h"

#include "library/NumberFormatting.h"

namespace Norv {

namespace {

void appendOperator(std::string& out, const BuiltinOperator& op) {
    out += typeName(op.resultType);
    // A unary operator keeps its single operand in leftType; rightType is not read.
    if (op.unary) {
        out += " (unary) " + op.name + " " + typeName(op.leftType);
    } else {
        out += " (binary) " + typeName(op.leftType) + " " + op.name + " " + typeName(op.rightType);
    }
    out += '\n';
}

void appendFunction(std::string& out, const BuiltinFunction& function) {
    out += typeName(function.returnType) + " " + function.name + "(";
    // The separator precedes each argument but the first, so an empty list gives "name()" with no
    // stray comma.
    for (size_t i = 0; i < function.argTypes.size(); ++i) {
        if (i > 0) out += ", ";
        out += typeName(function.argTypes[i]);
    }
    out += ")\n";
}

// The value's text is what to_string gives for it.
void appendValue(std::string& out, const TaggedValue& value) {
    switch (value.type) {
        case Type::Real: formatReal(out, value.real, 0, 6, RealFormat::Normal); break;
        case Type::RealArray:
            formatRealArray(out, *value.realArray, 0, 6, RealFormat::Normal);
            break;
        case Type::RealArray2D:
            formatRealArray2D(out, *value.realArray2D, 0, 6, RealFormat::Normal);
            break;
        // Quoted, so that an empty string still shows after the equals sign.
        case Type::String: quoteString(out, value.string.view()); break;
        case Type::StringArray: formatStringArray(out, *value.stringArray); break;
        case Type::StringArray2D: formatStringArray2D(out, *value.stringArray2D); break;
        // Another type adds no text, and the line ends after the equals sign.
        default: break;
    }
}

void appendConstant(std::string& out, const BuiltinConstant& constant) {
    out += typeName(constant.value.type) + " " + constant.name + " = ";
    appendValue(out, constant.value);
    out += '\n';
}

}  // namespace

std::string referenceText(const Builtins& builtins) {
    std::string out = "Operators:\n";
    for (const BuiltinOperator& op : builtins.operators()) appendOperator(out, op);
    out += "\nGlobal functions:\n";
    for (const BuiltinFunction& function : builtins.functions()) appendFunction(out, function);
    out += "\nConstants:\n";
    for (const BuiltinConstant& constant : builtins.constants()) appendConstant(out, constant);
    out += '\n';
    return out;
}

}  // namespace Norv
