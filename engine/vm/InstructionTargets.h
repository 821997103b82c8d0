#pragma once

#include "engine/core/Program.h"

#include <cstdint>
#include <vector>

namespace Norv {

// The jump targets of the interpreter loop, for choosing where each instruction of a program
// goes. The fused targets run a short run of instructions in one step; they are indexed by
// the inline real operation (nullptr where the operation has no such form).
struct LoopTargets {
    const void* const* opcodes;     // by opcode: the plain handlers
    const void* const* inlineOps;   // a native call of a recognised handler, run inline
    const void* nativeCall;         // any other native call
    const void* const* pair;        // Load|Push, Load|Push, binary operation
    const void* const* pairStore;   // ... StoreReal, PopReal
    const void* const* pairStoreSame; // ... the first operand loading the variable stored (a op= b)
    const void* const* pairStoreJump; // ... StoreReal, PopReal, Jump (a loop's step)
    const void* const* pairJump;    // ... JumpIfFalse
    // By outer and inner operation, [outer * INLINE_OPERATION_COUNT + inner]:
    const void* const* test;        // Load|Push, Load|Push, inner, Load|Push, outer, JumpIfFalse
    const void* const* testByWhole; // [outer]: ... inner % by such a constant (x % 3 == 0)
    const void* const* unaryTest;   // Load|Push, inner (unary), Load|Push, outer, JumpIfFalse
    const void* const* compound;    // Load|Push, Load|Push, Load|Push, inner, outer, StoreReal, PopReal
    const void* const* compoundSame; // ... the first operand loading the variable stored (a op= b op c)
    // By outer operation, compounds whose inner operation is % by a constant that is a whole
    // number in [1, 2^31), which needs no test:
    const void* const* compoundByWhole;
    const void* const* compoundSameByWhole;
    // By step and comparison, [step * INLINE_OPERATION_COUNT + comparison]: a loop's step, its
    // jump back and the condition there, Load|Push, Load|Push, comparison, JumpIfFalse.
    const void* const* loop;
    const void* const* loopSame;    // ... the step and the condition loading the variable stepped
    const void* const* store;       // binary operation, StoreReal, PopReal
    const void* const* jump;        // binary operation, JumpIfFalse
    const void* const* operand;     // Load|Push, unary operation
    const void* const* withOperand; // Load|Push, binary operation
    const void* withByWhole;        // PushReal, % by such a constant
    const void* const* withJump;    // ... JumpIfFalse
    const void* assign;             // Load|Push, StoreReal, PopReal
    const void* operandReturn;      // Load|Push, ReturnReal
    const void* element;            // LoadRealArray, Load|Push, IndexRealArray (popping)
    const void* element2D;          // LoadRealArray2D, Load|Push, IndexRealArray2D, Load|Push,
                                    // IndexRealArray (both popping)
    const void* elementKeep;        // LoadRealArray, Load|Push, IndexRealArray (keeping)
    const void* storeElementPop;    // StoreRealArrayElement, PopReal
    const void* const* withElement; // Load|Push, LoadRealArray, Load|Push, IndexRealArray (popping),
                                    // binary operation
    const void* const* withElementStore; // ... StoreReal, PopReal
    const void* const* storeElement; // binary operation, StoreRealArrayElement, PopReal
    const void* assignElement;      // Load|Push, Load|Push, StoreRealArrayElement, PopReal
    const void* const* elementThen; // LoadRealArray, Load|Push, IndexRealArray (popping), binary
                                    // operation with the value below
    const void* const* elementThenStore; // ... StoreReal, PopReal
    // [outer * INLINE_OPERATION_COUNT + inner]: Load|Push, inner, outer, StoreRealArrayElement,
    // PopReal (x[i] -= a * b completed).
    const void* const* withStoreElement;
    const void* concatenate;        // a native call of string concatenation
    const void* appendConstant;     // PushString, concatenation
    const void* appendVariable;     // LoadString, concatenation
    const void* storeStringPop;     // StoreString, PopString
};

// Index of each native's handler among the inline real operations, or -1.
std::vector<int> inlineOperations(const std::vector<NativeHandler>& natives);

// One target per four bytes of code (every instruction starts at a multiple of four): the
// target of the instruction starting there, fused with the ones after it where they form one
// of the runs above. An instruction inside a fused run keeps its own target, so a jump into
// the middle of a run is still right.
std::vector<const void*> instructionTargets(const std::vector<uint8_t>& code,
                                            const std::vector<NativeHandler>& natives,
                                            const LoopTargets& targets);

}  // namespace Norv
