#pragma once

#include "engine/vm/VirtualMachine.h"

#include <cstdint>

// The parts of a call and a return that both the plain call path and the interpreter's fast
// path for functions with only real variables share.
namespace Norv {

inline uint32_t localCount(const FunctionInfo::PerType& perType) {
    return static_cast<uint32_t>(perType.frameSize - perType.argCount);
}

// Most functions keep all their variables in reals; their calls and returns leave the other
// five stacks alone (the code keeps every stack balanced between statements, so a return finds
// nothing of the activation there), though the bases are still set and restored.
inline bool onlyReals(const FunctionInfo& function) {
    const auto& t = function.types;
    return (t[Type::RealArray].frameSize | t[Type::RealArray2D].frameSize | t[Type::String].frameSize |
            t[Type::StringArray].frameSize | t[Type::StringArray2D].frameSize) == 0;
}

// Pushes the frame that saves the function's bases and sets the new ones: the arguments,
// pushed in source order, become the first slots of the window. `realCount` is the size of
// the real stack, which the interpreter may hold in registers.
inline FunctionInfo& VirtualMachine::enterActivation(int32_t function, const uint8_t* next, uint32_t realCount) {
    FunctionInfo& info = functions[function];
    auto& t = info.types;
    frames.push(CallFrame{function,
                          static_cast<int32_t>(next - code),
                          {t[0].base, t[1].base, t[2].base, t[3].base, t[4].base, t[5].base}});
    t[Type::Real].base = static_cast<int32_t>(realCount) - t[Type::Real].argCount;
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
    auto& t = functions[frame.function].types;
    for (int i = 0; i < VALUE_TYPE_COUNT; ++i) t[i].base = frame.savedBase[i];
    const uint8_t* next = code + frame.returnIp;
    frames.drop();
    return next;
}

}  // namespace Norv
