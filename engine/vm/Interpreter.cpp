#include "engine/vm/Activation.h"
#include "engine/vm/ElementAccess.h"
#include "engine/vm/InstructionTargets.h"
#include "engine/vm/RealOperations.h"
#include "engine/vm/StringOperations.h"
#include "engine/vm/ValueStacks.h"
#include "engine/vm/VirtualMachine.h"

#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

namespace Norv {

namespace {

using CodeBuffer::read;

// The processor clock is read once per block of this many instructions.
constexpr int32_t INSTRUCTIONS_PER_CHECK = 1000;

constexpr const char* INTERNAL_EXCEPTION = "Internal exception (";
constexpr const char* UNKNOWN_INTERNAL_EXCEPTION = "Unknown internal exception.";

template <TypeCode T>
inline void drop(VirtualMachine& vm) {
    stackOf<T>(vm).drop();
}

// Out of line (the real one excepted) to leave the interpreter loop registers.
template <TypeCode T>
[[gnu::noinline]] void clear(VirtualMachine& vm, const uint8_t* ip) {
    auto& cell = variable<T>(vm, ip);
    if constexpr (T == Type::String) {
        cell = String();
    } else {
        auto* empty = emptyArray<ArrayObject<T>>();
        assign(cell, empty);
    }
}

template <TypeCode T>
inline void load(VirtualMachine& vm, const uint8_t* ip) {
    pushCopy<T>(vm, variable<T>(vm, ip));
}

// The value stays on its stack: assignment is an expression. Storing a cell into itself is
// harmless for every type (assign checks for it, strings copy before they swap).
template <TypeCode T>
inline void store(VirtualMachine& vm, const uint8_t* ip) {
    auto& cell = variable<T>(vm, ip);
    auto& value = stackOf<T>(vm).top();
    if constexpr (isArrayType(T))
        assign(cell, value);
    else
        cell = value;
}

inline int32_t operand(const uint8_t* ip) { return read<int32_t>(ip + 12); }

}  // namespace

// The result is held while the activation's window is popped, then pushed back: popping never
// shrinks the storage, so the push cannot fail.
template <TypeCode T>
const uint8_t* VirtualMachine::returnWith() {
    auto& stack = stackOf<T>(*this);
    ValueOf<T> result = stack.pop();
    const uint8_t* next = leaveFunction();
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
    // Setting up the globals is charged to the budget too, so a failure there is reported at
    // the first instruction.
    executing = code + functions[0].codeOffset;
    return guarded(
        [this] {
            enterMainFunction();
            interpret(code + functions[0].codeOffset, true);
        },
        false, report);
}

// The call's frame returns to the main function's last instruction, its closing ReturnVoid,
// which with only frame 0 left ends the interpreter: the result stays on its stack. Reading
// the clock costs more than a short call, so a call's first check comes after its first 1000
// instructions and its time counts from there; only a cancel is looked at before it starts.
bool VirtualMachine::call(int32_t function, int timeLimitSeconds, ErrorReport& report) {
    startTime_ = NOT_STARTED;
    limit_ = int64_t{timeLimitSeconds} * 1'000'000;
    MemoryBudget::Scope scope(*budget_);
    const uint8_t* mainEnd = code + (program.functionInfos.size() > 1 ? functions[1].codeOffset : program.code.size());
    const uint8_t* closingReturn = mainEnd - sizeOf(OpCode::ReturnVoid);
    executing = code + functions[function].codeOffset;
    bool ok = guarded(
        [&] {
            if (cancelRequest && cancelRequest->load(std::memory_order_relaxed)) checkTime(0);
            interpret(callFunction(function, closingReturn), false);
        },
        true, report);
    if (!ok) frames.truncate(1);
    return ok;
}

namespace {

// The real stack as the interpreter loop sees it: three pointers that live in registers. The
// stack object itself is brought up to date (`save`) before anything else can look at it
// (handlers, calls, the clock seam) and re-read (`load`) afterwards, since any of those may
// have grown or shrunk it.
struct RealRegisters {
    double* items;
    double* top;  // one past the top entry
    double* end;  // one past the last entry the storage can hold

    void load(VmStack<double>& stack) {
        items = stack.data();
        top = items + stack.size();
        end = items + stack.capacity();
    }
    void save(VmStack<double>& stack) const { stack.setSize(static_cast<uint32_t>(top - items)); }
    // Whether `n` more entries fit without growing.
    bool room(ptrdiff_t n) const { return end - top >= n; }
};

// Whether one more entry fits without growing.
template <class T>
bool hasRoom(const VmStack<T>& stack) {
    return stack.size() < stack.capacity();
}

// Out of line: the stack is full, which the loop should not pay for on every push.
[[gnu::noinline]] void pushGrowing(VmStack<double>& stack, double value) { stack.push(value); }

template <double (*F)(double)>
[[gnu::always_inline]] inline void applyUnary(RealRegisters& reals) {
    reals.top[-1] = F(reals.top[-1]);
}

template <double (*F)(double, double)>
[[gnu::always_inline]] inline void applyBinary(RealRegisters& reals) {
    --reals.top;
    reals.top[-1] = F(reals.top[-1], reals.top[0]);
}

// Pushes onto the real stack held in registers; `ip` is recorded first in case the stack has
// to grow and the growth fails.
[[gnu::always_inline]] inline void pushReal(VirtualMachine& vm, RealRegisters& reals, const uint8_t* ip,
                                            double value) {
    if (reals.top == reals.end) [[unlikely]] {
        reals.save(vm.realStack);
        vm.executing = ip;
        pushGrowing(vm.realStack, value);
        reals.load(vm.realStack);
    } else {
        *reals.top++ = value;
    }
}

// The real variable named by the (slot, function) operands of the instruction at `ip`.
[[gnu::always_inline]] inline double& realVariable(const FunctionInfo* functions, RealRegisters& reals,
                                                   const uint8_t* ip) {
    auto slot = read<int32_t>(ip + 12);
    auto function = read<int32_t>(ip + 16);
    return reals.items[functions[function].types[Type::Real].base + slot];
}

// Runs an instruction that works through the stack objects: the real stack is saved before
// and re-read after, and `ip` recorded for the errors it may raise.
template <class Action>
[[gnu::always_inline]] inline auto throughStacks(VirtualMachine& vm, RealRegisters& reals, const uint8_t* ip,
                                                 Action action) {
    reals.save(vm.realStack);
    vm.executing = ip;
    if constexpr (std::is_void_v<decltype(action())>) {
        action();
        reals.load(vm.realStack);
    } else {
        auto result = action();
        reals.load(vm.realStack);
        return result;
    }
}

// Runs an instruction that works on the string stack alone: the real stack is neither read nor
// changed, not even when the instruction fails (a failed run discards every stack), so its
// registers stay as they are. Only `ip` is recorded, for the errors it may raise.
template <class Action>
[[gnu::always_inline]] inline void onStrings(VirtualMachine& vm, const uint8_t* ip, Action action) {
    vm.executing = ip;
    action();
}

// A real operand of a fused run: a variable (LoadReal) or a constant (PushReal).
[[gnu::always_inline]] inline double operandAt(const FunctionInfo* functions, RealRegisters& reals,
                                               const uint8_t* at) {
    if (read<int32_t>(at) == opIndex(OpCode::LoadReal)) [[likely]]
        return realVariable(functions, reals, at);
    return read<double>(at + 12);
}

// The element read by LoadRealArray, Load|Push, IndexRealArray at `at`, its index checked and
// reported at the index instruction.
[[gnu::always_inline]] inline double elementAt(VirtualMachine& vm, RealRegisters& reals, const uint8_t* at) {
    const RealArray* array = variable<Type::RealArray>(vm, at);
    double x = operandAt(vm.functions, reals, at + 20);
    vm.executing = at + 40;
    uint32_t index = plainIndex(x);
    checkIndex(index, array->items.size());
    return array->items[index];
}

// The store of the StoreRealArrayElement at `at`: `value` into element `index` of its real[]
// variable, the index checked and reported at that instruction.
[[gnu::always_inline]] inline void storeElementAt(VirtualMachine& vm, const uint8_t* at, double index,
                                                  double value) {
    vm.executing = at;
    uniqueElement(variable<Type::RealArray>(vm, at), plainIndex(index)) = value;
}

}  // namespace

// The one long function: threaded dispatch straight from the code bytes, each instruction
// jumping to the next one's target. The instruction pointer, the countdown to the next clock
// check and the real stack's top live in registers. `executing` is set before anything that
// can raise (including a push that grows a stack), so errors are reported at the instruction
// that was running; the cheap real instructions that cannot raise skip it.
void VirtualMachine::interpret(const uint8_t* start, bool checkFirst) {
#define NORV_TARGET(name, size, shape) &&op_##name,
    static const void* const OPCODE_TARGETS[] = {NORV_OPCODES(NORV_TARGET)};
#undef NORV_TARGET
#define NORV_TARGET(name) &&inline_##name,
    static const void* const INLINE_TARGETS[] = {NORV_INLINE_REAL_OPERATIONS(NORV_TARGET, NORV_TARGET)};
#undef NORV_TARGET
#define NORV_NONE(name) nullptr,
#define NORV_TARGET(name) &&pair_##name,
    static const void* const PAIR[] = {NORV_INLINE_REAL_OPERATIONS(NORV_NONE, NORV_TARGET)};
#undef NORV_TARGET
#define NORV_TARGET(name) &&pair_store_##name,
    static const void* const PAIR_STORE[] = {NORV_INLINE_REAL_OPERATIONS(NORV_NONE, NORV_TARGET)};
#undef NORV_TARGET
#define NORV_TARGET(name) &&pair_jump_##name,
    static const void* const PAIR_JUMP[] = {NORV_INLINE_REAL_OPERATIONS(NORV_NONE, NORV_TARGET)};
#undef NORV_TARGET
#define NORV_TARGET(name) &&store_##name,
    static const void* const STORE[] = {NORV_INLINE_REAL_OPERATIONS(NORV_NONE, NORV_TARGET)};
#undef NORV_TARGET
#define NORV_TARGET(name) &&jump_##name,
    static const void* const JUMP[] = {NORV_INLINE_REAL_OPERATIONS(NORV_NONE, NORV_TARGET)};
#undef NORV_TARGET
#define NORV_TARGET(name) &&operand_##name,
    static const void* const OPERAND[] = {NORV_INLINE_REAL_OPERATIONS(NORV_TARGET, NORV_NONE)};
#undef NORV_TARGET
#define NORV_TARGET(name) &&with_##name,
    static const void* const WITH_OPERAND[] = {NORV_INLINE_REAL_OPERATIONS(NORV_NONE, NORV_TARGET)};
#undef NORV_TARGET
#define NORV_TARGET(name) &&with_jump_##name,
    static const void* const WITH_JUMP[] = {NORV_INLINE_REAL_OPERATIONS(NORV_NONE, NORV_TARGET)};
#undef NORV_TARGET
#define NORV_TARGET(name) &&with_element_##name,
    static const void* const WITH_ELEMENT[] = {NORV_INLINE_REAL_OPERATIONS(NORV_NONE, NORV_TARGET)};
#undef NORV_TARGET
#define NORV_TARGET(name) &&with_element_store_##name,
    static const void* const WITH_ELEMENT_STORE[] = {NORV_INLINE_REAL_OPERATIONS(NORV_NONE, NORV_TARGET)};
#undef NORV_TARGET
#define NORV_TARGET(name) &&element_then_##name,
    static const void* const ELEMENT_THEN[] = {NORV_INLINE_REAL_OPERATIONS(NORV_NONE, NORV_TARGET)};
#undef NORV_TARGET
#define NORV_TARGET(name) &&element_then_store_##name,
    static const void* const ELEMENT_THEN_STORE[] = {NORV_INLINE_REAL_OPERATIONS(NORV_NONE, NORV_TARGET)};
#undef NORV_TARGET
#define NORV_TARGET(name) &&store_element_##name,
    static const void* const STORE_ELEMENT[] = {NORV_INLINE_REAL_OPERATIONS(NORV_NONE, NORV_TARGET)};
#undef NORV_TARGET
#define NORV_TARGET(name) &&pair_store_jump_##name,
    static const void* const PAIR_STORE_JUMP[] = {NORV_INLINE_REAL_OPERATIONS(NORV_NONE, NORV_TARGET)};
#undef NORV_TARGET
#undef NORV_NONE
    // The program's targets are worked out once per machine: later calls into the script
    // start at once.
    if (targets_.empty()) {
        // The crossed families, by outer and inner operation; nullptr where a pair is not fused.
        constexpr int N = INLINE_OPERATION_COUNT;
        // On the heap: on the stack they would make every call into a script pay for a
        // frame of 20 KB.
        std::vector<const void*> tables(7 * N * N + 4 * N);
        const void** next = tables.data();
        auto table = [&next](int size) { return std::exchange(next, next + size); };
        const void** tests = table(N * N);
        const void** compounds = table(N * N);
        const void** compoundsSame = table(N * N);
        const void** loopsSame = table(N * N);
        const void** pairStoresSame = table(N);
        const void** compoundsByWhole = table(N);
        const void** compoundsSameByWhole = table(N);
        const void** testsByWhole = table(N);
        const void** unaryTests = table(N * N);
        const void** loops = table(N * N);
        const void** withStoreElements = table(N * N);
    #define NORV_INDEX(outer, inner) static_cast<int>(InlineOperation::outer) * N + static_cast<int>(InlineOperation::inner)
    #define NORV_TEST(outer, inner) tests[NORV_INDEX(outer, inner)] = &&test_##outer##_##inner;
    #define NORV_TESTS_AFTER(inner, unused) NORV_COMPARISON_OPERATIONS(NORV_TEST, inner)
        NORV_ARITHMETIC_OPERATIONS(NORV_TESTS_AFTER, )
    #define NORV_UNARY_TEST(outer, inner) unaryTests[NORV_INDEX(outer, inner)] = &&unary_test_##outer##_##inner;
    #define NORV_UNARY_TESTS_AFTER(inner, unused) NORV_COMPARISON_OPERATIONS(NORV_UNARY_TEST, inner)
        NORV_MEASURING_OPERATIONS(NORV_UNARY_TESTS_AFTER, )
    #undef NORV_UNARY_TEST
    #define NORV_LOOP(comparison, step)                                         \
        loops[NORV_INDEX(step, comparison)] = &&loop_##step##_##comparison; \
        loopsSame[NORV_INDEX(step, comparison)] = &&loop_same_##step##_##comparison;
    #define NORV_LOOPS_WITH(step, unused) NORV_COMPARISON_OPERATIONS(NORV_LOOP, step)
        NORV_STEP_OPERATIONS(NORV_LOOPS_WITH, )
    #undef NORV_LOOP
    #define NORV_WITH_STORE_ELEMENT(outer, inner) \
        withStoreElements[NORV_INDEX(outer, inner)] = &&with_store_element_##outer##_##inner;
    #define NORV_WITH_STORE_ELEMENTS_AFTER(inner, unused) NORV_ACCUMULATING_OPERATIONS(NORV_WITH_STORE_ELEMENT, inner)
        NORV_ARITHMETIC_OPERATIONS(NORV_WITH_STORE_ELEMENTS_AFTER, )
    #undef NORV_WITH_STORE_ELEMENT
    #define NORV_COMPOUND(outer, inner)                                            \
        compounds[NORV_INDEX(outer, inner)] = &&compound_##outer##_##inner; \
        compoundsSame[NORV_INDEX(outer, inner)] = &&compound_same_##outer##_##inner;
    #define NORV_COMPOUNDS_AFTER(inner, unused) NORV_ACCUMULATING_OPERATIONS(NORV_COMPOUND, inner)
        NORV_ARITHMETIC_OPERATIONS(NORV_COMPOUNDS_AFTER, )
    #define NORV_PAIR_STORE_SAME(name, unused) \
        pairStoresSame[static_cast<int>(InlineOperation::name)] = &&pair_store_same_##name;
        NORV_ARITHMETIC_OPERATIONS(NORV_PAIR_STORE_SAME, )
    #undef NORV_PAIR_STORE_SAME
    #define NORV_BY_WHOLE(outer, unused)                                                       \
        compoundsByWhole[static_cast<int>(InlineOperation::outer)] = &&compound_by_whole_##outer; \
        compoundsSameByWhole[static_cast<int>(InlineOperation::outer)] = &&compound_same_by_whole_##outer;
        NORV_ACCUMULATING_OPERATIONS(NORV_BY_WHOLE, )
    #undef NORV_BY_WHOLE
    #define NORV_BY_WHOLE(outer, unused) testsByWhole[static_cast<int>(InlineOperation::outer)] = &&test_by_whole_##outer;
        NORV_COMPARISON_OPERATIONS(NORV_BY_WHOLE, )
    #undef NORV_BY_WHOLE
    #undef NORV_TEST
    #undef NORV_COMPOUND
    #undef NORV_INDEX
        const LoopTargets loopTargets{.opcodes = OPCODE_TARGETS,
                                      .inlineOps = INLINE_TARGETS,
                                      .nativeCall = &&call_native,
                                      .pair = PAIR,
                                      .pairStore = PAIR_STORE,
                                      .pairStoreSame = pairStoresSame,
                                      .pairStoreJump = PAIR_STORE_JUMP,
                                      .pairJump = PAIR_JUMP,
                                      .test = tests,
                                      .testByWhole = testsByWhole,
                                      .unaryTest = unaryTests,
                                      .compound = compounds,
                                      .compoundSame = compoundsSame,
                                      .compoundByWhole = compoundsByWhole,
                                      .compoundSameByWhole = compoundsSameByWhole,
                                      .loop = loops,
                                      .loopSame = loopsSame,
                                      .store = STORE,
                                      .jump = JUMP,
                                      .operand = OPERAND,
                                      .withOperand = WITH_OPERAND,
                                      .withByWhole = &&with_by_whole,
                                      .withJump = WITH_JUMP,
                                      .assign = &&assign,
                                      .operandReturn = &&operand_return,
                                      .element = &&element,
                                      .element2D = &&element2D,
                                      .elementKeep = &&elementKeep,
                                      .storeElementPop = &&storeElementPop,
                                      .withElement = WITH_ELEMENT,
                                      .withElementStore = WITH_ELEMENT_STORE,
                                      .storeElement = STORE_ELEMENT,
                                      .assignElement = &&assignElement,
                                      .elementThen = ELEMENT_THEN,
                                      .elementThenStore = ELEMENT_THEN_STORE,
                                      .withStoreElement = withStoreElements,
                                      .concatenate = &&concatenate,
                                      .appendConstant = &&append_constant,
                                      .appendVariable = &&append_variable,
                                      .storeStringPop = &&store_string_pop};
        std::vector<const void*> targets = instructionTargets(program.code, program.natives, loopTargets);
        std::vector<int> ops = inlineOperations(program.natives);
        std::vector<int32_t> locals = realOnlyLocals(program.functionInfos);
        // The tables grow with the program and live as long as the machine and its budget:
        // they count like its values.
        chargeMemory(allocationCost(vectorBytes(targets)) + allocationCost(vectorBytes(ops)) +
                     allocationCost(vectorBytes(locals)));
        targets_ = std::move(targets);
        inlineOps_ = std::move(ops);
        realLocals_ = std::move(locals);
    }
    const int* const inlineOps = inlineOps_.data();
    const std::vector<const void*>& targets = targets_;
    const int32_t* const realLocals = realLocals_.data();
    // Every instruction starts at a multiple of four bytes and owns the 8-byte target at twice
    // its byte offset into the table: one scaled address, no division, in the dispatch.
    static_assert(sizeof(const void*) == 8);
    const uintptr_t targetBase = reinterpret_cast<uintptr_t>(targets.data()) - 2 * reinterpret_cast<uintptr_t>(code);
    auto targetOf = [targetBase](const uint8_t* at) {
        return *reinterpret_cast<const void* const*>(targetBase + 2 * reinterpret_cast<uintptr_t>(at));
    };


#define NORV_DISPATCH()                         \
    if (--countdown == 0) goto check_time;      \
    goto* targetOf(ip)
#define NORV_NEXT(size) \
    ip += (size);       \
    NORV_DISPATCH()
// A conditional jump as a branch of its own with a dispatch on each side: chosen by a
// conditional move instead, the next dispatch would wait for the whole computation of the
// condition (a division, say) rather than run ahead on the predicted side.
#define NORV_BRANCH(jumps, offset, size) \
    if (jumps) {                         \
        ip += (offset);                  \
        NORV_DISPATCH();                 \
    }                                    \
    NORV_NEXT(size)

    const uint8_t* ip = start;
    RealRegisters reals{};
    reals.load(realStack);
    uint64_t executed = checkFirst ? 0 : INSTRUCTIONS_PER_CHECK;
    int32_t countdown = checkFirst ? 1 : INSTRUCTIONS_PER_CHECK + 1;
    NORV_DISPATCH();

check_time:
    reals.save(realStack);
    executing = ip;
    checkTime(executed);
    executed += INSTRUCTIONS_PER_CHECK;
    countdown = INSTRUCTIONS_PER_CHECK;
    goto* targetOf(ip);

// A fused run that may not run whole (the clock check falls inside it, or its push needs the
// stack to grow) runs its first instruction alone.
plain:
    goto* OPCODE_TARGETS[read<int32_t>(ip)];

op_PushReal:
    pushReal(*this, reals, ip, read<double>(ip + 12));
    NORV_NEXT(20);
op_MakeRealArray:
    throughStacks(*this, reals, ip, [this, ip] { makeArray<Type::RealArray>(*this, ip); });
    NORV_NEXT(16);
op_MakeRealArray2D:
    throughStacks(*this, reals, ip, [this, ip] { makeArray<Type::RealArray2D>(*this, ip); });
    NORV_NEXT(16);
op_PushString:
    onStrings(*this, ip, [this, ip] { stringStack.push(stringConstants[operand(ip)]); });
    NORV_NEXT(16);
op_MakeStringArray:
    throughStacks(*this, reals, ip, [this, ip] { makeArray<Type::StringArray>(*this, ip); });
    NORV_NEXT(16);
op_MakeStringArray2D:
    throughStacks(*this, reals, ip, [this, ip] { makeArray<Type::StringArray2D>(*this, ip); });
    NORV_NEXT(16);

op_IndexRealArray: {
    executing = ip;
    uint32_t index = plainIndex(reals.top[-1]);
    if (ip[12] != 0) --reals.top;
    RealArray* array = realArrayStack.top();
    checkIndex(index, array->items.size());
    pushReal(*this, reals, ip, array->items[index]);
    release(realArrayStack.pop());
    NORV_NEXT(16);
}
op_IndexRealArray2D: {
    executing = ip;
    uint32_t index = strictIndex(reals.top[-1]);
    if (ip[12] != 0) --reals.top;
    RealArray2D* matrix = realArray2DStack.top();
    checkIndex(index, matrix->items.size());
    realArrayStack.pushShared(matrix->items[index]);
    release(realArray2DStack.pop());
    NORV_NEXT(16);
}
op_IndexStringArray:
    throughStacks(*this, reals, ip, [this, ip] { indexElement<Type::StringArray, false>(*this, ip); });
    NORV_NEXT(16);
op_IndexStringArray2D:
    throughStacks(*this, reals, ip, [this, ip] { indexElement<Type::StringArray2D, false>(*this, ip); });
    NORV_NEXT(16);

op_PopReal:
    --reals.top;
    NORV_NEXT(12);
op_PopRealArray:
    throughStacks(*this, reals, ip, [this] { drop<Type::RealArray>(*this); });
    NORV_NEXT(12);
op_PopRealArray2D:
    throughStacks(*this, reals, ip, [this] { drop<Type::RealArray2D>(*this); });
    NORV_NEXT(12);
op_PopString:
    onStrings(*this, ip, [this] { drop<Type::String>(*this); });
    NORV_NEXT(12);
op_PopStringArray:
    throughStacks(*this, reals, ip, [this] { drop<Type::StringArray>(*this); });
    NORV_NEXT(12);
op_PopStringArray2D:
    throughStacks(*this, reals, ip, [this] { drop<Type::StringArray2D>(*this); });
    NORV_NEXT(12);

op_ClearReal:
    realVariable(functions, reals, ip) = 0.0;
    NORV_NEXT(20);
op_ClearRealArray:
    throughStacks(*this, reals, ip, [this, ip] { clear<Type::RealArray>(*this, ip); });
    NORV_NEXT(20);
op_ClearRealArray2D:
    throughStacks(*this, reals, ip, [this, ip] { clear<Type::RealArray2D>(*this, ip); });
    NORV_NEXT(20);
op_ClearString:
    onStrings(*this, ip, [this, ip] { clear<Type::String>(*this, ip); });
    NORV_NEXT(20);
op_ClearStringArray:
    throughStacks(*this, reals, ip, [this, ip] { clear<Type::StringArray>(*this, ip); });
    NORV_NEXT(20);
op_ClearStringArray2D:
    throughStacks(*this, reals, ip, [this, ip] { clear<Type::StringArray2D>(*this, ip); });
    NORV_NEXT(20);

op_LoadReal:
    pushReal(*this, reals, ip, realVariable(functions, reals, ip));
    NORV_NEXT(20);
op_LoadRealArray:
    executing = ip;
    load<Type::RealArray>(*this, ip);
    NORV_NEXT(20);
op_LoadRealArray2D:
    executing = ip;
    load<Type::RealArray2D>(*this, ip);
    NORV_NEXT(20);
op_LoadString:
    onStrings(*this, ip, [this, ip] { load<Type::String>(*this, ip); });
    NORV_NEXT(20);
op_LoadStringArray:
    throughStacks(*this, reals, ip, [this, ip] { load<Type::StringArray>(*this, ip); });
    NORV_NEXT(20);
op_LoadStringArray2D:
    throughStacks(*this, reals, ip, [this, ip] { load<Type::StringArray2D>(*this, ip); });
    NORV_NEXT(20);

op_StoreReal:
    realVariable(functions, reals, ip) = reals.top[-1];
    NORV_NEXT(20);
op_StoreRealArray:
    throughStacks(*this, reals, ip, [this, ip] { store<Type::RealArray>(*this, ip); });
    NORV_NEXT(20);
// The value is popped and pushed back, so the push needs no room.
op_StoreRealArrayElement: {
    double value = reals.top[-1];
    storeElementAt(*this, ip, reals.top[-2], value);
    reals.top[-2] = value;
    --reals.top;
    NORV_NEXT(20);
}
op_StoreRealArray2D:
    throughStacks(*this, reals, ip, [this, ip] { store<Type::RealArray2D>(*this, ip); });
    NORV_NEXT(20);
op_StoreRealArray2DRow:
    throughStacks(*this, reals, ip, [this, ip] { storeElement<Type::RealArray2D>(*this, ip); });
    NORV_NEXT(20);
op_StoreRealArray2DElement: {
    executing = ip;
    double value = reals.top[-1];
    uint32_t j = plainIndex(reals.top[-2]);
    uint32_t i = plainIndex(reals.top[-3]);
    uniqueElement(uniqueElement(variable<Type::RealArray2D>(*this, ip), i), j) = value;
    reals.top[-3] = value;
    reals.top -= 2;
    NORV_NEXT(20);
}
op_StoreString:
    onStrings(*this, ip, [this, ip] { store<Type::String>(*this, ip); });
    NORV_NEXT(20);
op_StoreStringArray:
    throughStacks(*this, reals, ip, [this, ip] { store<Type::StringArray>(*this, ip); });
    NORV_NEXT(20);
op_StoreStringArrayElement:
    throughStacks(*this, reals, ip, [this, ip] { storeElement<Type::StringArray>(*this, ip); });
    NORV_NEXT(20);
op_StoreStringArray2D:
    throughStacks(*this, reals, ip, [this, ip] { store<Type::StringArray2D>(*this, ip); });
    NORV_NEXT(20);
op_StoreStringArray2DRow:
    throughStacks(*this, reals, ip, [this, ip] { storeElement<Type::StringArray2D>(*this, ip); });
    NORV_NEXT(20);
op_StoreStringArray2DElement:
    throughStacks(*this, reals, ip, [this, ip] { storeElement2D<Type::StringArray2D>(*this, ip); });
    NORV_NEXT(20);

// The seven members differ only in what the handler pushes.
op_CallNativeVoid:
op_CallNativeReal:
op_CallNativeRealArray:
op_CallNativeRealArray2D:
op_CallNativeString:
op_CallNativeStringArray:
op_CallNativeStringArray2D:
    if (inlineOps[static_cast<uint32_t>(operand(ip))] < 0) goto call_native;
    goto* INLINE_TARGETS[inlineOps[static_cast<uint32_t>(operand(ip))]];
call_native:
    throughStacks(*this, reals, ip, [this, ip] { natives[operand(ip)](*this); });
    NORV_NEXT(16);

// String concatenation runs inline, and with the push of its right operand as one step (the
// string stack needs room for the push that the step skips); the store of a string that is
// then dropped moves it into the variable.
concatenate:
    onStrings(*this, ip, [this] { concatenateStrings(*this, nullptr); });
    NORV_NEXT(16);
append_constant:
    if (countdown < 2 || !hasRoom(stringStack)) goto plain;
    onStrings(*this, ip + 16, [this, ip] { stringStack.top().append(stringConstants[operand(ip)]); });
    countdown -= 1;
    NORV_NEXT(32);
append_variable:
    if (countdown < 2 || !hasRoom(stringStack)) goto plain;
    onStrings(*this, ip + 20, [this, ip] { stringStack.top().append(variable<Type::String>(*this, ip)); });
    countdown -= 1;
    NORV_NEXT(36);
store_string_pop:
    if (countdown < 2) goto plain;
    variable<Type::String>(*this, ip) = stringStack.pop();
    countdown -= 1;
    NORV_NEXT(32);
#define NORV_UNARY_TARGET(name)                     \
    inline_##name : applyUnary<RealOperation::name>(reals); \
    NORV_NEXT(16);
#define NORV_BINARY_TARGET(name)                     \
    inline_##name : applyBinary<RealOperation::name>(reals); \
    NORV_NEXT(16);
    NORV_INLINE_REAL_OPERATIONS(NORV_UNARY_TARGET, NORV_BINARY_TARGET)
#undef NORV_UNARY_TARGET
#undef NORV_BINARY_TARGET

// Fused runs: the countdown must cover the whole run, as if each instruction had been counted
// on its own, and every stack the run would push onto must have room for its deepest point, so
// that the stacks grow (and the memory budget is charged) at the same instructions as they
// would unfused; otherwise the first instruction runs alone. None of them can raise, and the
// values in between never touch the stack.
#define NORV_UNARY_FUSED(name)                                                         \
    operand_##name : if (countdown < 2 || !reals.room(1)) goto plain;                  \
    *reals.top++ = RealOperation::name(operandAt(functions, reals, ip));               \
    countdown -= 1;                                                                    \
    NORV_NEXT(36);
#define NORV_BINARY_FUSED(name)                                                        \
    pair_##name : if (countdown < 3 || !reals.room(2)) goto plain;                     \
    *reals.top++ = RealOperation::name(operandAt(functions, reals, ip),                \
                                       operandAt(functions, reals, ip + 20));          \
    countdown -= 2;                                                                    \
    NORV_NEXT(56);                                                                     \
    pair_store_##name : if (countdown < 5 || !reals.room(2)) goto plain;               \
    realVariable(functions, reals, ip + 56) = RealOperation::name(                     \
        operandAt(functions, reals, ip), operandAt(functions, reals, ip + 20));        \
    countdown -= 4;                                                                    \
    NORV_NEXT(88);                                                                     \
    pair_store_jump_##name : if (countdown < 6 || !reals.room(2)) goto plain;          \
    realVariable(functions, reals, ip + 56) = RealOperation::name(                     \
        operandAt(functions, reals, ip), operandAt(functions, reals, ip + 20));        \
    countdown -= 5;                                                                    \
    ip += 88 + operand(ip + 88);                                                       \
    NORV_DISPATCH();                                                                   \
    pair_jump_##name : if (countdown < 4 || !reals.room(2)) goto plain;                \
    countdown -= 3;                                                                    \
    NORV_BRANCH(RealOperation::name(operandAt(functions, reals, ip),                   \
                                    operandAt(functions, reals, ip + 20)) < 0.5,       \
                56 + operand(ip + 56), 72);                                            \
    store_##name : if (countdown < 3) goto plain;                                      \
    reals.top -= 2;                                                                    \
    realVariable(functions, reals, ip + 16) = RealOperation::name(reals.top[0], reals.top[1]); \
    countdown -= 2;                                                                    \
    NORV_NEXT(48);                                                                     \
    jump_##name : if (countdown < 2) goto plain;                                       \
    reals.top -= 2;                                                                    \
    countdown -= 1;                                                                    \
    NORV_BRANCH(RealOperation::name(reals.top[0], reals.top[1]) < 0.5, 16 + operand(ip + 16), 32); \
    with_##name : if (countdown < 2 || !reals.room(1)) goto plain;                     \
    reals.top[-1] = RealOperation::name(reals.top[-1], operandAt(functions, reals, ip)); \
    countdown -= 1;                                                                    \
    NORV_NEXT(36);                                                                     \
    with_jump_##name : if (countdown < 3 || !reals.room(1)) goto plain;                \
    --reals.top;                                                                       \
    countdown -= 2;                                                                    \
    NORV_BRANCH(RealOperation::name(reals.top[0], operandAt(functions, reals, ip)) < 0.5, \
                36 + operand(ip + 36), 52);
    NORV_INLINE_REAL_OPERATIONS(NORV_UNARY_FUSED, NORV_BINARY_FUSED)
#undef NORV_UNARY_FUSED
#undef NORV_BINARY_FUSED
// `a inner b`, compared with c; the deepest point is a and b on the stack. `LEFT` computes
// a inner b from the instructions at ip and ip + 20.
#define NORV_TEST_SHAPE(LABEL, outer, LEFT)                                              \
    LABEL : if (countdown < 6 || !reals.room(2)) goto plain;                             \
    countdown -= 5;                                                                      \
    NORV_BRANCH(RealOperation::outer(LEFT, operandAt(functions, reals, ip + 56)) < 0.5,  \
                92 + operand(ip + 92), 108);
#define NORV_TEST(outer, inner)                                                          \
    NORV_TEST_SHAPE(test_##outer##_##inner, outer,                                       \
                    RealOperation::inner(operandAt(functions, reals, ip), operandAt(functions, reals, ip + 20)))
    NORV_ARITHMETIC_OPERATIONS(NORV_TESTS_AFTER, )
#undef NORV_TEST
#undef NORV_TESTS_AFTER
// The same when the inner operation is % by a whole constant (x % 3 == 0).
#define NORV_BY_WHOLE(outer, unused)                                                     \
    NORV_TEST_SHAPE(test_by_whole_##outer, outer,                                        \
                    RealOperation::remainderByWhole(operandAt(functions, reals, ip), read<double>(ip + 32)))
    NORV_COMPARISON_OPERATIONS(NORV_BY_WHOLE, )
#undef NORV_BY_WHOLE
#undef NORV_TEST_SHAPE
// `inner a`, compared with b; the deepest point is the two operands of the comparison.
#define NORV_UNARY_TEST(outer, inner)                                                    \
    unary_test_##outer##_##inner : if (countdown < 5 || !reals.room(2)) goto plain;      \
    countdown -= 4;                                                                      \
    NORV_BRANCH(RealOperation::outer(RealOperation::inner(operandAt(functions, reals, ip)), \
                                     operandAt(functions, reals, ip + 36)) < 0.5,        \
                72 + operand(ip + 72), 88);
    NORV_MEASURING_OPERATIONS(NORV_UNARY_TESTS_AFTER, )
#undef NORV_UNARY_TEST
#undef NORV_UNARY_TESTS_AFTER
// `a op x[i]`: as `element`, after a first operand. The deepest point is a and the index on
// the reals and the array on its stack.
// With the store after it (s += x[i]), the value goes straight to the variable.
#define NORV_WITH_ELEMENT(name)                                                          \
    with_element_##name : {                                                              \
        if (countdown < 5 || !reals.room(2) || !hasRoom(realArrayStack)) goto plain;     \
        *reals.top++ = RealOperation::name(operandAt(functions, reals, ip), elementAt(*this, reals, ip + 20)); \
        countdown -= 4;                                                                  \
        NORV_NEXT(92);                                                                   \
    }                                                                                    \
    with_element_store_##name : {                                                        \
        if (countdown < 7 || !reals.room(2) || !hasRoom(realArrayStack)) goto plain;     \
        realVariable(functions, reals, ip + 92) =                                        \
            RealOperation::name(operandAt(functions, reals, ip), elementAt(*this, reals, ip + 20));    \
        countdown -= 6;                                                                  \
        NORV_NEXT(124);                                                                  \
    }
// `x[i] op= v` completed: the operation on the two top reals, stored at the index below them.
#define NORV_STORE_ELEMENT(name)                                                         \
    store_element_##name : {                                                             \
        if (countdown < 3) goto plain;                                                   \
        storeElementAt(*this, ip + 16, reals.top[-3],                                    \
                       RealOperation::name(reals.top[-2], reals.top[-1]));               \
        reals.top -= 3;                                                                  \
        countdown -= 2;                                                                  \
        NORV_NEXT(48);                                                                   \
    }
// An element combined into the value below it (x[i] - x[j]), or that and stored.
#define NORV_ELEMENT_THEN(name)                                                          \
    element_then_##name : {                                                              \
        if (countdown < 4 || !reals.room(1) || !hasRoom(realArrayStack)) goto plain;     \
        reals.top[-1] = RealOperation::name(reals.top[-1], elementAt(*this, reals, ip)); \
        countdown -= 3;                                                                  \
        NORV_NEXT(72);                                                                   \
    }                                                                                    \
    element_then_store_##name : {                                                        \
        if (countdown < 6 || !reals.room(1) || !hasRoom(realArrayStack)) goto plain;     \
        double value = RealOperation::name(reals.top[-1], elementAt(*this, reals, ip));  \
        --reals.top;                                                                     \
        realVariable(functions, reals, ip + 72) = value;                                 \
        countdown -= 5;                                                                  \
        NORV_NEXT(104);                                                                  \
    }
#define NORV_NONE(name)
    NORV_INLINE_REAL_OPERATIONS(NORV_NONE, NORV_ELEMENT_THEN)
    NORV_INLINE_REAL_OPERATIONS(NORV_NONE, NORV_WITH_ELEMENT)
    NORV_INLINE_REAL_OPERATIONS(NORV_NONE, NORV_STORE_ELEMENT)
#undef NORV_NONE
#undef NORV_WITH_ELEMENT
#undef NORV_ELEMENT_THEN
// x[i] outer= (v inner a) completed: the index and the left value below the right one, a from
// its instruction.
#define NORV_WITH_STORE_ELEMENT(outer, inner)                                            \
    with_store_element_##outer##_##inner : {                                             \
        if (countdown < 5 || !reals.room(1)) goto plain;                                 \
        double right = RealOperation::inner(reals.top[-1], operandAt(functions, reals, ip)); \
        storeElementAt(*this, ip + 52, reals.top[-3], RealOperation::outer(reals.top[-2], right)); \
        reals.top -= 3;                                                                  \
        countdown -= 4;                                                                  \
        NORV_NEXT(84);                                                                   \
    }
    NORV_ARITHMETIC_OPERATIONS(NORV_WITH_STORE_ELEMENTS_AFTER, )
#undef NORV_WITH_STORE_ELEMENT
#undef NORV_WITH_STORE_ELEMENTS_AFTER
#undef NORV_STORE_ELEMENT
// A loop's step, its jump back and the condition there: ten instructions, of which the step
// and the condition each have two operands on the stack at their deepest.
#define NORV_LOOP(comparison, step)                                                      \
    loop_##step##_##comparison : if (countdown < 10 || !reals.room(2)) goto plain;       \
    realVariable(functions, reals, ip + 56) =                                            \
        RealOperation::step(operandAt(functions, reals, ip), operandAt(functions, reals, ip + 20)); \
    ip += 88 + operand(ip + 88);                                                         \
    countdown -= 9;                                                                      \
    NORV_BRANCH(RealOperation::comparison(operandAt(functions, reals, ip),               \
                                          operandAt(functions, reals, ip + 20)) < 0.5,   \
                56 + operand(ip + 56), 72);
    NORV_STEP_OPERATIONS(NORV_LOOPS_WITH, )
#undef NORV_LOOP
// The same when the step and the condition load the variable stepped (i += 1 then i < n):
// its address is found once, and the condition compares the value just stored.
#define NORV_LOOP(comparison, step)                                                      \
    loop_same_##step##_##comparison : {                                                  \
        if (countdown < 10 || !reals.room(2)) goto plain;                                \
        double& counter = realVariable(functions, reals, ip);                            \
        double stepped = counter = RealOperation::step(counter, operandAt(functions, reals, ip + 20)); \
        ip += 88 + operand(ip + 88);                                                     \
        countdown -= 9;                                                                  \
        NORV_BRANCH(RealOperation::comparison(stepped, operandAt(functions, reals, ip + 20)) < 0.5, \
                    56 + operand(ip + 56), 72);                                          \
    }
    NORV_STEP_OPERATIONS(NORV_LOOPS_WITH, )
#undef NORV_LOOP
#undef NORV_LOOPS_WITH
// `a outer (b inner c)` stored; the deepest point is all three operands on the stack. `RIGHT`
// computes b inner c from the instructions at ip + 20 and ip + 40. In the SAME form the first
// operand loads the variable stored (a outer= b inner c), whose address is then found once.
#define NORV_COMPOUND_SHAPES(LABEL, SAME, outer, RIGHT)                                  \
    LABEL : if (countdown < 7 || !reals.room(3)) goto plain;                             \
    realVariable(functions, reals, ip + 92) = RealOperation::outer(operandAt(functions, reals, ip), RIGHT); \
    countdown -= 6;                                                                      \
    NORV_NEXT(124);                                                                      \
    SAME : {                                                                             \
        if (countdown < 7 || !reals.room(3)) goto plain;                                 \
        double right = RIGHT;                                                            \
        double& target = realVariable(functions, reals, ip);                             \
        target = RealOperation::outer(target, right);                                    \
        countdown -= 6;                                                                  \
        NORV_NEXT(124);                                                                  \
    }
#define NORV_COMPOUND(outer, inner)                                                      \
    NORV_COMPOUND_SHAPES(compound_##outer##_##inner, compound_same_##outer##_##inner, outer, \
                         RealOperation::inner(operandAt(functions, reals, ip + 20),      \
                                              operandAt(functions, reals, ip + 40)))
    NORV_ARITHMETIC_OPERATIONS(NORV_COMPOUNDS_AFTER, )
#undef NORV_COMPOUND
#undef NORV_COMPOUNDS_AFTER
// The same when the inner operation is % by a whole constant (a outer= b % 7).
#define NORV_BY_WHOLE(outer, unused)                                                     \
    NORV_COMPOUND_SHAPES(compound_by_whole_##outer, compound_same_by_whole_##outer, outer, \
                         RealOperation::remainderByWhole(operandAt(functions, reals, ip + 20), \
                                                         read<double>(ip + 52)))
    NORV_ACCUMULATING_OPERATIONS(NORV_BY_WHOLE, )
#undef NORV_BY_WHOLE
#undef NORV_COMPOUND_SHAPES
// The value below % by a whole constant.
with_by_whole:
    if (countdown < 2 || !reals.room(1)) goto plain;
    reals.top[-1] = RealOperation::remainderByWhole(reals.top[-1], read<double>(ip + 12));
    countdown -= 1;
    NORV_NEXT(36);
// a = a op b: the variable's address is found once.
#define NORV_PAIR_STORE_SAME(name, unused)                                               \
    pair_store_same_##name : {                                                           \
        if (countdown < 5 || !reals.room(2)) goto plain;                                 \
        double& target = realVariable(functions, reals, ip);                             \
        target = RealOperation::name(target, operandAt(functions, reals, ip + 20));      \
        countdown -= 4;                                                                  \
        NORV_NEXT(88);                                                                   \
    }
    NORV_ARITHMETIC_OPERATIONS(NORV_PAIR_STORE_SAME, )
#undef NORV_PAIR_STORE_SAME
assign:
    if (countdown < 3 || !reals.room(1)) goto plain;
    realVariable(functions, reals, ip + 20) = operandAt(functions, reals, ip);
    countdown -= 2;
    NORV_NEXT(52);
// `return x` from a function with only real variables: the value goes straight to where the
// activation's window began. Anything else (the main function, other variables) runs the two
// instructions one by one.
operand_return: {
    if (countdown < 2 || !reals.room(1) || frames.size() == 1) goto plain;
    const CallFrame& frame = frames.top();
    if (realLocals[static_cast<uint32_t>(frame.function)] < 0) goto plain;
    double result = operandAt(functions, reals, ip);
    ip = exitRealActivation(*this, reals.items, reals.top);
    *reals.top++ = result;
    countdown -= 1;
    NORV_DISPATCH();
}
// `x[i] = v` as a statement: index and value straight from their instructions.
assignElement: {
    if (countdown < 4 || !reals.room(2)) goto plain;
    storeElementAt(*this, ip + 40, operandAt(functions, reals, ip), operandAt(functions, reals, ip + 20));
    countdown -= 3;
    NORV_NEXT(72);
}
// Element reads of array variables: the array never goes on its stack, so its count is not
// touched. The index checks report at the index instructions, as they would unfused.
element: {
    if (countdown < 3 || !reals.room(1) || !hasRoom(realArrayStack)) goto plain;
    *reals.top++ = elementAt(*this, reals, ip);
    countdown -= 2;
    NORV_NEXT(56);
}
// As `element`, for a compound assignment: the index stays below the element for the store.
elementKeep: {
    if (countdown < 3 || !reals.room(2) || !hasRoom(realArrayStack)) goto plain;
    const RealArray* array = variable<Type::RealArray>(*this, ip);
    double x = operandAt(functions, reals, ip + 20);
    executing = ip + 40;
    uint32_t index = plainIndex(x);
    checkIndex(index, array->items.size());
    reals.top[0] = x;
    reals.top[1] = array->items[index];
    reals.top += 2;
    countdown -= 2;
    NORV_NEXT(56);
}
storeElementPop: {
    if (countdown < 2) goto plain;
    storeElementAt(*this, ip, reals.top[-2], reals.top[-1]);
    reals.top -= 2;
    countdown -= 1;
    NORV_NEXT(32);
}
element2D: {
    if (countdown < 5 || !reals.room(1) || !hasRoom(realArrayStack) || !hasRoom(realArray2DStack)) goto plain;
    const RealArray2D* matrix = variable<Type::RealArray2D>(*this, ip);
    double x = operandAt(functions, reals, ip + 20);
    executing = ip + 40;
    uint32_t i = strictIndex(x);
    checkIndex(i, matrix->items.size());
    const RealArray* row = matrix->items[i];
    double y = operandAt(functions, reals, ip + 56);
    executing = ip + 76;
    uint32_t j = plainIndex(y);
    checkIndex(j, row->items.size());
    *reals.top++ = row->items[j];
    countdown -= 4;
    NORV_NEXT(92);
}

// A function with only real variables whose locals fit gets its window without leaving the
// registers; any other goes through the stack objects.
op_CallFunction: {
    int32_t function = operand(ip);
    const FunctionInfo& info = functions[function];
    if (int32_t locals = realLocals[static_cast<uint32_t>(function)];
        locals >= 0 && reals.room(locals) && hasRoom(frames)) [[likely]] {
        enterRealActivation(*this, function, static_cast<uint32_t>(locals), ip + 16, reals.items, reals.top);
        ip = code + info.codeOffset;
        NORV_DISPATCH();
    }
    executing = ip;
    reals.save(realStack);
    ip = callFunction(function, ip + 16);
    reals.load(realStack);
    NORV_DISPATCH();
}
op_Jump:
    ip += operand(ip);
    NORV_DISPATCH();
// NaN is not below 0.5: it counts as true and does not jump.
op_JumpIfFalse:
    --reals.top;
    NORV_BRANCH(*reals.top < 0.5, operand(ip), 16);

// A return from the main function ends the run; its result stays for the destructor to
// release.
// The fast returns drop the activation's reals by moving the top; a real result goes where
// the window began, below the old top, so it needs no room.
op_ReturnVoid:
    if (frames.size() == 1) return reals.save(realStack);
    if (realLocals[static_cast<uint32_t>(frames.top().function)] >= 0)
        ip = exitRealActivation(*this, reals.items, reals.top);
    else
        ip = throughStacks(*this, reals, ip, [this] { return leaveFunction(); });
    NORV_DISPATCH();
op_ReturnReal:
    if (frames.size() == 1) return reals.save(realStack);
    if (realLocals[static_cast<uint32_t>(frames.top().function)] >= 0) {
        double result = reals.top[-1];
        ip = exitRealActivation(*this, reals.items, reals.top);
        *reals.top++ = result;
    } else {
        ip = throughStacks(*this, reals, ip, [this] { return returnWith<Type::Real>(); });
    }
    NORV_DISPATCH();
op_ReturnRealArray:
    if (frames.size() == 1) return reals.save(realStack);
    ip = throughStacks(*this, reals, ip, [this] { return returnWith<Type::RealArray>(); });
    NORV_DISPATCH();
op_ReturnRealArray2D:
    if (frames.size() == 1) return reals.save(realStack);
    ip = throughStacks(*this, reals, ip, [this] { return returnWith<Type::RealArray2D>(); });
    NORV_DISPATCH();
op_ReturnString:
    if (frames.size() == 1) return reals.save(realStack);
    ip = throughStacks(*this, reals, ip, [this] { return returnWith<Type::String>(); });
    NORV_DISPATCH();
op_ReturnStringArray:
    if (frames.size() == 1) return reals.save(realStack);
    ip = throughStacks(*this, reals, ip, [this] { return returnWith<Type::StringArray>(); });
    NORV_DISPATCH();
op_ReturnStringArray2D:
    if (frames.size() == 1) return reals.save(realStack);
    ip = throughStacks(*this, reals, ip, [this] { return returnWith<Type::StringArray2D>(); });
    NORV_DISPATCH();
#undef NORV_BRANCH
#undef NORV_NEXT
#undef NORV_DISPATCH
}

}  // namespace Norv
