#pragma once

#include "engine/core/Program.h"
#include "engine/vm/VirtualMachine.h"

// String concatenation, the string operator that loops build text with. The library registers
// this very handler; the lowering recognises it by its function pointer, so that a
// superinstruction appends a constant or a variable without pushing it first.
namespace Norv {

// The right operand is popped and appended onto the left one where it lies on the stack.
inline void concatenateStrings(VirtualMachine& vm, void*) {
    vm.stringStack.fromTop(1).append(vm.stringStack.top());
    vm.stringStack.drop();
}

constexpr NativeHandler stringConcatenation() { return {&concatenateStrings, nullptr}; }

}  // namespace Norv
