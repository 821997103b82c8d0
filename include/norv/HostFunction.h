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
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (*)(A...)> {};

// Ends the run with the error's message, reported at the script's call; or with the stop
// (time-out or cancel) that the host function caught and dropped, if there was one.
[[noreturn]] void raise(const ScriptError& error);

// Ends the run if the host function caught and dropped a stop raised inside it: a stop ends
// the running call whatever the host function does with it.
void raiseSwallowedStop();

// Whether noteHostWork may throw a stop on this thread: not inside a noexcept host function,
// where the throw would end the process; there the stop waits for the function's return. Set
// for the lifetime of the object.
class StopsMayThrow {
public:
    explicit StopsMayThrow(bool allowed);
    ~StopsMayThrow();
    StopsMayThrow(const StopsMayThrow&) = delete;
    StopsMayThrow& operator=(const StopsMayThrow&) = delete;

    static bool allowed();

private:
    bool previous_;
};

// Parameter I's depth on its stack: the later parameters of the same type lie above it.
template <size_t I, class... A>
constexpr uint32_t depthOf() {
    constexpr std::array<ValueType, sizeof...(A)> types{valueTypeOf<A>...};
    uint32_t depth = 0;
    for (size_t j = I + 1; j < types.size(); ++j) depth += types[j] == types[I];
    return depth;
}

// Drops the arguments; those of the result's type lie under the result, which stays on top.
template <ValueType Result, class... A>
void dropArguments(VirtualMachine& vm) {
    constexpr std::array<uint32_t, 6> counts = [] {
        std::array<uint32_t, 6> n{};
        ((++n[static_cast<size_t>(valueTypeOf<A>)]), ...);
        return n;
    }();
    for (size_t t = 0; t < counts.size(); ++t) {
        if (counts[t] == 0) continue;
        if (t == static_cast<size_t>(Result))
            HostStack::dropUnderTop(vm, Result, counts[t]);
        else
            HostStack::drop(vm, static_cast<ValueType>(t), counts[t]);
    }
}

// The arguments stay on their stacks while the callable runs, so a string parameter can be a
// view of the script's own text. The result is pushed within the call's own expression, while
// the arguments and the vectors they were copied into still exist: a result that is a view of
// an argument, or a reference to one, is copied before what it refers to goes.
template <class F, class R, class... A, size_t... I>
void invoke(VirtualMachine& vm, F& callable, std::tuple<A...>*, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        callable(ValueTraits<A>::get(vm, depthOf<I, A...>())...);
        dropArguments<ValueType::Void, A...>(vm);
    } else {
        ValueTraits<std::remove_cvref_t<R>>::push(vm, callable(ValueTraits<A>::get(vm, depthOf<I, A...>())...));
        dropArguments<valueTypeOf<R>, A...>(vm);
    }
}

template <class F, class... A>
constexpr bool throwsNothing(std::tuple<A...>*) {
    return std::is_nothrow_invocable_v<F&, A...>;
}

template <class F>
void handle(VirtualMachine& vm, void* callable) {
    using S = Signature<F>;
    using Parameters = typename S::Parameters;
    StopsMayThrow stops(!throwsNothing<F>(static_cast<Parameters*>(nullptr)));
    try {
        invoke<F, typename S::Result>(vm, *static_cast<F*>(callable), static_cast<Parameters*>(nullptr),
                                      std::make_index_sequence<std::tuple_size_v<Parameters>>());
    } catch (const ScriptError& error) {
        raise(error);
    }
    raiseSwallowedStop();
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
