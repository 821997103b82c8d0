#pragma once

#include "engine/vm/VirtualMachine.h"

#include <cstdint>

// The parts of a call and a return that both the plain call path and the interpreter's fast
// path for functions with only real variables share.
namespace Norv {

inline uint32_t localCount(const FunctionInfo::PerType& perType) {
    return static_cast<uint32_t>(perType.frameSize - perType.argCount);
}

// Pushes the frame that saves the function's bases and sets the new ones: the arguments,
// pushed in source order, become the first slots of the window. A function with only real
// variables reads no other base, neither in its own code nor in the functions nested in it
// (they reach it only through its reals), so its activations save and set the real base alone;
// the code keeps every stack balanced between statements, so its return finds nothing of the
// activation on the other stacks.
inline FunctionInfo& VirtualMachine::enterActivation(int32_t function, const Record* next) {
    FunctionInfo& info = functions[function];
    auto& t = info.types;
    bool realsOnly = lowered_.functions[static_cast<size_t>(function)].realOnlyLocals >= 0;
    int32_t realBase = static_cast<int32_t>(realStack.size()) - t[Type::Real].argCount;
    CallFrame frame{function, realBase, next, {}};
    for (int i = 0; i < (realsOnly ? 1 : VALUE_TYPE_COUNT); ++i) frame.savedBase[i] = t[i].base;
    frames.push(frame);
    t[Type::Real].base = realBase;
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
inline const Record* VirtualMachine::exitActivation() {
    const CallFrame& frame = frames.top();
    FunctionInfo& info = functions[frame.function];
    info.types[Type::Real].base = frame.savedBase[Type::Real];
    if (lowered_.functions[static_cast<size_t>(frame.function)].realOnlyLocals < 0)
        for (int i = Type::RealArray; i < VALUE_TYPE_COUNT; ++i) info.types[i].base = frame.savedBase[i];
    const Record* next = frame.returnTo;
    frames.drop();
    return next;
}

}  // namespace Norv
