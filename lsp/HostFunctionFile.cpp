/*
 * Reads a JSON array of host function descriptions into the analysis's own form. The text is
 * parsed without exceptions, then each entry is checked and converted in turn, its type names
 * looked up in a table. The first unusable entry ends the reading, and the caller gets its reason
 * with no functions at all.
 */
#include "lsp/HostFunctionFile.h"

#include "lsp/Names.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>

namespace Norv::Lsp {

namespace {

using Json = nlohmann::json;

constexpr const char* NOT_AN_ARRAY = "the host functions are not a JSON array";
// In these messages "%" stands for the entry's index, counted from 0, which withIndex() fills in.
constexpr const char* BAD_ENTRY = "entry %: expected {\"name\", \"result\", \"parameters\", \"description\"}";
constexpr const char* BAD_TYPE = "entry %: unknown type ";
constexpr const char* BAD_NAME = "entry %: the name is not an identifier";

// Indexed by ValueType.
constexpr std::array<std::string_view, 7> TYPE_NAMES = {"real", "real[]", "real[][]", "string", "string[]", "string[][]", "void"};

// The place in the table is the enum's value, so "string" at index 3 becomes the ValueType
// numbered 3. The match is exact, and JSON that is not a string names no type.
std::optional<ValueType> typeNamed(const Json& name) {
    for (size_t i = 0; i < TYPE_NAMES.size(); ++i)
        if (name.is_string() && name.get_ref<const std::string&>() == TYPE_NAMES[i]) return static_cast<ValueType>(i);
    return std::nullopt;
}

// A type as the file wrote it, for a message; only a string is shown, since other JSON could be
// nested without bound.
std::string shown(const Json& type) {
    return type.is_string() ? type.dump() : "that is not a string";
}

// The text must contain a "%"; without one, replace() would throw.
std::string withIndex(std::string text, size_t index) {
    return text.replace(text.find('%'), 1, std::to_string(index));
}

// The description of one entry, or the reason it is unusable.
std::string readEntry(const Json& entry, size_t index, FunctionDescription& function) {
    // The order matters: each test relies on the ones before it, as a key is read only once it is
    // known to exist. The description alone may be absent.
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() || !entry.contains("result") ||
        !entry.contains("parameters") || !entry["parameters"].is_array() ||
        (entry.contains("description") && !entry["description"].is_string()))
        return withIndex(BAD_ENTRY, index);
    function.name = entry["name"].get<std::string>();
    if (!isIdentifier(function.name)) return withIndex(BAD_NAME, index);
    function.description = entry.value("description", "");
    auto result = typeNamed(entry["result"]);
    if (!result) return withIndex(BAD_TYPE, index) + shown(entry["result"]);
    function.result = *result;
    for (const Json& parameter : entry["parameters"]) {
        auto type = typeNamed(parameter);
        // Void is a type only for a result, so as a parameter it is reported like an unknown name.
        if (!type || *type == ValueType::Void) return withIndex(BAD_TYPE, index) + shown(parameter);
        function.parameters.push_back(*type);
    }
    // An empty string means success. After a failure `function` may be partly filled, and the
    // caller drops it.
    return {};
}

}  // namespace

HostFunctionFile parseHostFunctions(std::string_view json) {
    // With exceptions turned off, a syntax error gives a discarded value, which is tested next.
    Json parsed = Json::parse(json, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) return {{}, NOT_AN_ARRAY};
    HostFunctionFile file;
    for (size_t i = 0; i < parsed.size(); ++i) {
        FunctionDescription function;
        file.error = readEntry(parsed[i], i, function);
        if (!file.error.empty()) return {{}, file.error};
        file.functions.push_back(std::move(function));
    }
    return file;
}

}  // namespace Norv::Lsp
