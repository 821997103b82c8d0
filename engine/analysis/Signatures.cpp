#include "engine/analysis/Signatures.h"

#include "engine/core/TypeCode.h"

namespace Norv {

std::string_view typeText(ValueType type) { return typeName(static_cast<TypeCode>(type)); }

std::string functionLabel(ValueType result, std::string_view name, const std::vector<ValueType>& types,
                          const std::vector<std::string>& names, std::vector<std::pair<uint32_t, uint32_t>>* parameters) {
    std::string label;
    label += typeText(result);
    label += ' ';
    label += name;
    label += '(';
    for (size_t i = 0; i < types.size(); ++i) {
        if (i > 0) label += ", ";
        auto start = static_cast<uint32_t>(label.size());
        label += typeText(types[i]);
        if (i < names.size() && !names[i].empty()) {
            label += ' ';
            label += names[i];
        }
        if (parameters) parameters->emplace_back(start, static_cast<uint32_t>(label.size()));
    }
    label += ')';
    return label;
}

// Variables and constants by type and name; the script's functions with their parameters'
// names; the library's functions marked as such, since they have no declaration to show.
std::string Symbol::signature() const {
    switch (kind) {
    case SymbolKind::Function: return functionLabel(type, name, parameterTypes, parameterNames);
    case SymbolKind::Builtin:
    case SymbolKind::HostFunction: return "function " + functionLabel(type, name, parameterTypes, parameterNames);
    case SymbolKind::Global:
    case SymbolKind::Local:
    case SymbolKind::Parameter:
    case SymbolKind::Constant: break;
    }
    return std::string(typeText(type)) + " " + name;
}

}  // namespace Norv
