// Prints the built-ins section of docs/language.md from the registration rows: one group per
// library table, in registration order, each entry with its signature and its description.
#include "library/Registration.h"

#include <iostream>
#include <span>
#include <string>

using namespace Norv;

namespace {

struct FunctionGroup {
    const char* heading;
    std::span<const FunctionRow> rows;
};

std::string signature(const OperatorRow& row) {
    std::string text = row.unary ? std::string(row.name) + " " + typeName(row.leftType)
                                 : typeName(row.leftType) + " " + row.name + " " + typeName(row.rightType);
    return text + " -> " + typeName(row.resultType);
}

std::string signature(const FunctionRow& row) {
    std::string text = typeName(row.returnType) + " " + row.name + "(";
    const char* separator = "";
    for (TypeCode type : row.argTypes) {
        text += separator + typeName(type);
        separator = ", ";
    }
    return text + ")";
}

void printEntry(const std::string& signature, const char* description) {
    std::cout << "- `" << signature << "`: " << description << '\n';
}

}  // namespace

int main() {
    std::cout << "### Operators\n\n";
    for (const OperatorRow& row : operatorRows()) printEntry(signature(row), row.description);

    const FunctionGroup groups[] = {
        {"Conversions", conversionRows()}, {"Mathematics", mathRows()},
        {"Random numbers", randomRows()},  {"Classification of reals", classificationRows()},
        {"Strings", stringRows()},         {"Arrays", arrayRows()},
    };
    size_t listed = 0;
    for (const FunctionGroup& group : groups) {
        std::cout << "\n### " << group.heading << "\n\n";
        for (const FunctionRow& row : group.rows) printEntry(signature(row), row.description);
        listed += group.rows.size();
    }

    const Builtins builtins;
    std::cout << "\n### Constants\n\n";
    for (const BuiltinConstant& constant : builtins.constants())
        printEntry(typeName(constant.value.type) + " " + constant.name, constant.description.c_str());

    // A library table that the registry appends but this listing does not know would go missing.
    if (listed != builtins.functions().size()) {
        std::cerr << "the groups list " << listed << " functions, the registry has " << builtins.functions().size()
                  << '\n';
        return 1;
    }
}
