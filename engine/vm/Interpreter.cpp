#include "engine/vm/Activation.h"
#include "engine/vm/ElementAccess.h"
#include "engine/vm/Lowering.h"
#include "engine/vm/RealOperations.h"
#include "engine/vm/StringOperations.h"
#include "engine/vm/Superinstructions.h"
#include "engine/vm/ValueStacks.h"
#include "engine/vm/VirtualMachine.h"

#include <cassert>
#include <utility>

namespace Norv {

namespace {

// The processor clock is read once per block of this many instructions.
constexpr int32_t INSTRUCTIONS_PER_CHECK = 1000;

constexpr const char* INTERNAL_EXCEPTION = "Internal exception (";
constexpr const char* UNKNOWN_INTERNAL_EXCEPTION = "Unknown internal exception.";

template <TypeCode T>
void drop(VirtualMachine& vm) {
    stackOf<T>(vm).drop();
}

// Out of line, like the other handlers of the stacks other than reals, to keep the loop's
// registers; loading a string and storing one as a statement are the exceptions, since each is
// a copy of two words and a count, cheaper than the call.
template <TypeCode T>
[[gnu::noinline]] void clear(VirtualMachine& vm, const Record& r) {
    auto& cell = variable<T>(vm, r);
    if constexpr (T == Type::String)
        cell = String();
    else
        assign(cell, emptyArray<ArrayObject<T>>());
}

template <TypeCode T>
[[gnu::always_inline]] inline void loadInline(VirtualMachine& vm, const Record& r) {
    stackOf<T>(vm).pushCopyOf(static_cast<uint32_t>(*r.variableBase + r.operands[0]));
}

template <TypeCode T>
[[gnu::noinline]] void load(VirtualMachine& vm, const Record& r) {
    loadInline<T>(vm, r);
}

// The value stays on its stack: assignment is an expression. Storing a cell into itself is
// harmless for every type (assign checks for it, strings copy before they swap).
template <TypeCode T>
[[gnu::noinline]] void store(VirtualMachine& vm, const Record& r) {
    auto& cell = variable<T>(vm, r);
    auto& value = stackOf<T>(vm).top();
    if constexpr (isArrayType(T))
        assign(cell, value);
    else
        cell = value;
}

// x = ...; as a statement: the value moves from its stack into the variable.
template <TypeCode T>
[[gnu::always_inline]] inline void storePopped(VirtualMachine& vm, const Record& r) {
    variable<T>(vm, r) = stackOf<T>(vm).pop();
}

// Whether a real counts as false for JumpIfFalse: below 0.5; NaN is not, and does not jump.
[[gnu::always_inline]] inline bool isFalse(double x) { return x < 0.5; }

}  // namespace

// The result is held while the activation's window is popped, then pushed back: popping never
// shrinks the storage, so the push cannot fail.
template <TypeCode T>
const Record* VirtualMachine::returnWith() {
    auto& stack = stackOf<T>(*this);
    ValueOf<T> result = stack.pop();
    const Record* next = leaveFunction();
    stack.push(std::move(result));
    return next;
}

// Turns whatever ends the run early into the report. `executing` designates the instruction
// that was running (or, for a time-out, the one that would have run next).
template <class Body>
bool VirtualMachine::guarded(Body body, bool keepGlobals, ErrorReport& report) {
    try {
        body();
        return true;
    } catch (const RuntimeErrorException& error) {
        return fail(error.message, keepGlobals, report);
    } catch (const std::exception& error) {
        releaseValues(keepGlobals);  // first, so that building the message has memory to work with
        return fail(std::string(INTERNAL_EXCEPTION) + error.what() + ").", keepGlobals, report);
    } catch (...) {
        return fail(UNKNOWN_INTERNAL_EXCEPTION, keepGlobals, report);
    }
}

bool VirtualMachine::execute(int timeLimitSeconds, ErrorReport& report) {
    startTime_ = processorClock();
    limit_ = int64_t{timeLimitSeconds} * 1'000'000;
    budget_.emplace(memoryLimit, &checkTimeDuringWork, this);
    MemoryBudget::Scope scope(*budget_);
    // Lowering and setting up the globals are charged to the budget too, so a failure there
    // is reported at the first instruction.
    executing = code + functions[0].codeOffset;
    return guarded(
        [this] {
            prepare();
            enterMainFunction();
            interpret(lowered_.functions[0].entry, true);
        },
        false, report);
}

// The call's frame returns to the main function's closing ReturnVoid, which with only frame 0
// left ends the interpreter: the result stays on its stack. Reading the clock costs more than
// a short call, so a call's first check comes after its first 1000 instructions and its time
// counts from there; only a cancel is looked at before it starts.
bool VirtualMachine::call(int32_t function, int timeLimitSeconds, ErrorReport& report) {
    startTime_ = NOT_STARTED;
    limit_ = int64_t{timeLimitSeconds} * 1'000'000;
    MemoryBudget::Scope scope(*budget_);
    executing = code + functions[function].codeOffset;
    bool ok = guarded(
        [&] {
            if (cancelRequest && cancelRequest->load(std::memory_order_relaxed)) checkTime(0);
            interpret(callFunction(function, lowered_.mainEnd), false);
        },
        true, report);
    if (!ok) frames.truncate(1);
    return ok;
}

// The one long function: threaded dispatch over the lowered records, each handler jumping
// straight to the next record's. The record pointer, the real stack's top and the running
// function's real frame base live in locals; the real stack object is brought up to date
// (NORV_SAVE) before anything else can look at it and re-read (NORV_RELOAD) after anything
// that may have moved it. `executing` is set before anything that can raise, so errors are
// reported at the instruction that was running.
//
// Pushes onto the real stack do not check for room: every call makes room for all that its
// function's code can push (FunctionFacts::realRoom), checked here in builds with assertions.
//
// The clock: jumps back and calls count the instructions that can have run since the last check
// (a loop's length, a function's) and check the clock each time 1000 have been counted. The
// time-out is reported at the instruction that would have run next: a loop's first, or the call.
void VirtualMachine::interpret(const Record* start, bool checkFirst) {
    if (!handlersResolved_) {
        const void* handlers[HandlerId::COUNT] = {};
#define NORV_OPCODE_HANDLER(name, size, shape) handlers[HandlerId::of(OpCode::name)] = &&op_##name;
        NORV_OPCODES(NORV_OPCODE_HANDLER)
#undef NORV_OPCODE_HANDLER
#define NORV_EXTRA_HANDLER(name) handlers[HandlerId::of(ExtraHandler::name)] = &&extra_##name;
        NORV_EXTRA_HANDLERS(NORV_EXTRA_HANDLER)
#undef NORV_EXTRA_HANDLER
#define NORV_INLINE_HANDLER(name) handlers[HandlerId::of(InlineOperation::name)] = &&inline_##name;
        NORV_INLINE_REAL_OPERATIONS(NORV_INLINE_HANDLER, NORV_INLINE_HANDLER)
#undef NORV_INLINE_HANDLER
#define NORV_FUSED_MEMBER(op, row) handlers[HandlerId::of(Superinstruction::row, InlineOperation::op)] = &&fused_##row##_##op;
#define NORV_FUSED_ROW(row, family) family(NORV_FUSED_MEMBER, row)
        NORV_SUPERINSTRUCTIONS(NORV_FUSED_ROW)
#undef NORV_FUSED_ROW
#undef NORV_FUSED_MEMBER
        for (Record& record : lowered_.records) record.handler.address = handlers[record.handler.id];
        handlersResolved_ = true;
    }

    const Record* r = start;
    double* items = nullptr;
    double* top = nullptr;
    double* end = nullptr;
    double* base = nullptr;
    CallFrame* frame = nullptr;      // the running activation's, the top of `frames`
    CallFrame* lastFrame = nullptr;  // the last that fits in the frame stack's storage
    int32_t countdown = INSTRUCTIONS_PER_CHECK;
    uint64_t executed = 0;

#define NORV_RELOAD()                                                \
    do {                                                             \
        frame = &frames.top();                                       \
        lastFrame = frames.data() + frames.capacity() - 1;           \
        NORV_RELOAD_REALS();                                         \
    } while (0)
// After a handler that may have moved the real stack but pushed or popped no frame: every one
// but the calls and returns (a host function cannot call back into a running script).
#define NORV_RELOAD_REALS()                                          \
    do {                                                             \
        items = realStack.data();                                    \
        top = items + realStack.size();                              \
        end = items + realStack.capacity();                          \
        base = items + frame->realBase;                              \
    } while (0)
#define NORV_SAVE() realStack.setSize(static_cast<uint32_t>(top - items))
#define NORV_DISPATCH() goto* r->handler.address
#define NORV_NEXT() \
    ++r;            \
    NORV_DISPATCH()
#define NORV_PUSH(value)                                                 \
    do {                                                                 \
        assert(top < end && "the call made room for every push");        \
        *top++ = (value);                                                \
    } while (0)
// Counts `weight` instructions towards the next clock check; `next` is the bytecode instruction
// that would run next.
#define NORV_TICK(weight, next)                                  \
    if ((countdown -= (weight)) <= 0) [[unlikely]] {             \
        NORV_SAVE();                                             \
        executing = (next);                                      \
        executed += static_cast<uint64_t>(INSTRUCTIONS_PER_CHECK - countdown); \
        countdown = INSTRUCTIONS_PER_CHECK;                      \
        checkTime(executed);                                     \
    }
// Enters the light function that call record `call` names, its arguments on top of the reals:
// a frame and a window of the real stack, room for both made sure of.
#define NORV_ENTER_LIGHT(call)                               \
    ++frame;                                                 \
    frames.setSize(frames.size() + 1);                       \
    frame->function = (call)->operands[1];                   \
    frame->returnTo = (call) + 1;                            \
    base = top - (call)->callee.argCount;                    \
    frame->realBase = static_cast<int32_t>(base - items);    \
    top += (call)->callee.locals;                            \
    r = (call)->target
// The return from a light function drops its reals by moving the top down to its window; a
// real result goes where the window began, below the old top, so it needs no room.
#define NORV_LEAVE_LIGHT()             \
    top = base;                        \
    r = frame->returnTo;               \
    --frame;                           \
    frames.setSize(frames.size() - 1); \
    base = items + frame->realBase
#define NORV_RETURN_REAL_LIGHT(value) \
    {                                 \
        double result = (value);      \
        NORV_LEAVE_LIGHT();           \
        *top++ = result;              \
        NORV_DISPATCH();              \
    }
// The call of a light function by call record `r`, at bytecode instruction `at`.
#define NORV_CALL_LIGHT(at)                                              \
    NORV_TICK(r->operands[3], at);                                       \
    if (end - top < r->operands[2] || frame == lastFrame) [[unlikely]] { \
        executing = (at);                                                \
        goto call_through_stacks;                                        \
    }                                                                    \
    NORV_ENTER_LIGHT(r);                                                 \
    NORV_DISPATCH()
// A conditional jump as a branch of its own with a dispatch on each side: chosen by a
// conditional move instead, the next dispatch would wait for the whole condition.
#define NORV_BRANCH(jumps)      \
    if (jumps) {                \
        r = r->target;          \
        NORV_DISPATCH();        \
    }                           \
    NORV_NEXT()
// Runs a handler that works through the stack objects.
#define NORV_THROUGH_STACKS(...)          \
    NORV_SAVE();                          \
    executing = code + r->offset;         \
    __VA_ARGS__;                          \
    NORV_RELOAD_REALS();                  \
    NORV_NEXT()
// Runs a handler that touches neither the real stack nor anything that could move it.
#define NORV_OFF_REALS(...)       \
    executing = code + r->offset; \
    __VA_ARGS__;                  \
    NORV_NEXT()
#define NORV_LOCAL(k) base[r->operands[k]]
// The index `x` into `count` elements; the error of any other is reported at the step of the
// record at byte `step`.
#define NORV_INDEX(index, x, count, step, CHECKED)                 \
    if (!isIndexBelow((x), (count), index)) [[unlikely]] {         \
        executing = code + r->offset + (step);                     \
        index = CHECKED((x), (count));                             \
    }
// a[x] = value for the real array variable `array`; the error of a bad index is reported at the
// step of the record at byte `step`.
#define NORV_STORE_ELEMENT(array, x, value, step)             \
    if (!storedInPlace((array), (x), (value))) [[unlikely]] { \
        executing = code + r->offset + (step);                \
        uniqueElementAt((array), (x)) = (value);              \
    }
// Appends `tail` onto the string on top, the concatenation at step `k` of row `row`: only an
// append that allocates can fail, so only that one sets `executing`.
#define NORV_APPEND(tail, row, k)                                  \
    if (!stringStack.top().appendsInPlace(tail)) [[unlikely]] {    \
        executing = code + r->offset + stepOffset((row), (k));     \
        stringStack.top().append(tail);                            \
    }
// NORV_APPEND for `tail`, a string of the one one-byte character `byte`.
#define NORV_APPEND_BYTE(byte, tail, row, k)                       \
    if (!stringStack.top().appendsByteInPlace(byte)) [[unlikely]] { \
        executing = code + r->offset + stepOffset((row), (k));     \
        stringStack.top().append(tail);                            \
    }
// Pushes a copy of the string variable that the record names first: only a push that must
// grow the stack can fail, so only that one sets `executing`.
#define NORV_LOAD_STRING()                                                   \
    if (stringStack.size() == stringStack.capacity()) [[unlikely]]          \
        executing = code + r->offset;                                        \
    loadInline<Type::String>(*this, *r)
// The real variable of another function whose slot is operand `k`.
#define NORV_OUTER(k) items[*r->variableBase + r->operands[k]]

    NORV_RELOAD();
    if (checkFirst) {
        executing = code + r->offset;
        checkTime(0);
    }
    NORV_DISPATCH();

op_PushReal:
    NORV_PUSH(r->constant);
    NORV_NEXT();
op_MakeRealArray:
    NORV_THROUGH_STACKS(makeArray<Type::RealArray>(*this, *r));
op_MakeRealArray2D:
    NORV_THROUGH_STACKS(makeArray<Type::RealArray2D>(*this, *r));
op_PushString:
    NORV_OFF_REALS(stringStack.push(stringConstants[r->operands[0]]));
op_MakeStringArray:
    NORV_THROUGH_STACKS(makeArray<Type::StringArray>(*this, *r));
op_MakeStringArray2D:
    NORV_THROUGH_STACKS(makeArray<Type::StringArray2D>(*this, *r));
op_IndexRealArray: {
    RealArray* array = realArrayStack.top();
    size_t index;
    NORV_INDEX(index, top[-1], array->items.size(), 0, checkedIndex);
    if (r->operands[0] != 0) --top;
    NORV_PUSH(array->items[index]);
    release(realArrayStack.pop());
    NORV_NEXT();
}
op_IndexRealArray2D: {
    RealArray2D* matrix = realArray2DStack.top();
    size_t index;
    NORV_INDEX(index, top[-1], matrix->items.size(), 0, checkedStrictIndex);
    if (r->operands[0] != 0) --top;
    executing = code + r->offset;
    realArrayStack.pushShared(matrix->items[index]);
    release(realArray2DStack.pop());
    NORV_NEXT();
}
op_IndexStringArray:
    NORV_THROUGH_STACKS((indexElement<Type::StringArray, false>(*this, *r)));
op_IndexStringArray2D:
    NORV_THROUGH_STACKS((indexElement<Type::StringArray2D, false>(*this, *r)));
op_PopReal:
    --top;
    NORV_NEXT();
op_PopRealArray:
    NORV_OFF_REALS(drop<Type::RealArray>(*this));
op_PopRealArray2D:
    NORV_OFF_REALS(drop<Type::RealArray2D>(*this));
op_PopString:
    NORV_OFF_REALS(drop<Type::String>(*this));
op_PopStringArray:
    NORV_OFF_REALS(drop<Type::StringArray>(*this));
op_PopStringArray2D:
    NORV_OFF_REALS(drop<Type::StringArray2D>(*this));
op_ClearReal:
    NORV_LOCAL(0) = 0.0;
    NORV_NEXT();
op_ClearRealArray:
    NORV_OFF_REALS(clear<Type::RealArray>(*this, *r));
op_ClearRealArray2D:
    NORV_OFF_REALS(clear<Type::RealArray2D>(*this, *r));
op_ClearString:
    NORV_OFF_REALS(clear<Type::String>(*this, *r));
op_ClearStringArray:
    NORV_OFF_REALS(clear<Type::StringArray>(*this, *r));
op_ClearStringArray2D:
    NORV_OFF_REALS(clear<Type::StringArray2D>(*this, *r));
op_LoadReal:
    NORV_PUSH(NORV_LOCAL(0));
    NORV_NEXT();
op_LoadRealArray:
    NORV_OFF_REALS(load<Type::RealArray>(*this, *r));
op_LoadRealArray2D:
    NORV_OFF_REALS(load<Type::RealArray2D>(*this, *r));
op_LoadString:
    NORV_LOAD_STRING();
    NORV_NEXT();
op_LoadStringArray:
    NORV_OFF_REALS(load<Type::StringArray>(*this, *r));
op_LoadStringArray2D:
    NORV_OFF_REALS(load<Type::StringArray2D>(*this, *r));
op_StoreReal:
    NORV_LOCAL(0) = top[-1];
    NORV_NEXT();
op_StoreRealArray:
    NORV_OFF_REALS(store<Type::RealArray>(*this, *r));
// The value is popped and pushed back, so the push needs no room.
op_StoreRealArrayElement: {
    double value = top[-1];
    RealArray*& array = variable<Type::RealArray>(*this, *r);
    NORV_STORE_ELEMENT(array, top[-2], value, 0);
    top[-2] = value;
    --top;
    NORV_NEXT();
}
op_StoreRealArray2D:
    NORV_OFF_REALS(store<Type::RealArray2D>(*this, *r));
op_StoreRealArray2DRow:
    NORV_THROUGH_STACKS(storeElement<Type::RealArray2D>(*this, *r));
op_StoreRealArray2DElement: {
    executing = code + r->offset;
    double value = top[-1];
    uint32_t j = plainIndex(top[-2]);
    uint32_t i = plainIndex(top[-3]);
    uniqueElement(uniqueElement(variable<Type::RealArray2D>(*this, *r), i), j) = value;
    top[-3] = value;
    top -= 2;
    NORV_NEXT();
}
op_StoreString:
    NORV_OFF_REALS(store<Type::String>(*this, *r));
op_StoreStringArray:
    NORV_OFF_REALS(store<Type::StringArray>(*this, *r));
op_StoreStringArrayElement:
    NORV_THROUGH_STACKS(storeElement<Type::StringArray>(*this, *r));
op_StoreStringArray2D:
    NORV_OFF_REALS(store<Type::StringArray2D>(*this, *r));
op_StoreStringArray2DRow:
    NORV_THROUGH_STACKS(storeElement<Type::StringArray2D>(*this, *r));
op_StoreStringArray2DElement:
    NORV_THROUGH_STACKS(storeElement2D<Type::StringArray2D>(*this, *r));
// Lowering turns every native call into an inline operation or extra_CallNative.
op_CallNativeVoid:
op_CallNativeReal:
op_CallNativeRealArray:
op_CallNativeRealArray2D:
op_CallNativeString:
op_CallNativeStringArray:
op_CallNativeStringArray2D:
extra_CallNative:
    NORV_THROUGH_STACKS(r->nativeFunction(*this, r->nativeContext));
// A light function gets its window without leaving the registers when the real stack has
// room for its locals and for what its code pushes and the frame stack for its frame; any other
// call goes through the stack objects.
extra_CallLight:
    NORV_CALL_LIGHT(code + r->offset);
op_CallFunction:
    NORV_TICK(r->operands[3], code + r->offset);
    executing = code + r->offset;
call_through_stacks:
    NORV_SAVE();
    r = callFunction(r->operands[1], r + 1);
    NORV_RELOAD();
    NORV_DISPATCH();
op_Jump:
    r = r->target;
    NORV_DISPATCH();
extra_JumpBack:
    NORV_TICK(r->operands[3], code + r->target->offset);
    r = r->target;
    NORV_DISPATCH();
op_JumpIfFalse:
    --top;
    NORV_BRANCH(isFalse(*top));
// A return from the main function ends the run; its result stays for the destructor to
// release.
extra_EndRun:
    NORV_SAVE();
    return;
extra_ReturnVoidLight:
    NORV_LEAVE_LIGHT();
    NORV_DISPATCH();
extra_ReturnRealLight:
    NORV_RETURN_REAL_LIGHT(top[-1]);
op_ReturnVoid:
    NORV_SAVE();
    r = leaveFunction();
    NORV_RELOAD();
    NORV_DISPATCH();
#define NORV_RETURN(T)   \
    NORV_SAVE();         \
    r = returnWith<T>(); \
    NORV_RELOAD();       \
    NORV_DISPATCH();
op_ReturnReal:
    NORV_RETURN(Type::Real)
op_ReturnRealArray:
    NORV_RETURN(Type::RealArray)
op_ReturnRealArray2D:
    NORV_RETURN(Type::RealArray2D)
op_ReturnString:
    NORV_RETURN(Type::String)
op_ReturnStringArray:
    NORV_RETURN(Type::StringArray)
op_ReturnStringArray2D:
    NORV_RETURN(Type::StringArray2D)
#undef NORV_RETURN

// Real variables of enclosing functions (and globals, from other functions), through their
// function's base.
extra_LoadRealOuter:
    NORV_PUSH(NORV_OUTER(0));
    NORV_NEXT();
extra_StoreRealOuter:
    NORV_OUTER(0) = top[-1];
    NORV_NEXT();
extra_ClearRealOuter:
    NORV_OUTER(0) = 0.0;
    NORV_NEXT();

#define NORV_UNARY_INLINE(name)                            \
    inline_##name : top[-1] = RealOperation::name(top[-1]); \
    NORV_NEXT();
#define NORV_BINARY_INLINE(name)                                        \
    inline_##name : --top;                                              \
    top[-1] = RealOperation::name(top[-1], top[0]);                     \
    NORV_NEXT();
    NORV_INLINE_REAL_OPERATIONS(NORV_UNARY_INLINE, NORV_BINARY_INLINE)
#undef NORV_UNARY_INLINE
#undef NORV_BINARY_INLINE

// Superinstructions, one handler per row of the table (instantiated for each operation of its
// family). Operands come in the order the row's steps name them; errors are reported at the
// step that raised them.
// The step of a for loop whose jump back lands on its test `i < bound` (a TestLocalLocal or
// TestLocalConstant record) or `sqr(i) <= bound` (TestSquareLocal): the test runs here, from
// the record it would have run in, and the loop goes on at the record after it or leaves for the
// test's target (a branch with a dispatch on each side, as NORV_BRANCH).
#define NORV_STEP_TEST_AND_LOOP(op, row, holds)                                         \
    fused_##row##_##op : {                                                              \
        double v = RealOperation::op(NORV_LOCAL(0), r->constant);                       \
        NORV_LOCAL(0) = v;                                                              \
        NORV_TICK(r->operands[3], code + r->target->offset);                            \
        const Record* test = r->target;                                                 \
        if (holds) {                                                                    \
            r = test + 1;                                                               \
            NORV_DISPATCH();                                                            \
        }                                                                               \
        r = test->target;                                                               \
        NORV_DISPATCH();                                                                \
    }
#define NORV_FUSED_StepAndLoopUnderLocal(op, row) NORV_STEP_TEST_AND_LOOP(op, row, v < base[test->operands[1]])
#define NORV_FUSED_StepAndLoopUnderConstant(op, row) NORV_STEP_TEST_AND_LOOP(op, row, v < test->constant)
#define NORV_FUSED_StepAndLoopWhileSquareFits(op, row) \
    NORV_STEP_TEST_AND_LOOP(op, row, RealOperation::square(v) <= base[test->operands[1]])
#define NORV_FUSED_StepAndLoop(op, row)                                                 \
    fused_##row##_##op : NORV_LOCAL(0) = RealOperation::op(NORV_LOCAL(0), r->constant); \
    NORV_TICK(r->operands[3], code + r->target->offset);                                \
    r = r->target;                                                                      \
    NORV_DISPATCH();
#define NORV_FUSED_StepByLocalAndLoop(op, row)                                            \
    fused_##row##_##op : NORV_LOCAL(0) = RealOperation::op(NORV_LOCAL(0), NORV_LOCAL(1)); \
    NORV_TICK(r->operands[3], code + r->target->offset);                                  \
    r = r->target;                                                                        \
    NORV_DISPATCH();
#define NORV_FUSED_AccumulateRemainder(op, row)                                                    \
    fused_##row##_##op : NORV_LOCAL(0) =                                                           \
        RealOperation::op(NORV_LOCAL(0), RealOperation::remainderByWhole(NORV_LOCAL(1), r->divisor)); \
    NORV_NEXT();
#define NORV_FUSED_StepLocal(op, row)                                  \
    fused_##row##_##op : NORV_LOCAL(0) = RealOperation::op(NORV_LOCAL(0), r->constant); \
    NORV_NEXT();
#define NORV_FUSED_TestLocalConstant(op, row) \
    fused_##row##_##op : NORV_BRANCH(!Holds::op(NORV_LOCAL(0), r->constant));
#define NORV_FUSED_TestLocalLocal(op, row) \
    fused_##row##_##op : NORV_BRANCH(!Holds::op(NORV_LOCAL(0), NORV_LOCAL(1)));
#define NORV_FUSED_TestSquareLocal(op, row) \
    fused_##row##_##op : NORV_BRANCH(!Holds::op(RealOperation::square(NORV_LOCAL(0)), NORV_LOCAL(1)));
#define NORV_FUSED_TestConstant(op, row) \
    fused_##row##_##op : --top;           \
    NORV_BRANCH(!Holds::op(*top, r->constant));
#define NORV_FUSED_TestWithLocal(op, row) \
    fused_##row##_##op : --top;           \
    NORV_BRANCH(!Holds::op(*top, NORV_LOCAL(0)));
#define NORV_FUSED_OperationWithLocal(op, row)                        \
    fused_##row##_##op : top[-1] = RealOperation::op(top[-1], NORV_LOCAL(0)); \
    NORV_NEXT();
#define NORV_FUSED_OperationWithConstant(op, row)                     \
    fused_##row##_##op : top[-1] = RealOperation::op(top[-1], r->constant); \
    NORV_NEXT();
#define NORV_FUSED_OperationStoreElement(op, row)                                \
    fused_##row##_##op : {                                                       \
        top -= 3;                                                                \
        double value = RealOperation::op(top[1], top[2]);                        \
        RealArray*& array = variable<Type::RealArray>(*this, *r);                \
        NORV_STORE_ELEMENT(array, top[0], value, stepOffset(Superinstruction::row, 1)); \
        NORV_NEXT();                                                             \
    }
#define NORV_FUSED_UpdateElementByProduct(op, row)                               \
    fused_##row##_##op : {                                                       \
        top -= 3; /* the index, the element, the first factor */               \
        double value = RealOperation::op(top[1], top[2] * NORV_LOCAL(0));        \
        RealArray*& array = variable<Type::RealArray>(*this, *r, 1);             \
        NORV_STORE_ELEMENT(array, top[0], value, stepOffset(Superinstruction::row, 3)); \
        NORV_NEXT();                                                             \
    }
// The element and its index are on the stack (ElementKeepingIndex); the product is formed
// left to right, as the plain code does.
#define NORV_FUSED_UpdateElementByScaledElement(op, row)                                     \
    fused_##row##_##op : {                                                                   \
        const RealArray* factors = variable<Type::RealArray>(*this, *r, 1);                  \
        size_t j;                                                                            \
        NORV_INDEX(j, NORV_LOCAL(2), factors->items.size(), stepOffset(Superinstruction::row, 3), checkedIndex); \
        top -= 2;                                                                            \
        double value = RealOperation::op(top[1], NORV_LOCAL(0) * factors->items[j] * NORV_LOCAL(3)); \
        RealArray*& array = variable<Type::RealArray>(*this, *r, 4);                         \
        NORV_STORE_ELEMENT(array, top[0], value, stepOffset(Superinstruction::row, 8));      \
        NORV_NEXT();                                                                         \
    }
// a[i] op= x * b[j] ... as a whole statement: the index is converted once, for the read and for
// the store; `product` is formed from the element b[j] (`factor`) left to right, as above. A
// shared array is made unique at the store's step.
#define NORV_UPDATE_ELEMENT_WHOLE(op, row, product, storeStep)                               \
    fused_##row##_##op : {                                                                   \
        RealArray*& array = variable<Type::RealArray>(*this, *r);                            \
        size_t i, j;                                                                         \
        NORV_INDEX(i, NORV_LOCAL(1), array->items.size(), stepOffset(Superinstruction::row, 2), checkedIndex); \
        double element = array->items[i];                                                    \
        const RealArray* factors = variable<Type::RealArray>(*this, *r, 3);                  \
        NORV_INDEX(j, NORV_LOCAL(4), factors->items.size(), stepOffset(Superinstruction::row, 6), checkedIndex); \
        double factor = factors->items[j];                                                   \
        double value = RealOperation::op(element, product);                                  \
        if (array->refCount != 1) [[unlikely]] {                                             \
            executing = code + r->offset + stepOffset(Superinstruction::row, storeStep);     \
            makeUnique(array);                                                               \
        }                                                                                    \
        array->items[i] = value;                                                             \
        NORV_NEXT();                                                                         \
    }
#define NORV_FUSED_UpdateElementByScaledElementWhole(op, row) \
    NORV_UPDATE_ELEMENT_WHOLE(op, row, NORV_LOCAL(2) * factor * base[r->sixthOperand], 11)
#define NORV_FUSED_UpdateElementByElementProduct(op, row) \
    NORV_UPDATE_ELEMENT_WHOLE(op, row, NORV_LOCAL(2) * factor, 9)
// s op= a[i][k] * b[k][j]; as a whole: neither matrix nor row goes on its stack, and the
// indices are converted in the order the plain code converts them.
#define NORV_FUSED_AccumulateMatrixProduct(op, row)                                          \
    fused_##row##_##op : {                                                                   \
        const RealArray2D* left = variable<Type::RealArray2D>(*this, *r, 1);                 \
        size_t i, k;                                                                         \
        NORV_INDEX(i, NORV_LOCAL(2), left->items.size(), stepOffset(Superinstruction::row, 3), checkedStrictIndex); \
        const RealArray* leftRow = left->items[i];                                           \
        NORV_INDEX(k, NORV_LOCAL(3), leftRow->items.size(), stepOffset(Superinstruction::row, 5), checkedIndex); \
        const RealArray2D* right = variable<Type::RealArray2D>(*this, *r, 4);                \
        NORV_INDEX(i, base[r->sixthOperand], right->items.size(), stepOffset(Superinstruction::row, 8), \
                   checkedStrictIndex);                                                      \
        const RealArray* rightRow = right->items[i];                                         \
        size_t j;                                                                            \
        NORV_INDEX(j, base[r->seventhOperand], rightRow->items.size(), stepOffset(Superinstruction::row, 10), \
                   checkedIndex);                                                            \
        NORV_LOCAL(0) = RealOperation::op(NORV_LOCAL(0), leftRow->items[k] * rightRow->items[j]); \
        NORV_NEXT();                                                                         \
    }
#define NORV_FUSED_AddLocalProductStore(op, row)                                                 \
    fused_##row##_##op : NORV_LOCAL(2) = RealOperation::op(*--top, NORV_LOCAL(0) * NORV_LOCAL(1)); \
    NORV_NEXT();
#define NORV_FUSED_AddLocalProduct(op, row)                                              \
    fused_##row##_##op : top[-1] = RealOperation::op(top[-1], NORV_LOCAL(0) * NORV_LOCAL(1)); \
    NORV_NEXT();
#define NORV_FUSED_LocalConstantOperation(op, row)                       \
    fused_##row##_##op : NORV_PUSH(RealOperation::op(NORV_LOCAL(0), r->constant)); \
    NORV_NEXT();
#define NORV_FUSED_LocalLocalOperation(op, row)                          \
    fused_##row##_##op : NORV_PUSH(RealOperation::op(NORV_LOCAL(0), NORV_LOCAL(1))); \
    NORV_NEXT();
#define NORV_FUSED_OperationStore(op, row)                       \
    fused_##row##_##op : top -= 2;                               \
    NORV_LOCAL(0) = RealOperation::op(top[0], top[1]);           \
    NORV_NEXT();
#define NORV_FUSED_OperationStoreOuter(op, row)          \
    fused_##row##_##op : top -= 2;                       \
    NORV_OUTER(0) = RealOperation::op(top[0], top[1]); \
    NORV_NEXT();
#define NORV_FUSED_OperationWithElement(op, row)                                                 \
    fused_##row##_##op : {                                                                      \
        const RealArray* array = variable<Type::RealArray>(*this, *r);                           \
        size_t i;                                                                              \
        NORV_INDEX(i, NORV_LOCAL(2), array->items.size(), stepOffset(Superinstruction::row, 2), checkedIndex); \
        top[-1] = RealOperation::op(top[-1], array->items[i]);                                   \
        NORV_NEXT();                                                                             \
    }
#define NORV_FUSED_CallWithArgument(op, row)                                         \
    fused_##row##_##op : NORV_PUSH(RealOperation::op(NORV_LOCAL(0), r->constant));   \
    NORV_CALL_LIGHT(code + r->offset + stepOffset(Superinstruction::row, 3));
#define NORV_FUSED_AccumulateRemainderOuter(op, row)                                              \
    fused_##row##_##op : NORV_OUTER(0) =                                                           \
        RealOperation::op(NORV_OUTER(0), RealOperation::remainderByWhole(NORV_LOCAL(2), r->divisor)); \
    NORV_NEXT();
#define NORV_FUSED_StepOuter(op, row)                                                   \
    fused_##row##_##op : NORV_OUTER(0) = RealOperation::op(NORV_OUTER(0), r->constant); \
    NORV_NEXT();
#define NORV_FUSED_UpdateOuterWithOuter(op, row)                                          \
    fused_##row##_##op : NORV_OUTER(0) = RealOperation::op(NORV_OUTER(0), NORV_OUTER(2)); \
    NORV_NEXT();
#define NORV_FUSED_TestOuterOuter(op, row) \
    fused_##row##_##op : NORV_BRANCH(!Holds::op(NORV_OUTER(0), NORV_OUTER(2)));
#define NORV_FUSED_ReturnOperation(op, row) \
    fused_##row##_##op : NORV_RETURN_REAL_LIGHT(RealOperation::op(top[-2], top[-1]));
#define NORV_FUSED_ElementsOperation(op, row)                                                            \
    fused_##row##_##op : {                                                                              \
        const RealArray* array = variable<Type::RealArray>(*this, *r);                                   \
        size_t i, j;                                                                                   \
        NORV_INDEX(i, NORV_LOCAL(2), array->items.size(), stepOffset(Superinstruction::row, 2), checkedIndex); \
        NORV_INDEX(j, NORV_LOCAL(3), array->items.size(), stepOffset(Superinstruction::row, 5), checkedIndex); \
        NORV_PUSH(RealOperation::op(array->items[i], array->items[j]));                                  \
        NORV_NEXT();                                                                                     \
    }
#define NORV_FUSED_ElementsOperationStore(op, row)                                                       \
    fused_##row##_##op : {                                                                              \
        const RealArray* array = variable<Type::RealArray>(*this, *r);                                   \
        size_t i, j;                                                                                   \
        NORV_INDEX(i, NORV_LOCAL(1), array->items.size(), stepOffset(Superinstruction::row, 2), checkedIndex); \
        NORV_INDEX(j, NORV_LOCAL(2), array->items.size(), stepOffset(Superinstruction::row, 5), checkedIndex); \
        NORV_LOCAL(3) = RealOperation::op(array->items[i], array->items[j]);                             \
        NORV_NEXT();                                                                                     \
    }
#define NORV_FUSED_LocalOperationElement(op, row)                                                        \
    fused_##row##_##op : {                                                                              \
        const RealArray* array = variable<Type::RealArray>(*this, *r, 1);                                \
        size_t i;                                                                                      \
        NORV_INDEX(i, NORV_LOCAL(3), array->items.size(), stepOffset(Superinstruction::row, 3), checkedIndex); \
        NORV_PUSH(RealOperation::op(NORV_LOCAL(0), array->items[i]));                                    \
        NORV_NEXT();                                                                                     \
    }
#define NORV_FUSED_TestRemainderLocalLocal(op, row)                                    \
    fused_##row##_##op : NORV_BRANCH(                                                  \
        !Holds::op(RealOperation::remainderOf(NORV_LOCAL(0), NORV_LOCAL(1)), r->constant));
#define NORV_FUSED_UnaryLocal(op, row)                          \
    fused_##row##_##op : NORV_PUSH(RealOperation::op(NORV_LOCAL(0))); \
    NORV_NEXT();
#define NORV_FUSED_CompareJump(op, row) \
    fused_##row##_##op : top -= 2;      \
    NORV_BRANCH(!Holds::op(top[0], top[1]));
    NORV_STEP_OPERATIONS(NORV_FUSED_StepAndLoopUnderLocal, StepAndLoopUnderLocal)
    NORV_STEP_OPERATIONS(NORV_FUSED_StepAndLoopUnderConstant, StepAndLoopUnderConstant)
    NORV_STEP_OPERATIONS(NORV_FUSED_StepAndLoopWhileSquareFits, StepAndLoopWhileSquareFits)
    NORV_STEP_OPERATIONS(NORV_FUSED_StepAndLoop, StepAndLoop)
    NORV_STEP_OPERATIONS(NORV_FUSED_StepByLocalAndLoop, StepByLocalAndLoop)
    NORV_ACCUMULATING_OPERATIONS(NORV_FUSED_AccumulateRemainder, AccumulateRemainder)
    NORV_STEP_OPERATIONS(NORV_FUSED_StepLocal, StepLocal)
    NORV_STEP_OPERATIONS(NORV_FUSED_UpdateElementByProduct, UpdateElementByProduct)
    NORV_STEP_OPERATIONS(NORV_FUSED_UpdateElementByScaledElement, UpdateElementByScaledElement)
    NORV_STEP_OPERATIONS(NORV_FUSED_UpdateElementByScaledElementWhole, UpdateElementByScaledElementWhole)
    NORV_STEP_OPERATIONS(NORV_FUSED_UpdateElementByElementProduct, UpdateElementByElementProduct)
    NORV_STEP_OPERATIONS(NORV_FUSED_AccumulateMatrixProduct, AccumulateMatrixProduct)
    NORV_STEP_OPERATIONS(NORV_FUSED_AddLocalProductStore, AddLocalProductStore)
    NORV_COMPARISON_OPERATIONS(NORV_FUSED_TestLocalConstant, TestLocalConstant)
    NORV_COMPARISON_OPERATIONS(NORV_FUSED_TestLocalLocal, TestLocalLocal)
    NORV_COMPARISON_OPERATIONS(NORV_FUSED_TestRemainderLocalLocal, TestRemainderLocalLocal)
    NORV_COMPARISON_OPERATIONS(NORV_FUSED_TestSquareLocal, TestSquareLocal)
    NORV_UNARY_OPERATIONS(NORV_FUSED_UnaryLocal, UnaryLocal)
    NORV_STEP_OPERATIONS(NORV_FUSED_AddLocalProduct, AddLocalProduct)
    NORV_FUSED_BINARY_OPERATIONS(NORV_FUSED_LocalConstantOperation, LocalConstantOperation)
    NORV_FUSED_BINARY_OPERATIONS(NORV_FUSED_LocalLocalOperation, LocalLocalOperation)
    NORV_FUSED_BINARY_OPERATIONS(NORV_FUSED_OperationStore, OperationStore)
    NORV_ARITHMETIC_OPERATIONS(NORV_FUSED_OperationStoreOuter, OperationStoreOuter)
    NORV_COMPARISON_OPERATIONS(NORV_FUSED_CompareJump, CompareJump)
    NORV_ARITHMETIC_OPERATIONS(NORV_FUSED_CallWithArgument, CallWithArgument)
    NORV_ARITHMETIC_OPERATIONS(NORV_FUSED_ReturnOperation, ReturnOperation)
    NORV_ACCUMULATING_OPERATIONS(NORV_FUSED_AccumulateRemainderOuter, AccumulateRemainderOuter)
    NORV_ARITHMETIC_OPERATIONS(NORV_FUSED_StepOuter, StepOuter)
    NORV_ARITHMETIC_OPERATIONS(NORV_FUSED_UpdateOuterWithOuter, UpdateOuterWithOuter)
    NORV_COMPARISON_OPERATIONS(NORV_FUSED_TestOuterOuter, TestOuterOuter)
    NORV_ARITHMETIC_OPERATIONS(NORV_FUSED_OperationWithElement, OperationWithElement)
    NORV_ARITHMETIC_OPERATIONS(NORV_FUSED_ElementsOperationStore, ElementsOperationStore)
    NORV_ARITHMETIC_OPERATIONS(NORV_FUSED_ElementsOperation, ElementsOperation)
    NORV_ARITHMETIC_OPERATIONS(NORV_FUSED_LocalOperationElement, LocalOperationElement)
    NORV_COMPARISON_OPERATIONS(NORV_FUSED_TestConstant, TestConstant)
    NORV_COMPARISON_OPERATIONS(NORV_FUSED_TestWithLocal, TestWithLocal)
    NORV_FUSED_BINARY_OPERATIONS(NORV_FUSED_OperationWithLocal, OperationWithLocal)
    NORV_FUSED_BINARY_OPERATIONS(NORV_FUSED_OperationWithConstant, OperationWithConstant)
    NORV_ARITHMETIC_OPERATIONS(NORV_FUSED_OperationStoreElement, OperationStoreElement)
// m[i][j]: neither array goes on its stack, so no count is touched.
fused_ElementOfMatrix_identity: {
    const RealArray2D* matrix = variable<Type::RealArray2D>(*this, *r);
    size_t i, j;
    NORV_INDEX(i, NORV_LOCAL(2), matrix->items.size(), stepOffset(Superinstruction::ElementOfMatrix, 2),
               checkedStrictIndex);
    const RealArray* row = matrix->items[i];
    NORV_INDEX(j, NORV_LOCAL(3), row->items.size(), stepOffset(Superinstruction::ElementOfMatrix, 4), checkedIndex);
    NORV_PUSH(row->items[j]);
    NORV_NEXT();
}
fused_ElementOfArray_identity: {
    const RealArray* array = variable<Type::RealArray>(*this, *r);
    size_t i;
    NORV_INDEX(i, NORV_LOCAL(2), array->items.size(), stepOffset(Superinstruction::ElementOfArray, 2), checkedIndex);
    NORV_PUSH(array->items[i]);
    NORV_NEXT();
}
// a[i] with the index left below it, for the element store that completes a[i] -= ...
fused_ElementKeepingIndex_identity: {
    const RealArray* array = variable<Type::RealArray>(*this, *r);
    double x = NORV_LOCAL(2);
    size_t i;
    NORV_INDEX(i, x, array->items.size(), stepOffset(Superinstruction::ElementKeepingIndex, 2), checkedIndex);
    NORV_PUSH(x);
    NORV_PUSH(array->items[i]);
    NORV_NEXT();
}
fused_RemainderByWhole_identity:
    NORV_PUSH(RealOperation::remainderByWhole(NORV_LOCAL(0), r->divisor));
    NORV_NEXT();
fused_RemainderOfTopByWhole_identity:
    top[-1] = RealOperation::remainderByWhole(top[-1], r->divisor);
    NORV_NEXT();
// String concatenation with its right operand taken where it lies, not pushed first; a failure
// is the concatenation's, or the load's.
fused_LoadAppendByte_identity:
    NORV_LOAD_STRING();
    NORV_APPEND_BYTE(r->appendedByte, stringConstants[r->operands[2]], Superinstruction::LoadAppendByte, 2);
    NORV_NEXT();
fused_LoadAppendConstant_identity:
    NORV_LOAD_STRING();
    NORV_APPEND(stringConstants[r->operands[2]], Superinstruction::LoadAppendConstant, 2);
    NORV_NEXT();
// The cut's count is the 1 of the row; its real was never pushed unless the plain calls run.
fused_AppendCharacterAt_identity:
    if (int c = cachedCharacterCut(*this, top[-1]); c >= 0) {
        --top;
        stringStack.drop();
        NORV_APPEND_BYTE(static_cast<char>(c), madeAsciiCharacter(static_cast<char>(c)),
                         Superinstruction::AppendCharacterAt, 2);
        NORV_NEXT();
    }
    NORV_PUSH(1.0);
    NORV_SAVE();
    executing = code + r->offset + stepOffset(Superinstruction::AppendCharacterAt, 1);
    r->nativeFunction(*this, r->nativeContext);
    executing = code + r->offset + stepOffset(Superinstruction::AppendCharacterAt, 2);
    concatenateStrings(*this, nullptr);
    NORV_RELOAD_REALS();
    NORV_NEXT();
// The search without pushing its text, its pattern and its start; the only failures are the
// call's own.
fused_FindConstantFrom_identity:
    executing = code + r->offset + stepOffset(Superinstruction::FindConstantFrom, 3);
    NORV_PUSH(positionOf(variable<Type::String>(*this, *r), stringConstants[r->operands[2]], NORV_LOCAL(3)));
    NORV_NEXT();
// The store that ends the statement cannot fail: it only releases the variable's old string.
fused_AppendByteStore_identity:
    NORV_APPEND_BYTE(r->appendedByte, stringConstants[r->operands[0]], Superinstruction::AppendByteStore, 1);
    variable<Type::String>(*this, *r, 1) = stringStack.pop();
    NORV_NEXT();
fused_AppendConstantStore_identity:
    NORV_APPEND(stringConstants[r->operands[0]], Superinstruction::AppendConstantStore, 1);
    variable<Type::String>(*this, *r, 1) = stringStack.pop();
    NORV_NEXT();
fused_AppendConstant_identity:
    NORV_APPEND(stringConstants[r->operands[0]], Superinstruction::AppendConstant, 1);
    NORV_NEXT();
fused_AppendVariable_identity:
    NORV_APPEND(variable<Type::String>(*this, *r), Superinstruction::AppendVariable, 1);
    NORV_NEXT();
// The concatenation of two strings on the stack, without the save and reload of the real
// stack that a native call makes.
fused_Concatenate_identity:
    NORV_OFF_REALS(concatenateStrings(*this, nullptr));
// Cannot fail: it only releases the variable's old string.
fused_StorePopString_identity:
    storePopped<Type::String>(*this, *r);
    NORV_NEXT();
// a[i] = c; and a[i] = ...; as statements: the value and the index leave the stack.
fused_StoreElementConstant_identity: {
    RealArray*& array = variable<Type::RealArray>(*this, *r, 1);
    NORV_STORE_ELEMENT(array, NORV_LOCAL(0), r->constant, stepOffset(Superinstruction::StoreElementConstant, 2));
    NORV_NEXT();
}
fused_StoreElementPop_identity: {
    top -= 2;
    RealArray*& array = variable<Type::RealArray>(*this, *r);
    NORV_STORE_ELEMENT(array, top[0], top[1], 0);
    NORV_NEXT();
}
fused_StorePop_identity:
    NORV_LOCAL(0) = *--top;
    NORV_NEXT();
fused_CallWithLocal_identity:
    NORV_PUSH(NORV_LOCAL(0));
    NORV_CALL_LIGHT(code + r->offset + stepOffset(Superinstruction::CallWithLocal, 1));
fused_ReturnLocal_identity:
    NORV_RETURN_REAL_LIGHT(NORV_LOCAL(0));
fused_ReturnConstant_identity:
    NORV_RETURN_REAL_LIGHT(r->constant);

#undef NORV_FUSED_StepLocal
#undef NORV_FUSED_UpdateElementByProduct
#undef NORV_FUSED_UpdateElementByScaledElement
#undef NORV_FUSED_UpdateElementByScaledElementWhole
#undef NORV_FUSED_UpdateElementByElementProduct
#undef NORV_UPDATE_ELEMENT_WHOLE
#undef NORV_FUSED_AccumulateMatrixProduct
#undef NORV_FUSED_AddLocalProductStore
#undef NORV_FUSED_TestLocalConstant
#undef NORV_FUSED_TestLocalLocal
#undef NORV_FUSED_TestRemainderLocalLocal
#undef NORV_FUSED_TestSquareLocal
#undef NORV_FUSED_UnaryLocal
#undef NORV_FUSED_LocalConstantOperation
#undef NORV_FUSED_AddLocalProduct
#undef NORV_FUSED_LocalLocalOperation
#undef NORV_FUSED_OperationStore
#undef NORV_FUSED_CompareJump
#undef NORV_FUSED_CallWithArgument
#undef NORV_FUSED_ReturnOperation
#undef NORV_FUSED_AccumulateRemainderOuter
#undef NORV_FUSED_StepOuter
#undef NORV_FUSED_UpdateOuterWithOuter
#undef NORV_FUSED_TestOuterOuter
#undef NORV_FUSED_OperationWithElement
#undef NORV_FUSED_ElementsOperation
#undef NORV_FUSED_ElementsOperationStore
#undef NORV_FUSED_LocalOperationElement
#undef NORV_FUSED_OperationStoreOuter
#undef NORV_FUSED_StepAndLoopUnderLocal
#undef NORV_FUSED_StepAndLoopUnderConstant
#undef NORV_FUSED_StepAndLoopWhileSquareFits
#undef NORV_STEP_TEST_AND_LOOP
#undef NORV_FUSED_StepAndLoop
#undef NORV_FUSED_StepByLocalAndLoop
#undef NORV_FUSED_TestWithLocal
#undef NORV_FUSED_AccumulateRemainder
#undef NORV_FUSED_OperationStoreElement
#undef NORV_FUSED_OperationWithConstant
#undef NORV_FUSED_OperationWithLocal
#undef NORV_FUSED_TestConstant
#undef NORV_OUTER
#undef NORV_APPEND
#undef NORV_APPEND_BYTE
#undef NORV_LOAD_STRING
#undef NORV_INDEX
#undef NORV_STORE_ELEMENT
#undef NORV_LOCAL
#undef NORV_OFF_REALS
#undef NORV_THROUGH_STACKS
#undef NORV_BRANCH
#undef NORV_CALL_LIGHT
#undef NORV_RETURN_REAL_LIGHT
#undef NORV_LEAVE_LIGHT
#undef NORV_ENTER_LIGHT
#undef NORV_TICK
#undef NORV_PUSH
#undef NORV_NEXT
#undef NORV_DISPATCH
#undef NORV_SAVE
#undef NORV_RELOAD_REALS
#undef NORV_RELOAD
}

}  // namespace Norv
