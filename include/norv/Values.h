#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The C++ form of each of the language's value types, and how values cross between a host and
// a running script. Every crossing copies: a host never sees a script's array, nor a script a
// host's vector, so a change on one side is never visible on the other.
namespace Norv {

class VirtualMachine;  // the interpreter; a host only passes it through

// The language's types, numbered as the engine numbers them.
enum class ValueType : int32_t { Real, RealArray, RealArray2D, String, StringArray, StringArray2D, Void };

// Moving values on and off a running script's stacks. `depth` counts the values of the same
// type above the one meant (0 for the top). Called by ValueTraits; not for hosts.
namespace HostStack {
double real(const VirtualMachine& vm, uint32_t depth);
std::string_view string(const VirtualMachine& vm, uint32_t depth);
std::vector<double> realArray(const VirtualMachine& vm, uint32_t depth);
std::vector<std::vector<double>> realArray2D(const VirtualMachine& vm, uint32_t depth);
std::vector<std::string> stringArray(const VirtualMachine& vm, uint32_t depth);
std::vector<std::vector<std::string>> stringArray2D(const VirtualMachine& vm, uint32_t depth);

void push(VirtualMachine& vm, double value);
void push(VirtualMachine& vm, std::string_view value);
void push(VirtualMachine& vm, const std::vector<double>& value);
void push(VirtualMachine& vm, const std::vector<std::vector<double>>& value);
void push(VirtualMachine& vm, const std::vector<std::string>& value);
void push(VirtualMachine& vm, const std::vector<std::vector<std::string>>& value);

// Drops `count` values from the top of the stack of `type`.
void drop(VirtualMachine& vm, ValueType type, uint32_t count);
// Drops the `count` values under the top one of the stack of `type`.
void dropUnderTop(VirtualMachine& vm, ValueType type, uint32_t count);
}  // namespace HostStack

// ValueTraits<T> exists for each C++ type that stands for a Norv type: `type`, `get` (reads
// a value on the stack without taking it off) and `push`.
template <class T>
struct ValueTraits;

template <>
struct ValueTraits<double> {
    static constexpr ValueType type = ValueType::Real;
    static double get(const VirtualMachine& vm, uint32_t depth) { return HostStack::real(vm, depth); }
    static void push(VirtualMachine& vm, double value) { HostStack::push(vm, value); }
};

template <>
struct ValueTraits<std::string> {
    static constexpr ValueType type = ValueType::String;
    static std::string get(const VirtualMachine& vm, uint32_t depth) {
        return std::string(HostStack::string(vm, depth));
    }
    static void push(VirtualMachine& vm, std::string_view value) { HostStack::push(vm, value); }
};

// A host function may take a string parameter as a view: it stays valid during the call only.
// It cannot be the result of a script function, whose value is gone when the call returns.
template <>
struct ValueTraits<std::string_view> {
    static constexpr ValueType type = ValueType::String;
    static std::string_view get(const VirtualMachine& vm, uint32_t depth) { return HostStack::string(vm, depth); }
    static void push(VirtualMachine& vm, std::string_view value) { HostStack::push(vm, value); }
};

template <>
struct ValueTraits<std::vector<double>> {
    static constexpr ValueType type = ValueType::RealArray;
    static std::vector<double> get(const VirtualMachine& vm, uint32_t depth) {
        return HostStack::realArray(vm, depth);
    }
    static void push(VirtualMachine& vm, const std::vector<double>& value) { HostStack::push(vm, value); }
};

template <>
struct ValueTraits<std::vector<std::vector<double>>> {
    static constexpr ValueType type = ValueType::RealArray2D;
    static std::vector<std::vector<double>> get(const VirtualMachine& vm, uint32_t depth) {
        return HostStack::realArray2D(vm, depth);
    }
    static void push(VirtualMachine& vm, const std::vector<std::vector<double>>& value) {
        HostStack::push(vm, value);
    }
};

template <>
struct ValueTraits<std::vector<std::string>> {
    static constexpr ValueType type = ValueType::StringArray;
    static std::vector<std::string> get(const VirtualMachine& vm, uint32_t depth) {
        return HostStack::stringArray(vm, depth);
    }
    static void push(VirtualMachine& vm, const std::vector<std::string>& value) { HostStack::push(vm, value); }
};

template <>
struct ValueTraits<std::vector<std::vector<std::string>>> {
    static constexpr ValueType type = ValueType::StringArray2D;
    static std::vector<std::vector<std::string>> get(const VirtualMachine& vm, uint32_t depth) {
        return HostStack::stringArray2D(vm, depth);
    }
    static void push(VirtualMachine& vm, const std::vector<std::vector<std::string>>& value) {
        HostStack::push(vm, value);
    }
};

template <>
struct ValueTraits<void> {
    static constexpr ValueType type = ValueType::Void;
};

// A C++ type that stands for a Norv type, after dropping const and reference.
template <class T>
concept NorvType = requires { ValueTraits<std::remove_cvref_t<T>>::type; };

template <class T>
inline constexpr ValueType valueTypeOf = ValueTraits<std::remove_cvref_t<T>>::type;

}  // namespace Norv
