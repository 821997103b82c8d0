#pragma once

#include "engine/vm/VirtualMachine.h"
#include "library/Builtins.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Norv::Testing {

// Drives library handlers through a virtual machine over an empty program: push the
// arguments, call the handler, pop the result.
class LibraryTest : public ::testing::Test {
protected:
    // The handler that a call with these argument types resolves to (last match wins).
    const NativeHandler& function(std::string_view name, std::vector<TypeCode> argTypes) {
        const auto& functions = builtins.functions();
        for (auto it = functions.rbegin(); it != functions.rend(); ++it)
            if (it->name == name && it->argTypes == argTypes) return it->handler;
        throw std::logic_error("no such built-in");
    }

    void call(std::string_view name, std::vector<TypeCode> argTypes) {
        function(name, std::move(argTypes))(vm);
    }
    void callOperator(size_t index) { builtins.operators().at(index).handler(vm); }

    void push(double x) { vm.realStack.push(x); }
    void push(std::string_view s) { vm.stringStack.push(String(s)); }
    void push(const char* s) { push(std::string_view(s)); }

    double popReal() { return vm.realStack.pop(); }
    std::string popString() { return vm.stringStack.pop().str(); }

    // Calls a function whose arguments are all reals and strings and that returns a string.
    template <class... Args>
    std::string text(std::string_view name, Args... args) {
        (push(args), ...);
        call(name, {typeOf(args)...});
        return popString();
    }

    template <class... Args>
    double real(std::string_view name, Args... args) {
        (push(args), ...);
        call(name, {typeOf(args)...});
        return popReal();
    }

    static TypeCode typeOf(double) { return Type::Real; }
    static TypeCode typeOf(int) { return Type::Real; }
    static TypeCode typeOf(const char*) { return Type::String; }
    static TypeCode typeOf(std::string_view) { return Type::String; }

    void push(int x) { push(static_cast<double>(x)); }

    Builtins builtins;
    Program program;
    VirtualMachine vm{program};
};

// The message of the RuntimeErrorException that `f` throws, or "" when it throws none.
template <class F>
std::string runtimeError(F f) {
    try {
        f();
    } catch (const RuntimeErrorException& e) {
        return e.message;
    }
    return "";
}

inline RealArray* makeRealArray(std::initializer_list<double> items) {
    auto* array = new RealArray();
    array->items = items;
    return array;
}

inline StringArray* makeStringArray(std::initializer_list<const char*> items) {
    auto* array = new StringArray();
    for (const char* item : items) array->items.emplace_back(item);
    return array;
}

}  // namespace Norv::Testing
