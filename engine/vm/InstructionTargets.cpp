/*
 * Picks the interpreter target for each instruction of a program, preferring one that covers a
 * whole run of instructions. Native handlers are first mapped to inline operation numbers; a
 * reader then answers questions about the bytes at an offset, and targetAt matches the code there
 * against known layouts. Those layouts are fixed byte distances, so they depend on the instruction
 * sizes. A null entry tested in LoopTargets means that no fused target exists for that
 * combination, and a shorter run is tried.
 */
#include "engine/vm/InstructionTargets.h"

#include "engine/vm/CodeBuffer.h"
#include "engine/vm/OpCodes.h"
#include "engine/vm/RealOperations.h"
#include "engine/vm/StringOperations.h"

#include <cstring>
#include <iterator>

namespace Norv {

namespace {

#define NORV_UNARY_HANDLER(name) &realUnaryHandler<RealOperation::name>,
#define NORV_BINARY_HANDLER(name) &realBinaryHandler<RealOperation::name>,
// Built from the same list as InlineOperation, so a handler's position here is its operation
// number: identity is 0, add is 5.
constexpr NativeHandler::Function INLINE_HANDLERS[] = {
    NORV_INLINE_REAL_OPERATIONS(NORV_UNARY_HANDLER, NORV_BINARY_HANDLER)};
#undef NORV_UNARY_HANDLER
#undef NORV_BINARY_HANDLER

// Reads a program's code for fusion: opcodes past the end read as -1.
class CodeReader {
public:
    CodeReader(const std::vector<uint8_t>& code, const std::vector<NativeHandler>& natives,
               const std::vector<int>& inlineOps)
        : code_(code), natives_(natives), inlineOps_(inlineOps) {}

    int32_t op(size_t at) const {
        // The -1 equals no opcode, so the layout tests can look ahead past the end without bounds
        // checks of their own. Only the header is checked, which means operand reads rely on the
        // code ending with a whole instruction.
        return at + INSTRUCTION_HEADER_SIZE <= code_.size() ? CodeBuffer::read<int32_t>(&code_[at]) : -1;
    }
    bool is(size_t at, OpCode expected) const { return op(at) == opIndex(expected); }
    bool isOperand(size_t at) const { return is(at, OpCode::LoadReal) || is(at, OpCode::PushReal); }
    // An index instruction that pops its index.
    bool isIndex(size_t at, OpCode expected) const { return is(at, expected) && code_[at + 12] != 0; }
    bool isStorePop(size_t at) const { return is(at, OpCode::StoreReal) && is(at + 20, OpCode::PopReal); }
    // Where the jump at `at` lands; past the end when that would be outside the code.
    size_t jumpTarget(size_t at) const {
        // The distance is relative to the jump's own start, and the 64-bit sum cannot overflow. A
        // result of code_.size() makes op() answer -1, so no condition is found there.
        int64_t target = static_cast<int64_t>(at) + CodeBuffer::read<int32_t>(&code_[at + 12]);
        return target >= 0 && target < static_cast<int64_t>(code_.size()) ? static_cast<size_t>(target)
                                                                          : code_.size();
    }
    // The operation of a loop condition at `at` (Load|Push, Load|Push, operation, JumpIfFalse),
    // or -1.
    int conditionAt(size_t at) const {
        if (!isOperand(at) || !isOperand(at + 20) || !is(at + 56, OpCode::JumpIfFalse)) return -1;
        return inlineOp(at + 40);
    }
    // The inline operation called by the instruction at `at`, or -1.
    int inlineOp(size_t at) const {
        if (!is(at, OpCode::CallNativeReal)) return -1;
        return inlineOps_[CodeBuffer::read<int32_t>(&code_[at + 12])];
    }
    // Whether the instruction at `at` pushes a constant that remainderByWhole takes.
    bool isWholeDivisor(size_t at) const {
        return is(at, OpCode::PushReal) && RealOperation::isWholeDivisor(CodeBuffer::read<double>(&code_[at + 12]));
    }
    // Whether the instruction at `load` is a LoadReal of the variable that the one at `other`
    // names (their slot and function operands agree).
    bool loadsSameVariable(size_t load, size_t other) const {
        // Only `load` has its opcode checked, so callers must pass as `other` an instruction
        // already known to hold a slot and a function in bytes 12 to 19.
        return is(load, OpCode::LoadReal) && std::memcmp(&code_[load + 12], &code_[other + 12], 8) == 0;
    }
    bool isConcatenation(size_t at) const {
        return is(at, OpCode::CallNativeString) &&
               natives_[CodeBuffer::read<int32_t>(&code_[at + 12])].function == &concatenateStrings;
    }

private:
    const std::vector<uint8_t>& code_;
    const std::vector<NativeHandler>& natives_;
    const std::vector<int>& inlineOps_;
};

constexpr int REMAINDER = static_cast<int>(InlineOperation::remainderOf);

// The compound run starting at `at` (whose first two instructions are operands), or nullptr.
const void* compoundAt(const CodeReader& code, size_t at, const LoopTargets& t) {
    // Layout of v = a outer (b inner c): operands at 0, 20 and 40, inner at 60, outer at 76,
    // StoreReal at 92, PopReal at 112. In s = s + x % 2, inner is remainderOf and outer is add.
    if (!code.isOperand(at + 40) || !code.isStorePop(at + 92)) return nullptr;
    int inner = code.inlineOp(at + 60);
    int outer = code.inlineOp(at + 76);
    if (inner < 0 || outer < 0) return nullptr;
    // Pair tables have a row per outer and a column per inner operation: with 19 operations, add
    // (5) over remainderOf (9) is entry 5 * 19 + 9 = 104.
    int pair = outer * INLINE_OPERATION_COUNT + inner;
    bool same = code.loadsSameVariable(at, at + 92);
    // The divisor is the inner operation's right operand, at 40. This test precedes the pair
    // tables, which would otherwise take the run with the general remainder.
    if (inner == REMAINDER && t.compoundByWhole[outer] && code.isWholeDivisor(at + 40))
        return same ? t.compoundSameByWhole[outer] : t.compoundByWhole[outer];
    if (t.compoundSame[pair] && same) return t.compoundSame[pair];
    return t.compound[pair];
}

// The run of an assignment of binary operation `op` starting at `at`: with the jump after it
// and, when that jump lands on a loop condition, the condition too.
const void* stepAt(const CodeReader& code, size_t at, int op, const LoopTargets& t) {
    // True for steps such as i = i + 1, where the variable stored at 56 is also the left operand.
    bool same = code.loadsSameVariable(at, at + 56);
    if (!code.is(at + 88, OpCode::Jump)) return same && t.pairStoreSame[op] ? t.pairStoreSame[op] : t.pairStore[op];
    // The condition lies at the jump's target, not after the run, so it is looked up there; a
    // fused loop target covers the step, the jump and the test of the next round.
    size_t target = code.jumpTarget(at + 88);
    int condition = code.conditionAt(target);
    if (condition >= 0 && t.loop[op * INLINE_OPERATION_COUNT + condition]) {
        int pair = op * INLINE_OPERATION_COUNT + condition;
        // `same` is tested first because it establishes that `at` is a LoadReal; the condition's
        // left operand must then be that variable too, as in i += 1 with i < n.
        if (same && code.loadsSameVariable(target, at) && t.loopSame[pair]) return t.loopSame[pair];
        return t.loop[pair];
    }
    return t.pairStoreJump[op];
}

// The longest run starting at `at` that has a fused target, else the plain target. Loads and
// pushes are both 20 bytes long, a native call 16.
const void* targetAt(const CodeReader& code, size_t at, const LoopTargets& t) {
    // Two operands that start no fused run match none of the later tests either and end at the
    // plain opcode target.
    if (code.isOperand(at)) {
        if (code.isOperand(at + 20)) {
            // The index was pushed before the value, the order in which storeElement expects them.
            if (code.is(at + 40, OpCode::StoreRealArrayElement) && code.is(at + 60, OpCode::PopReal))
                return t.assignElement;
            if (const void* target = compoundAt(code, at, t)) return target;
            int op = code.inlineOp(at + 40);
            if (op >= 0 && t.pair[op]) {
                // Layout of (a op b) outer c before a JumpIfFalse, as in i % 2 == 0: the third
                // operand is at 56, outer at 76, the jump at 92. The divisor is therefore the
                // operand at 20.
                if (code.isOperand(at + 56) && code.is(at + 92, OpCode::JumpIfFalse)) {
                    int outer = code.inlineOp(at + 76);
                    if (outer >= 0 && op == REMAINDER && t.testByWhole[outer] && code.isWholeDivisor(at + 20))
                        return t.testByWhole[outer];
                    if (outer >= 0 && t.test[outer * INLINE_OPERATION_COUNT + op])
                        return t.test[outer * INLINE_OPERATION_COUNT + op];
                }
                if (code.isStorePop(at + 56)) return stepAt(code, at, op, t);
                if (code.is(at + 56, OpCode::JumpIfFalse)) return t.pairJump[op];
                return t.pair[op];
            }
        }
        int op = code.inlineOp(at + 20);
        if (op >= 0 && t.operand[op]) {
            int outer = code.inlineOp(at + 56);
            if (outer >= 0 && code.isOperand(at + 36) && code.is(at + 72, OpCode::JumpIfFalse) &&
                t.unaryTest[outer * INLINE_OPERATION_COUNT + op])
                return t.unaryTest[outer * INLINE_OPERATION_COUNT + op];
            return t.operand[op];
        }
        // Here the operand is the right-hand one; the left value is already on the real stack from
        // earlier code.
        if (op >= 0 && t.withOperand[op]) {
            int outer = code.inlineOp(at + 36);
            if (outer >= 0 && t.withStoreElement[outer * INLINE_OPERATION_COUNT + op] &&
                code.is(at + 52, OpCode::StoreRealArrayElement) && code.is(at + 72, OpCode::PopReal))
                return t.withStoreElement[outer * INLINE_OPERATION_COUNT + op];
            if (code.is(at + 36, OpCode::JumpIfFalse)) return t.withJump[op];
            return op == REMAINDER && code.isWholeDivisor(at) ? t.withByWhole : t.withOperand[op];
        }
        if (code.isStorePop(at + 20)) return t.assign;
        // Layout of x op a[i], as in s += a[i]: the left operand comes first, then the array at
        // 20, its index at 40, the indexing at 60 and the operation at 76.
        if (code.is(at + 20, OpCode::LoadRealArray) && code.isOperand(at + 40) &&
            code.isIndex(at + 60, OpCode::IndexRealArray)) {
            int binary = code.inlineOp(at + 76);
            if (binary >= 0 && t.withElement[binary])
                return code.isStorePop(at + 92) ? t.withElementStore[binary] : t.withElement[binary];
        }
        if (code.is(at + 20, OpCode::ReturnReal)) return t.operandReturn;
    }
    if (code.is(at, OpCode::LoadRealArray) && code.isOperand(at + 20) && code.isIndex(at + 40, OpCode::IndexRealArray)) {
        int then = code.inlineOp(at + 56);
        if (then >= 0 && t.elementThen[then])
            return code.isStorePop(at + 72) ? t.elementThenStore[then] : t.elementThen[then];
        return t.element;
    }
    // The test above took the case where the index is popped, so the flag is clear here and the
    // index stays on the real stack for a later element store, as a[i] += v needs.
    if (code.is(at, OpCode::LoadRealArray) && code.isOperand(at + 20) && code.is(at + 40, OpCode::IndexRealArray))
        return t.elementKeep;
    if (code.is(at, OpCode::StoreRealArrayElement) && code.is(at + 20, OpCode::PopReal)) return t.storeElementPop;
    if (code.is(at, OpCode::LoadRealArray2D) && code.isOperand(at + 20) &&
        code.isIndex(at + 40, OpCode::IndexRealArray2D) && code.isOperand(at + 56) &&
        code.isIndex(at + 76, OpCode::IndexRealArray))
        return t.element2D;
    if (code.is(at, OpCode::PushString) && code.isConcatenation(at + 16)) return t.appendConstant;
    if (code.is(at, OpCode::LoadString) && code.isConcatenation(at + 20)) return t.appendVariable;
    if (code.isConcatenation(at)) return t.concatenate;
    if (code.is(at, OpCode::StoreString) && code.is(at + 20, OpCode::PopString)) return t.storeStringPop;
    // From here the operands are already on the stack and the run starts at the call itself; what
    // follows its 16 bytes decides between store, element store, jump and the bare operation.
    int op = code.inlineOp(at);
    if (op >= 0) {
        if (t.store[op] && code.isStorePop(at + 16)) return t.store[op];
        if (t.storeElement[op] && code.is(at + 16, OpCode::StoreRealArrayElement) && code.is(at + 36, OpCode::PopReal))
            return t.storeElement[op];
        if (t.jump[op] && code.is(at + 16, OpCode::JumpIfFalse)) return t.jump[op];
        return t.inlineOps[op];
    }
    // Relies on the native call opcodes being numbered consecutively. Inline operations and
    // concatenations have already returned, so they do not reach this general target.
    if (code.op(at) >= opIndex(OpCode::CallNativeVoid) && code.op(at) <= opIndex(OpCode::CallNativeStringArray2D))
        return t.nativeCall;
    return t.opcodes[code.op(at)];
}

}  // namespace

std::vector<int> inlineOperations(const std::vector<NativeHandler>& natives) {
    // Natives without an inline operation keep -1, which the layout tests read as no match.
    std::vector<int> result(natives.size(), -1);
    for (size_t k = 0; k < natives.size(); ++k)
        for (size_t i = 0; i < std::size(INLINE_HANDLERS); ++i)
            if (natives[k].function == INLINE_HANDLERS[i]) result[k] = static_cast<int>(i);
    return result;
}

std::vector<const void*> instructionTargets(const std::vector<uint8_t>& code,
                                            const std::vector<NativeHandler>& natives,
                                            const LoopTargets& targets) {
    std::vector<int> inlineOps = inlineOperations(natives);
    CodeReader reader(code, natives, inlineOps);
    // Indexed by offset / 4, so an instruction at 20 uses entry 5. Entries inside an instruction
    // stay null, as does the extra last one for the end of the code. Instruction sizes must be
    // multiples of 4.
    std::vector<const void*> result(code.size() / 4 + 1, nullptr);
    // Steps by one instruction even after a fused run, so the instructions inside a run get
    // targets too and a jump into its middle finds one.
    for (size_t at = 0; at + INSTRUCTION_HEADER_SIZE <= code.size(); at += sizeOf(static_cast<OpCode>(reader.op(at))))
        result[at / 4] = targetAt(reader, at, targets);
    return result;
}

}  // namespace Norv
