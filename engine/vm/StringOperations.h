#pragma once

#include "engine/core/Program.h"
#include "engine/vm/VirtualMachine.h"

// String concatenation, the string operator that loops build text with. The library registers
// this very handler; the interpreter recognises it by its function pointer and runs it inline,
// also fused with the push of its right operand, as it does the real operations.
namespace Norv {

// The right operand is popped and appended onto the left one where it lies on the stack.
inline void concatenateStrings(VirtualMachine& vm, void*) {
    String r = vm.stringStack.pop();
    vm.stringStack.top().append(r);
}

constexpr NativeHandler stringConcatenation() { return {&concatenateStrings, nullptr}; }

}  // namespace Norv
