#pragma once

#include "engine/vm/OpCodes.h"
#include "engine/vm/InlineOperations.h"

#include <array>
#include <cstdint>

// Superinstructions: short runs of instructions that the lowering replaces by one record. Each
// is one row of the table below plus one handler in the interpreter; the matcher, the length,
// the offsets of the steps and the stack effect all derive from the row.
namespace Norv {

// What a step of a pattern demands beyond its opcode.
enum class StepCondition : uint8_t {
    None,
    LocalVariable,  // a real variable of the function the code belongs to
    OuterVariable,  // a real variable of another function (an enclosing one, or the globals)
    SameOuter,      // a real variable of the other function the pattern's first step names
    SameVariable,   // the real variable of the pattern's first step
    HoldsBase,      // a variable whose base the record keeps, by its slot alone
    SameBase,       // a variable of the function and type of the row's HoldsBase step, by its slot
    Operation,      // an inline real operation of the row's family
    UnaryOperation, // an inline one-operand real operation of the row's family
    Remainder,      // the inline remainder operation, whatever the row's family
    Multiplication, // the inline multiplication, whatever the row's family
    Square,         // the inline square (sqr), whatever the row's family
    Concatenation,  // the native call of string concatenation
    PartCut,        // the native call of the three-argument string_part
    FindFrom,       // the native call of the three-argument string_find
    OneByte,        // a string constant of one byte (one character)
    One,            // the constant 1
    WholeDivisor,   // a constant that is a whole number in [1, 2^31), a remainder's fast divisor
    PopsIndex,      // an Index instruction that removes its index
    KeepsIndex,     // an Index instruction that leaves its index for an element store
    ForwardJump,    // a jump that does not go back (backward jumps check the clock)
    BackwardJump,   // a jump back: the clock's check
    OntoTestUnderLocal,    // a jump back onto the record of `v < n` (TestLocalLocal), v the first step's
    OntoTestUnderConstant, // a jump back onto the record of `v < c` (TestLocalConstant), v the first step's
    OntoSquareTest,        // a jump back onto the record of `sqr(v) <= n` (TestSquareLocal), v the first step's
    FromLight,      // a return from a light function (FunctionFacts)
    CallsLight,     // a call of a light function
};

struct PatternStep {
    OpCode op;
    StepCondition condition = StepCondition::None;
};

// Rows: name and the family of inline operations it is instantiated for (one handler per
// member); rows without an operation are instantiated once, under identity.
#define NORV_SUPERINSTRUCTIONS(X)                              \
    X(StepAndLoopUnderLocal, NORV_STEP_OPERATIONS)             \
    X(StepAndLoopUnderConstant, NORV_STEP_OPERATIONS)          \
    X(StepAndLoopWhileSquareFits, NORV_STEP_OPERATIONS)        \
    X(StepAndLoop, NORV_STEP_OPERATIONS)                       \
    X(StepByLocalAndLoop, NORV_STEP_OPERATIONS)                \
    X(AccumulateRemainder, NORV_ACCUMULATING_OPERATIONS)       \
    X(StepLocal, NORV_STEP_OPERATIONS)                         \
    X(UpdateElementByProduct, NORV_STEP_OPERATIONS)            \
    X(UpdateElementByScaledElement, NORV_STEP_OPERATIONS)      \
    X(UpdateElementByScaledElementWhole, NORV_STEP_OPERATIONS) \
    X(UpdateElementByElementProduct, NORV_STEP_OPERATIONS)     \
    X(AccumulateMatrixProduct, NORV_STEP_OPERATIONS)           \
    X(TestLocalConstant, NORV_COMPARISON_OPERATIONS)           \
    X(TestLocalLocal, NORV_COMPARISON_OPERATIONS)              \
    X(TestSquareLocal, NORV_COMPARISON_OPERATIONS)             \
    X(CallWithArgument, NORV_ARITHMETIC_OPERATIONS)            \
    X(CallWithLocal, NORV_WITHOUT_OPERATION)                   \
    X(AccumulateRemainderOuter, NORV_ACCUMULATING_OPERATIONS)  \
    X(StepOuter, NORV_ARITHMETIC_OPERATIONS)                   \
    X(UpdateOuterWithOuter, NORV_ARITHMETIC_OPERATIONS)        \
    X(TestOuterOuter, NORV_COMPARISON_OPERATIONS)              \
    X(ReturnOperation, NORV_ARITHMETIC_OPERATIONS)             \
    X(RemainderByWhole, NORV_WITHOUT_OPERATION)                \
    X(RemainderOfTopByWhole, NORV_WITHOUT_OPERATION)           \
    X(TestRemainderLocalLocal, NORV_COMPARISON_OPERATIONS)     \
    X(UnaryLocal, NORV_UNARY_OPERATIONS)                       \
    X(AddLocalProductStore, NORV_STEP_OPERATIONS)              \
    X(AddLocalProduct, NORV_STEP_OPERATIONS)                   \
    X(LocalConstantOperation, NORV_FUSED_BINARY_OPERATIONS)    \
    X(LocalLocalOperation, NORV_FUSED_BINARY_OPERATIONS)       \
    X(OperationStore, NORV_FUSED_BINARY_OPERATIONS)            \
    X(OperationStoreOuter, NORV_ARITHMETIC_OPERATIONS)         \
    X(CompareJump, NORV_COMPARISON_OPERATIONS)                 \
    X(TestConstant, NORV_COMPARISON_OPERATIONS)                \
    X(TestWithLocal, NORV_COMPARISON_OPERATIONS)               \
    X(OperationWithLocal, NORV_FUSED_BINARY_OPERATIONS)        \
    X(OperationWithConstant, NORV_FUSED_BINARY_OPERATIONS)     \
    X(OperationStoreElement, NORV_ARITHMETIC_OPERATIONS)       \
    X(ElementsOperationStore, NORV_ARITHMETIC_OPERATIONS)      \
    X(ElementsOperation, NORV_ARITHMETIC_OPERATIONS)           \
    X(LocalOperationElement, NORV_ARITHMETIC_OPERATIONS)       \
    X(OperationWithElement, NORV_ARITHMETIC_OPERATIONS)        \
    X(ElementOfMatrix, NORV_WITHOUT_OPERATION)                 \
    X(ElementOfArray, NORV_WITHOUT_OPERATION)                  \
    X(ElementKeepingIndex, NORV_WITHOUT_OPERATION)             \
    X(StorePop, NORV_WITHOUT_OPERATION)                        \
    X(StoreElementConstant, NORV_WITHOUT_OPERATION)            \
    X(StoreElementPop, NORV_WITHOUT_OPERATION)                 \
    X(LoadAppendByte, NORV_WITHOUT_OPERATION)                  \
    X(LoadAppendConstant, NORV_WITHOUT_OPERATION)              \
    X(FindConstantFrom, NORV_WITHOUT_OPERATION)                \
    X(AppendCharacterAt, NORV_WITHOUT_OPERATION)               \
    X(AppendByteStore, NORV_WITHOUT_OPERATION)                 \
    X(AppendConstantStore, NORV_WITHOUT_OPERATION)             \
    X(AppendConstant, NORV_WITHOUT_OPERATION)                  \
    X(AppendVariable, NORV_WITHOUT_OPERATION)                  \
    X(Concatenate, NORV_WITHOUT_OPERATION)                     \
    X(StorePopString, NORV_WITHOUT_OPERATION)                  \
    X(ReturnLocal, NORV_WITHOUT_OPERATION)                     \
    X(ReturnConstant, NORV_WITHOUT_OPERATION)

#define NORV_FUSED_BINARY_OPERATIONS(X, extra) NORV_ARITHMETIC_OPERATIONS(X, extra) NORV_COMPARISON_OPERATIONS(X, extra)
#define NORV_WITHOUT_OPERATION(X, extra) X(identity, extra)
#define NORV_ACCUMULATING_OPERATIONS(X, extra) X(add, extra) X(subtract, extra) X(multiply, extra)

enum class Superinstruction : uint8_t {
#define NORV_ROW_NAME(name, family) name,
    NORV_SUPERINSTRUCTIONS(NORV_ROW_NAME)
#undef NORV_ROW_NAME
};

inline constexpr int SUPERINSTRUCTION_COUNT = 0
#define NORV_ROW_COUNT(name, family) +1
    NORV_SUPERINSTRUCTIONS(NORV_ROW_COUNT)
#undef NORV_ROW_COUNT
    ;

inline constexpr int MAX_PATTERN_LENGTH = 15;

// A row's pattern; steps past `length` are unused.
struct Pattern {
    std::array<PatternStep, MAX_PATTERN_LENGTH> steps;
    int length;
};

namespace PatternBuilding {
constexpr Pattern of(std::initializer_list<PatternStep> steps) {
    Pattern p{};
    p.length = 0;
    for (PatternStep s : steps) p.steps[static_cast<size_t>(p.length++)] = s;
    return p;
}
using enum OpCode;
using enum StepCondition;
}  // namespace PatternBuilding

// In Superinstruction order. The matcher tries them in this order, so a longer run comes before
// one that starts like it.
inline constexpr std::array<Pattern, SUPERINSTRUCTION_COUNT> PATTERNS = [] {
    using namespace PatternBuilding;
    return std::array<Pattern, SUPERINSTRUCTION_COUNT>{
        // a for loop's step and its jump back onto its test i < n, which it runs itself
        of({{LoadReal, LocalVariable}, {PushReal}, {CallNativeReal, Operation}, {StoreReal, SameVariable},
            {PopReal}, {Jump, OntoTestUnderLocal}}),
        // a for loop's step and its jump back onto its test i < c, which it runs itself
        of({{LoadReal, LocalVariable}, {PushReal}, {CallNativeReal, Operation}, {StoreReal, SameVariable},
            {PopReal}, {Jump, OntoTestUnderConstant}}),
        // a for loop's step and its jump back onto its test sqr(i) <= n, which it runs itself
        of({{LoadReal, LocalVariable}, {PushReal}, {CallNativeReal, Operation}, {StoreReal, SameVariable},
            {PopReal}, {Jump, OntoSquareTest}}),
        // a for loop's step and its jump back
        of({{LoadReal, LocalVariable}, {PushReal}, {CallNativeReal, Operation}, {StoreReal, SameVariable},
            {PopReal}, {Jump, BackwardJump}}),
        // a for loop stepping by a variable, and its jump back
        of({{LoadReal, LocalVariable}, {LoadReal, LocalVariable}, {CallNativeReal, Operation}, {StoreReal, SameVariable},
            {PopReal}, {Jump, BackwardJump}}),
        // s += i % 7 as a statement
        of({{LoadReal, LocalVariable}, {LoadReal, LocalVariable}, {PushReal, WholeDivisor}, {CallNativeReal, Remainder},
            {CallNativeReal, Operation}, {StoreReal, SameVariable}, {PopReal}}),
        // i += c as a statement
        of({{LoadReal, LocalVariable}, {PushReal}, {CallNativeReal, Operation}, {StoreReal, SameVariable},
            {PopReal}}),
        // a[i] -= ... * x; completed
        of({{LoadReal, LocalVariable}, {CallNativeReal, Multiplication}, {CallNativeReal, Operation},
            {StoreRealArrayElement}, {PopReal}}),
        // a[i] -= x * b[j] * y; completed, a and b both globals (or both of one function)
        of({{LoadReal, LocalVariable}, {LoadRealArray, HoldsBase}, {LoadReal, LocalVariable}, {IndexRealArray, PopsIndex},
            {CallNativeReal, Multiplication}, {LoadReal, LocalVariable}, {CallNativeReal, Multiplication},
            {CallNativeReal, Operation}, {StoreRealArrayElement, SameBase}, {PopReal}}),
        // a[i] -= x * b[j] * y; as a whole, a and b both globals (or both of one function)
        of({{LoadRealArray, HoldsBase}, {LoadReal, LocalVariable}, {IndexRealArray, KeepsIndex}, {LoadReal, LocalVariable},
            {LoadRealArray, SameBase}, {LoadReal, LocalVariable}, {IndexRealArray, PopsIndex},
            {CallNativeReal, Multiplication}, {LoadReal, LocalVariable}, {CallNativeReal, Multiplication},
            {CallNativeReal, Operation}, {StoreRealArrayElement, SameVariable}, {PopReal}}),
        // a[i] += x * b[k]; as a whole, a and b both globals (or both of one function)
        of({{LoadRealArray, HoldsBase}, {LoadReal, LocalVariable}, {IndexRealArray, KeepsIndex}, {LoadReal, LocalVariable},
            {LoadRealArray, SameBase}, {LoadReal, LocalVariable}, {IndexRealArray, PopsIndex},
            {CallNativeReal, Multiplication}, {CallNativeReal, Operation}, {StoreRealArrayElement, SameVariable},
            {PopReal}}),
        // s += a[i][k] * b[k][j]; as a whole, a and b both globals (or both of one function)
        of({{LoadReal, LocalVariable}, {LoadRealArray2D, HoldsBase}, {LoadReal, LocalVariable},
            {IndexRealArray2D, PopsIndex}, {LoadReal, LocalVariable}, {IndexRealArray, PopsIndex},
            {LoadRealArray2D, SameBase}, {LoadReal, LocalVariable}, {IndexRealArray2D, PopsIndex},
            {LoadReal, LocalVariable}, {IndexRealArray, PopsIndex}, {CallNativeReal, Multiplication},
            {CallNativeReal, Operation}, {StoreReal, SameVariable}, {PopReal}}),
        // while (i < c)
        of({{LoadReal, LocalVariable}, {PushReal}, {CallNativeReal, Operation}, {JumpIfFalse, ForwardJump}}),
        // while (i < n)
        of({{LoadReal, LocalVariable}, {LoadReal, LocalVariable}, {CallNativeReal, Operation},
            {JumpIfFalse, ForwardJump}}),
        // while (sqr(i) <= n)
        of({{LoadReal, LocalVariable}, {CallNativeReal, Square}, {LoadReal, LocalVariable},
            {CallNativeReal, Operation}, {JumpIfFalse, ForwardJump}}),
        // f(n - 1)
        of({{LoadReal, LocalVariable}, {PushReal}, {CallNativeReal, Operation}, {CallFunction, CallsLight}}),
        // f(n)
        of({{LoadReal, LocalVariable}, {CallFunction, CallsLight}}),
        // s += v % 3 as a statement, s a variable of an enclosing function or a global
        of({{LoadReal, OuterVariable}, {LoadReal, LocalVariable}, {PushReal, WholeDivisor}, {CallNativeReal, Remainder},
            {CallNativeReal, Operation}, {StoreReal, SameVariable}, {PopReal}}),
        // count += 1 as a statement, count an enclosing function's or a global
        of({{LoadReal, OuterVariable}, {PushReal}, {CallNativeReal, Operation}, {StoreReal, SameVariable}, {PopReal}}),
        // s -= t as a statement, both of the same enclosing function or both globals
        of({{LoadReal, OuterVariable}, {LoadReal, SameOuter}, {CallNativeReal, Operation}, {StoreReal, SameVariable},
            {PopReal}}),
        // if (s > t), both of the same enclosing function or both globals
        of({{LoadReal, OuterVariable}, {LoadReal, SameOuter}, {CallNativeReal, Operation}, {JumpIfFalse, ForwardJump}}),
        // return ... + ...;
        of({{CallNativeReal, Operation}, {ReturnReal, FromLight}}),
        // i % 7
        of({{LoadReal, LocalVariable}, {PushReal, WholeDivisor}, {CallNativeReal, Remainder}}),
        // ... % 7
        of({{PushReal, WholeDivisor}, {CallNativeReal, Remainder}}),
        // if (x % i == 0)
        of({{LoadReal, LocalVariable}, {LoadReal, LocalVariable}, {CallNativeReal, Remainder}, {PushReal},
            {CallNativeReal, Operation}, {JumpIfFalse, ForwardJump}}),
        // sqrt(d)
        of({{LoadReal, LocalVariable}, {CallNativeReal, UnaryOperation}}),
        // s = ... + a * b; as a statement
        of({{LoadReal, LocalVariable}, {LoadReal, LocalVariable}, {CallNativeReal, Multiplication},
            {CallNativeReal, Operation}, {StoreReal, LocalVariable}, {PopReal}}),
        // ... + a * b
        of({{LoadReal, LocalVariable}, {LoadReal, LocalVariable}, {CallNativeReal, Multiplication},
            {CallNativeReal, Operation}}),
        // i - 1
        of({{LoadReal, LocalVariable}, {PushReal}, {CallNativeReal, Operation}}),
        // a * b
        of({{LoadReal, LocalVariable}, {LoadReal, LocalVariable}, {CallNativeReal, Operation}}),
        // ... + ...; stored as a statement
        of({{CallNativeReal, Operation}, {StoreReal, LocalVariable}, {PopReal}}),
        // ... + ...; stored in an enclosing function's variable
        of({{CallNativeReal, Operation}, {StoreReal, OuterVariable}, {PopReal}}),
        // if (... < ...)
        of({{CallNativeReal, Operation}, {JumpIfFalse, ForwardJump}}),
        // if (... == 0)
        of({{PushReal}, {CallNativeReal, Operation}, {JumpIfFalse, ForwardJump}}),
        // if (... <= x)
        of({{LoadReal, LocalVariable}, {CallNativeReal, Operation}, {JumpIfFalse, ForwardJump}}),
        // ... * mag
        of({{LoadReal, LocalVariable}, {CallNativeReal, Operation}}),
        // ... * 2
        of({{PushReal}, {CallNativeReal, Operation}}),
        // a[i] -= ...; completed
        of({{CallNativeReal, Operation}, {StoreRealArrayElement}, {PopReal}}),
        // d = a[i] - a[j]; as a statement
        of({{LoadRealArray, HoldsBase}, {LoadReal, LocalVariable}, {IndexRealArray, PopsIndex},
            {LoadRealArray, SameVariable}, {LoadReal, LocalVariable}, {IndexRealArray, PopsIndex},
            {CallNativeReal, Operation}, {StoreReal, LocalVariable}, {PopReal}}),
        // a[i] - a[j]
        of({{LoadRealArray}, {LoadReal, LocalVariable}, {IndexRealArray, PopsIndex}, {LoadRealArray, SameVariable},
            {LoadReal, LocalVariable}, {IndexRealArray, PopsIndex}, {CallNativeReal, Operation}}),
        // x * a[i]
        of({{LoadReal, LocalVariable}, {LoadRealArray}, {LoadReal, LocalVariable}, {IndexRealArray, PopsIndex},
            {CallNativeReal, Operation}}),
        // ... * a[i]
        of({{LoadRealArray}, {LoadReal, LocalVariable}, {IndexRealArray, PopsIndex}, {CallNativeReal, Operation}}),
        // m[i][j]
        of({{LoadRealArray2D}, {LoadReal, LocalVariable}, {IndexRealArray2D, PopsIndex}, {LoadReal, LocalVariable},
            {IndexRealArray, PopsIndex}}),
        // a[i]
        of({{LoadRealArray}, {LoadReal, LocalVariable}, {IndexRealArray, PopsIndex}}),
        // a[i] as the start of a[i] -= ...
        of({{LoadRealArray}, {LoadReal, LocalVariable}, {IndexRealArray, KeepsIndex}}),
        // x = ...; as a statement
        of({{StoreReal, LocalVariable}, {PopReal}}),
        // a[i] = 0; as a statement
        of({{LoadReal, LocalVariable}, {PushReal}, {StoreRealArrayElement}, {PopReal}}),
        // a[i] = ...; as a statement
        of({{StoreRealArrayElement}, {PopReal}}),
        // s + " "
        of({{LoadString}, {PushString, OneByte}, {CallNativeString, Concatenation}}),
        // s + "ab"
        of({{LoadString}, {PushString}, {CallNativeString, Concatenation}}),
        // string_find(s, "seven", pos)
        of({{LoadString}, {PushString}, {LoadReal, LocalVariable}, {CallNativeReal, FindFrom}}),
        // ... + string_part(s, i, 1)
        of({{PushReal, One}, {CallNativeString, PartCut}, {CallNativeString, Concatenation}}),
        // s = ... + " "; as a statement
        of({{PushString, OneByte}, {CallNativeString, Concatenation}, {StoreString}, {PopString}}),
        // s = ... + "ab"; as a statement
        of({{PushString}, {CallNativeString, Concatenation}, {StoreString}, {PopString}}),
        // ... + " "
        of({{PushString}, {CallNativeString, Concatenation}}),
        // ... + s
        of({{LoadString}, {CallNativeString, Concatenation}}),
        // ... + ...
        of({{CallNativeString, Concatenation}}),
        // s = ...; as a statement
        of({{StoreString}, {PopString}}),
        // return n
        of({{LoadReal, LocalVariable}, {ReturnReal, FromLight}}),
        // return 0
        of({{PushReal}, {ReturnReal, FromLight}}),
    };
}();

constexpr const Pattern& patternOf(Superinstruction s) { return PATTERNS[static_cast<size_t>(s)]; }

// Byte offset of step `k` from the start of the run, for reporting errors at the step that
// raised them.
constexpr uint32_t stepOffset(Superinstruction s, int k) {
    uint32_t offset = 0;
    for (int i = 0; i < k; ++i) offset += sizeOf(patternOf(s).steps[static_cast<size_t>(i)].op);
    return offset;
}

constexpr uint32_t byteLength(Superinstruction s) { return stepOffset(s, patternOf(s).length); }

// What a step does to the height of the real stack, for the instructions patterns use.
constexpr int realStackEffect(PatternStep step) {
    switch (step.op) {
        case OpCode::LoadReal:
        case OpCode::PushReal: return 1;
        case OpCode::IndexRealArray: return step.condition == StepCondition::KeepsIndex ? 1 : 0;
        case OpCode::CallNativeReal:
            return step.condition == StepCondition::UnaryOperation || step.condition == StepCondition::Square ||
                           step.condition == StepCondition::FindFrom
                       ? 0
                       : -1;
        case OpCode::CallNativeString: return step.condition == StepCondition::PartCut ? -2 : 0;
        case OpCode::PopReal:
        case OpCode::JumpIfFalse:
        case OpCode::StoreRealArrayElement:
        case OpCode::IndexRealArray2D: return -1;
        case OpCode::ReturnReal: return -1;
        default: return 0;
    }
}

// The net change of the real stack over a whole run, which its handler must reproduce.
constexpr int realStackEffect(Superinstruction s) {
    int effect = 0;
    for (int i = 0; i < patternOf(s).length; ++i) effect += realStackEffect(patternOf(s).steps[static_cast<size_t>(i)]);
    return effect;
}

static_assert(byteLength(Superinstruction::StepLocal) == 88);
static_assert(byteLength(Superinstruction::AccumulateRemainder) == 124);
static_assert(realStackEffect(Superinstruction::AccumulateRemainder) == 0);
static_assert(realStackEffect(Superinstruction::RemainderByWhole) == 1);
static_assert(realStackEffect(Superinstruction::RemainderOfTopByWhole) == 0);
static_assert(byteLength(Superinstruction::ElementOfMatrix) == 92);
static_assert(realStackEffect(Superinstruction::StepLocal) == 0);
static_assert(realStackEffect(Superinstruction::TestLocalConstant) == 0);
static_assert(realStackEffect(Superinstruction::LocalConstantOperation) == 1);
static_assert(realStackEffect(Superinstruction::OperationStore) == -2);
static_assert(realStackEffect(Superinstruction::CompareJump) == -2);
static_assert(realStackEffect(Superinstruction::ElementOfMatrix) == 1);
static_assert(realStackEffect(Superinstruction::ElementOfArray) == 1);
static_assert(realStackEffect(Superinstruction::StorePop) == -1);
static_assert(realStackEffect(Superinstruction::TestConstant) == -1);
static_assert(realStackEffect(Superinstruction::OperationWithLocal) == 0);
static_assert(realStackEffect(Superinstruction::OperationStoreElement) == -3);
static_assert(realStackEffect(Superinstruction::ElementKeepingIndex) == 2);
static_assert(realStackEffect(Superinstruction::OperationWithElement) == 0);
static_assert(realStackEffect(Superinstruction::ElementsOperation) == 1);
static_assert(realStackEffect(Superinstruction::ElementsOperationStore) == 0);
static_assert(realStackEffect(Superinstruction::StoreElementConstant) == 0);
static_assert(realStackEffect(Superinstruction::StoreElementPop) == -2);
static_assert(realStackEffect(Superinstruction::UpdateElementByProduct) == -3);
static_assert(realStackEffect(Superinstruction::AddLocalProduct) == 0);
static_assert(realStackEffect(Superinstruction::UpdateElementByScaledElement) == -2);
static_assert(realStackEffect(Superinstruction::UpdateElementByScaledElementWhole) == 0);
static_assert(realStackEffect(Superinstruction::UpdateElementByElementProduct) == 0);
static_assert(realStackEffect(Superinstruction::AddLocalProductStore) == -1);
static_assert(realStackEffect(Superinstruction::LocalOperationElement) == 1);
static_assert(byteLength(Superinstruction::CallWithArgument) == 72);
static_assert(realStackEffect(Superinstruction::UnaryLocal) == 1);
static_assert(realStackEffect(Superinstruction::TestRemainderLocalLocal) == 0);
static_assert(realStackEffect(Superinstruction::ReturnConstant) == 0);
static_assert(realStackEffect(Superinstruction::TestSquareLocal) == 0);
static_assert(realStackEffect(Superinstruction::AccumulateMatrixProduct) == 0);
static_assert(realStackEffect(Superinstruction::AppendCharacterAt) == -1);
static_assert(realStackEffect(Superinstruction::FindConstantFrom) == 1);

// A record keeps one variable base (Record::variableBase): a row may name at most one variable
// that is not a real of the running function, besides the same one again or another of the
// same function and type.
constexpr bool needsOneBaseAtMost(Superinstruction s) {
    int bases = 0;
    for (int k = 0; k < patternOf(s).length; ++k) {
        const PatternStep& step = patternOf(s).steps[static_cast<size_t>(k)];
        bool sameBase = step.condition == StepCondition::LocalVariable || step.condition == StepCondition::SameVariable ||
                        step.condition == StepCondition::SameOuter || step.condition == StepCondition::SameBase;
        if (shapeOf(step.op) == OperandShape::Variable && !sameBase) ++bases;
    }
    return bases <= 1;
}
static_assert([] {
    for (int row = 0; row < SUPERINSTRUCTION_COUNT; ++row)
        if (!needsOneBaseAtMost(static_cast<Superinstruction>(row))) return false;
    return true;
}());

// The step of row `s` that a SameBase step refers to (the length when there is none).
constexpr int baseHoldingStep(Superinstruction s) {
    int k = 0;
    while (k < patternOf(s).length && patternOf(s).steps[static_cast<size_t>(k)].condition != StepCondition::HoldsBase) ++k;
    return k;
}

static_assert([] {
    for (int row = 0; row < SUPERINSTRUCTION_COUNT; ++row) {
        auto s = static_cast<Superinstruction>(row);
        for (int k = 0; k < patternOf(s).length; ++k)
            if (patternOf(s).steps[static_cast<size_t>(k)].condition == StepCondition::SameBase && baseHoldingStep(s) >= k)
                return false;
    }
    return true;
}());

// Whether the inline operation `op` belongs to the family row `s` is instantiated for.
constexpr bool inFamily(Superinstruction s, InlineOperation op) {
    constexpr auto table = [] {
        std::array<std::array<bool, INLINE_OPERATION_COUNT>, SUPERINSTRUCTION_COUNT> t{};
#define NORV_MEMBER(name, row) t[static_cast<size_t>(row)][static_cast<size_t>(InlineOperation::name)] = true;
#define NORV_ROW_MEMBERS(name, family) family(NORV_MEMBER, Superinstruction::name)
        NORV_SUPERINSTRUCTIONS(NORV_ROW_MEMBERS)
#undef NORV_ROW_MEMBERS
#undef NORV_MEMBER
        return t;
    }();
    return table[static_cast<size_t>(s)][static_cast<size_t>(op)];
}

}  // namespace Norv
