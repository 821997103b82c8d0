#pragma once

#include "norv/Error.h"
#include "norv/Values.h"

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

// How a C++ callable becomes a function scripts can call: its parameter and result types give
// the signature, and one generated handler per callable type reads the arguments from the
// script's stacks, calls it and pushes the result. Not for hosts to use directly: see
// Engine::addFunction.
namespace Norv::HostFunctions {

// The form in which the engine stores every native function: one indirect call per call.
using Handler = void (*)(VirtualMachine& vm, void* callable);

template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Result = R;
    using Parameters = std::tuple<std::remove_cvref_t<A>...>;
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...)> : Signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (*)(A...)> {};

// Ends the run with the error's message, reported at the script's call.
[[noreturn]] void raise(const ScriptError& error);

// Parameter I's depth on its stack: the later parameters of the same type lie above it.
template <size_t I, class... A>
constexpr uint32_t depthOf() {
    constexpr std::array<ValueType, sizeof...(A)> types{valueTypeOf<A>...};
    uint32_t depth = 0;
    for (size_t j = I + 1; j < types.size(); ++j) depth += types[j] == types[I];
    return depth;
}

template <class... A>
void dropArguments(VirtualMachine& vm) {
    constexpr std::array<uint32_t, 6> counts = [] {
        std::array<uint32_t, 6> n{};
        ((++n[static_cast<size_t>(valueTypeOf<A>)]), ...);
        return n;
    }();
    for (size_t t = 0; t < counts.size(); ++t)
        if (counts[t] != 0) HostStack::drop(vm, static_cast<ValueType>(t), counts[t]);
}

// The arguments stay on their stacks while the callable runs, so a string parameter can be a
// view of the script's own text; they are dropped before the result is pushed.
template <class F, class R, class... A, size_t... I>
void invoke(VirtualMachine& vm, F& callable, std::tuple<A...>*, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        callable(ValueTraits<A>::get(vm, depthOf<I, A...>())...);
        dropArguments<A...>(vm);
    } else {
        R result = callable(ValueTraits<A>::get(vm, depthOf<I, A...>())...);
        dropArguments<A...>(vm);
        ValueTraits<std::remove_cvref_t<R>>::push(vm, result);
    }
}

template <class F>
void handle(VirtualMachine& vm, void* callable) {
    using S = Signature<F>;
    using Parameters = typename S::Parameters;
    try {
        invoke<F, typename S::Result>(vm, *static_cast<F*>(callable), static_cast<Parameters*>(nullptr),
                                      std::make_index_sequence<std::tuple_size_v<Parameters>>());
    } catch (const ScriptError& error) {
        raise(error);
    }
}

template <class R, class... A>
constexpr bool allNorvTypes(std::tuple<A...>*) {
    return (NorvType<R> || std::is_void_v<R>) && (NorvType<A> && ...);
}

template <class... A>
std::vector<ValueType> parameterTypes(std::tuple<A...>*) {
    return {valueTypeOf<A>...};
}

}  // namespace Norv::HostFunctions
