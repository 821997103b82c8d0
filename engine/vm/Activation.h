#pragma once

#include "engine/vm/VirtualMachine.h"

#include <cstdint>
#include <vector>

// The parts of a call and a return that both the plain call path and the interpreter's fast
// path for functions with only real variables share.
namespace Norv {

inline uint32_t localCount(const FunctionInfo::PerType& perType) {
    return static_cast<uint32_t>(perType.frameSize - perType.argCount);
}

// Most functions keep all their variables in reals; their calls and returns leave the other
// five stacks alone (the code keeps every stack balanced between statements, so a return finds
// nothing of the activation there), and only their real base is set and restored.
inline bool onlyReals(const FunctionInfo& function) {
    const auto& t = function.types;
    return (t[Type::RealArray].frameSize | t[Type::RealArray2D].frameSize | t[Type::String].frameSize |
            t[Type::StringArray].frameSize | t[Type::StringArray2D].frameSize) == 0;
}

// By function: the real locals a call adds when the function has only real variables, else -1;
// one load tells the interpreter's call and return whether their fast paths apply.
inline std::vector<int32_t> realOnlyLocals(const std::vector<FunctionInfo>& functions) {
    std::vector<int32_t> result;
    result.reserve(functions.size());
    for (const FunctionInfo& f : functions)
        result.push_back(onlyReals(f) ? static_cast<int32_t>(localCount(f.types[Type::Real])) : -1);
    return result;
}

// Pushes the frame that saves the function's bases and sets the new ones: the arguments,
// pushed in source order, become the first slots of the window. `realCount` is the size of
// the real stack, which the interpreter may hold in registers. A function with only real
// variables reads no other base, neither in its own code nor in the functions nested in it
// (they reach it only through its reals), so its activations save and set the real base alone.
inline FunctionInfo& VirtualMachine::enterActivation(int32_t function, const uint8_t* next, uint32_t realCount) {
    FunctionInfo& info = functions[function];
    auto& t = info.types;
    bool realsOnly = onlyReals(info);
    CallFrame frame{function, static_cast<int32_t>(next - code), {}};
    for (int i = 0; i < (realsOnly ? 1 : VALUE_TYPE_COUNT); ++i) frame.savedBase[i] = t[i].base;
    frames.push(frame);
    t[Type::Real].base = static_cast<int32_t>(realCount) - t[Type::Real].argCount;
    if (realsOnly) return info;
    t[Type::RealArray].base = static_cast<int32_t>(realArrayStack.size()) - t[Type::RealArray].argCount;
    t[Type::RealArray2D].base = static_cast<int32_t>(realArray2DStack.size()) - t[Type::RealArray2D].argCount;
    t[Type::String].base = static_cast<int32_t>(stringStack.size()) - t[Type::String].argCount;
    t[Type::StringArray].base = static_cast<int32_t>(stringArrayStack.size()) - t[Type::StringArray].argCount;
    t[Type::StringArray2D].base =
        static_cast<int32_t>(stringArray2DStack.size()) - t[Type::StringArray2D].argCount;
    return info;
}

// Restores the bases saved by the top frame and pops it; returns where execution continues.
// The activation's entries are already off the stacks.
inline const uint8_t* VirtualMachine::exitActivation() {
    const CallFrame& frame = frames.top();
    FunctionInfo& info = functions[frame.function];
    info.types[Type::Real].base = frame.savedBase[Type::Real];
    if (!onlyReals(info))
        for (int i = Type::RealArray; i < VALUE_TYPE_COUNT; ++i) info.types[i].base = frame.savedBase[i];
    const uint8_t* next = code + frame.returnIp;
    frames.drop();
    return next;
}

// The interpreter's call of a function with only real variables when the real stack has room
// for its locals and the frame stack for its frame: nothing can fail, nothing is allocated.
// `locals` is the count of its real locals; `top` is the real stack's top, which the
// interpreter holds in a register.
inline void enterRealActivation(VirtualMachine& vm, int32_t function, uint32_t locals, const uint8_t* next,
                                double* items, double*& top) {
    auto& own = vm.functions[function].types[Type::Real];
    CallFrame& frame = vm.frames.pushUnchecked();
    frame.function = function;
    frame.returnIp = static_cast<int32_t>(next - vm.code);
    frame.savedBase[Type::Real] = own.base;
    own.base = static_cast<int32_t>(top - items) - own.argCount;
    top += locals;
}

// The return from such an activation: drops its reals and restores the real base; returns
// where execution continues. A real result is moved by the caller.
inline const uint8_t* exitRealActivation(VirtualMachine& vm, double* items, double*& top) {
    const CallFrame& frame = vm.frames.top();
    auto& own = vm.functions[frame.function].types[Type::Real];
    top = items + own.base;
    own.base = frame.savedBase[Type::Real];
    const uint8_t* next = vm.code + frame.returnIp;
    vm.frames.drop();
    return next;
}

}  // namespace Norv
