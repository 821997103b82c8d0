#pragma once

#include "engine/core/Program.h"
#include "engine/vm/OpCodes.h"
#include "engine/vm/InlineOperations.h"
#include "engine/vm/Superinstructions.h"

#include <cstdint>
#include <vector>

// The interpreter does not run the bytecode itself: before a program first runs, its code is
// lowered once into records of a fixed size, each naming its handler and carrying its operands
// decoded. The bytecode stays the program's form; every record remembers the offset of the
// instruction it came from, so errors and time-outs are reported there.
namespace Norv {

// Handlers that have no opcode of their own: real variables of an enclosing function (the
// opcode's own handler takes the running function's from its frame base), a jump back (which
// checks the clock), a native call that is not run inline, any return from the main function
// (which ends the run) and the calls of light functions and their returns (FunctionFacts).
#define NORV_EXTRA_HANDLERS(X)                                                                 \
    X(LoadRealOuter) X(StoreRealOuter) X(ClearRealOuter) X(JumpBack) X(CallNative) X(EndRun) \
    X(CallLight) X(ReturnVoidLight) X(ReturnRealLight)

enum class ExtraHandler : uint32_t {
#define NORV_EXTRA_NAME(name) name,
    NORV_EXTRA_HANDLERS(NORV_EXTRA_NAME)
#undef NORV_EXTRA_NAME
    count
};

// Handler ids: the opcodes, the extra handlers, the inline real operations, then for each
// superinstruction one id per inline operation (used only for the members of its family).
namespace HandlerId {
inline constexpr uint32_t EXTRA = OPCODE_COUNT;
inline constexpr uint32_t INLINE = EXTRA + static_cast<uint32_t>(ExtraHandler::count);
inline constexpr uint32_t FUSED = INLINE + INLINE_OPERATION_COUNT;
inline constexpr uint32_t COUNT = FUSED + SUPERINSTRUCTION_COUNT * INLINE_OPERATION_COUNT;

constexpr uint32_t of(OpCode op) { return static_cast<uint32_t>(opIndex(op)); }
constexpr uint32_t of(ExtraHandler h) { return EXTRA + static_cast<uint32_t>(h); }
constexpr uint32_t of(InlineOperation op) { return INLINE + static_cast<uint32_t>(op); }
constexpr uint32_t of(Superinstruction s, InlineOperation op) {
    return FUSED + static_cast<uint32_t>(s) * INLINE_OPERATION_COUNT + static_cast<uint32_t>(op);
}
}  // namespace HandlerId

// One lowered instruction or superinstruction. `handler` holds the id until the interpreter
// replaces it by its handler's address (once per program).
struct Record {
    union {
        uint32_t id;
        const void* address;
    } handler;
    union {
        const Record* target;  // jumps; calls: the callee's entry
        int32_t sixthOperand;  // rows with more operands than `operands` holds (no jumps, no calls)
    };
    union {
        double constant;                        // PushReal
        int32_t divisor;                        // PushReal of a WholeDivisor step, converted once
        char appendedByte;                      // PushString of a OneByte step, its byte
        NativeHandler::Function nativeFunction; // calls of natives that do not run inline
        int32_t seventhOperand;                 // rows with a sixth, no constant and no such native
    };
    union {
        void* nativeContext;
        // A variable other than a real of the running function: the base of its function's
        // most recent window on the stack of its type. No record names two such variables
        // unless both have the same base.
        const int32_t* variableBase;
        struct {
            int32_t argCount;  // reals
            int32_t locals;    // real variables past the arguments
        } callee;              // calls of light functions
    };
    uint32_t offset;  // of the (first) bytecode instruction
    // In the order the steps name them: a local real variable takes its slot; any other
    // variable its slot and function (its slot alone under HoldsBase and SameBase); a count,
    // flag, string or native index its value.
    // A jump back keeps the instructions of its loop in operands[3], the clock's share. A call
    // keeps the function it calls in operands[1], the reals its callee's window and code need
    // above the arguments in operands[2] and the callee's instructions in operands[3].
    int32_t operands[5];
};
static_assert(sizeof(Record) == 56);

// What a call needs to know about the function it enters, worked out once.
struct FunctionFacts {
    const Record* entry;
    // The real locals a call adds when the function has only real variables, else -1.
    int32_t realOnlyLocals;
    // A light function has only real variables and no other function reads them: its
    // activation is a frame and a window of the real stack, and nothing else, so the
    // interpreter calls it and returns from it without leaving its registers. Turning fusion
    // off turns this off too, so that the suite runs every call through both paths.
    bool light;
    // Reals the function's own code can push above its variables: the room a call makes sure
    // of, so that no push in between has to check.
    uint32_t realRoom;
    // Instructions in the function's code: a bound on what runs before its next clock check.
    uint32_t instructions;
};

struct LoweredCode {
    std::vector<Record> records;
    std::vector<FunctionFacts> functions;
    // Record of the main function's closing ReturnVoid, where calls from the host return.
    const Record* mainEnd = nullptr;
};

// Whether superinstructions are formed and light functions called in registers: on unless the
// environment sets NORV_FUSION=0.
bool fusionEnabled();

// Lowers `program`'s code; the handler fields hold ids. `functions` are the function records
// the machine runs with (a host's instance keeps its own copy of the program's), whose real
// bases the records of other functions' variables point to.
LoweredCode lower(const Program& program, const FunctionInfo* functions, bool fusion);

// The inline operation that native handler `native` performs, or InlineOperation::count.
InlineOperation inlineOperationOf(const NativeHandler& native);

// The bytes the lowered code holds, for the memory budget.
size_t loweredBytes(const LoweredCode& code);

}  // namespace Norv
