#include "VmTestAssembler.h"

#include "engine/vm/RealOperations.h"
#include "engine/vm/StringOperations.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

using namespace Norv;
using namespace Norv::Testing;

namespace {

// The interpreter runs some short runs of real instructions as one step. Each instruction
// still counts on its own towards the clock check, so a time-out falls between the same two
// instructions whether or not they were fused, and a jump into the middle of a run works.
class FusedRunTest : public ::testing::Test {
protected:
    // x = x + 1 forever: LoadReal, PushReal, the add handler, StoreReal, PopReal, Jump. Each
    // instruction gets its own source position (its index), so the report names it.
    void countForever() {
        a.program.source = std::string(8, 'x');
        a.globals({1, 0, 0, 0, 0, 0});
        a.program.natives.push_back(realBinary<RealOperation::add>());
        a.at = {0, 1};
        a.var(OpCode::ClearReal, 0);
        int32_t loop = a.here();
        a.at = {1, 1};
        a.var(OpCode::LoadReal, 0);
        a.at = {2, 1};
        a.real(1);
        a.at = {3, 1};
        a.op(OpCode::CallNativeReal, 0);
        a.at = {4, 1};
        a.var(OpCode::StoreReal, 0);
        a.at = {5, 1};
        a.op(OpCode::PopReal);
        a.at = {6, 1};
        a.patch(a.op(OpCode::Jump, 0), loop);
    }

    // A program of `setup` instructions, at positions 0..setup-1, then a loop of `turn`
    // instructions at the positions after them: budgets of k * 1000 instructions for
    // k = 1..turn (turn coprime with 1000) stop it at every instruction of the turn, and the
    // time-out must be reported at that instruction.
    void expectCheckAtEveryInstruction(uint32_t setup, uint32_t turn) {
        for (uint32_t budget = 1000; budget <= 1000 * turn; budget += 1000) {
            VirtualMachine vm(a.program);
            vm.instructionBudget = budget;
            EXPECT_FALSE(vm.execute(5, report));
            EXPECT_EQ(report.pos, setup + (budget - setup) % turn) << budget;
        }
    }

    VmTestAssembler a;
    ErrorReport report;
};

// 1 + 6k instructions have run after k turns; the check after 1000 comes after 166 turns and
// 3 more instructions (LoadReal, PushReal, the add), so the time-out is reported at StoreReal.
TEST_F(FusedRunTest, ClockCheckFallsInsideARunWhereItWouldWithoutFusion) {
    countForever();
    VirtualMachine vm(a.program);
    vm.instructionBudget = 1000;
    EXPECT_FALSE(vm.execute(5, report));
    EXPECT_EQ(report.pos, 4u);
    for (uint64_t budget : {2000u, 3000u, 4000u, 5000u, 6000u}) {
        VirtualMachine again(a.program);
        again.instructionBudget = budget;
        EXPECT_FALSE(again.execute(5, report));
        EXPECT_EQ(report.pos, 1 + (budget - 1) % 6) << budget;
    }
}

// A loop whose turn is the longer runs: two tests ((i + 1) >= 0 and sqr(i) >= 0, never
// false), a negation whose value is dropped, a jump to the next instruction, an assignment
// (s = i + 1), a compound assignment (s = s + i * 2) and the step with its jump back
// (i = i + 1). The budgets put the check at every instruction of the
// turn in turn, and the report names that instruction.
TEST_F(FusedRunTest, ClockCheckFallsInsideLongerRunsWhereItWouldWithoutFusion) {
    a.program.source = std::string(20, 'x');
    a.globals({2, 0, 0, 0, 0, 0});
    auto native = [this](auto handler) {
        a.program.natives.push_back(handler);
        return static_cast<int32_t>(a.program.natives.size() - 1);
    };
    int32_t add = native(realBinary<RealOperation::add>());
    int32_t multiply = native(realBinary<RealOperation::multiply>());
    int32_t greaterEqual = native(realBinary<RealOperation::greaterEqual>());
    int32_t square = native(realUnary<RealOperation::square>());
    int32_t negate = native(realUnary<RealOperation::negate>());
    uint32_t next = 0;
    auto at = [&] { a.at = {next++, 1}; };
    at(), a.var(OpCode::ClearReal, 0);
    int32_t loop = a.here();
    at(), a.var(OpCode::LoadReal, 0);
    at(), a.real(1);
    at(), a.op(OpCode::CallNativeReal, add);
    at(), a.real(0);
    at(), a.op(OpCode::CallNativeReal, greaterEqual);
    at();
    int32_t exit = a.op(OpCode::JumpIfFalse, 0);
    at(), a.var(OpCode::LoadReal, 0);
    at(), a.op(OpCode::CallNativeReal, square);
    at(), a.real(0);
    at(), a.op(OpCode::CallNativeReal, greaterEqual);
    at();
    int32_t exitToo = a.op(OpCode::JumpIfFalse, 0);
    at(), a.var(OpCode::LoadReal, 0);
    at(), a.op(OpCode::CallNativeReal, negate);
    at(), a.op(OpCode::PopReal);
    at();
    int32_t toNext = a.op(OpCode::Jump, 0);
    a.patch(toNext, toNext + 16);
    at(), a.var(OpCode::LoadReal, 0);
    at(), a.real(1);
    at(), a.op(OpCode::CallNativeReal, add);
    at(), a.var(OpCode::StoreReal, 1);
    at(), a.op(OpCode::PopReal);
    at(), a.var(OpCode::LoadReal, 1);
    at(), a.var(OpCode::LoadReal, 0);
    at(), a.real(2);
    at(), a.op(OpCode::CallNativeReal, multiply);
    at(), a.op(OpCode::CallNativeReal, add);
    at(), a.var(OpCode::StoreReal, 1);
    at(), a.op(OpCode::PopReal);
    at(), a.var(OpCode::LoadReal, 0);
    at(), a.real(1);
    at(), a.op(OpCode::CallNativeReal, add);
    at(), a.var(OpCode::StoreReal, 0);
    at(), a.op(OpCode::PopReal);
    at(), a.patch(a.op(OpCode::Jump, 0), loop);
    int32_t end = a.op(OpCode::ReturnVoid);
    a.patch(exit, end);
    a.patch(exitToo, end);
    // Budgets count whole blocks of 1000; 1000 and 33 are coprime, so k * 1000 for k = 1..33
    // covers every instruction of the turn.
    constexpr uint32_t TURN = 33;
    for (uint32_t budget = 1000; budget <= 1000 * TURN; budget += 1000) {
        VirtualMachine vm(a.program);
        vm.instructionBudget = budget;
        EXPECT_FALSE(vm.execute(5, report));
        EXPECT_EQ(report.pos, 1 + (budget - 1) % TURN) << budget;
        EXPECT_EQ(vm.realStack.size(), 0u);
    }
}

// A counted loop, i = 0; while (i < 10^9) { s = 1; i = i + 1; }: the step, the jump back and
// the condition run as one step, and the check still falls between the same two instructions.
TEST_F(FusedRunTest, ClockCheckFallsInsideALoopStepWhereItWouldWithoutFusion) {
    a.program.source = std::string(16, 'x');
    a.globals({2, 0, 0, 0, 0, 0});
    a.program.natives.push_back(realBinary<RealOperation::add>());
    a.program.natives.push_back(realBinary<RealOperation::less>());
    uint32_t next = 0;
    auto at = [&] { a.at = {next++, 1}; };
    at(), a.var(OpCode::ClearReal, 0);
    int32_t loop = a.here();
    at(), a.var(OpCode::LoadReal, 0);
    at(), a.real(1e9);
    at(), a.op(OpCode::CallNativeReal, 1);
    at();
    int32_t exit = a.op(OpCode::JumpIfFalse, 0);
    at(), a.real(1);
    at(), a.var(OpCode::StoreReal, 1);
    at(), a.op(OpCode::PopReal);
    at(), a.var(OpCode::LoadReal, 0);
    at(), a.real(1);
    at(), a.op(OpCode::CallNativeReal, 0);
    at(), a.var(OpCode::StoreReal, 0);
    at(), a.op(OpCode::PopReal);
    at(), a.patch(a.op(OpCode::Jump, 0), loop);
    a.patch(exit, a.op(OpCode::ReturnVoid));
    constexpr uint32_t TURN = 13;  // coprime with 1000
    expectCheckAtEveryInstruction(1, TURN);
}

// while (c < 10^9) { t = s + i * 2; s = s - 1; t = s - 1; i = i + 1; }, once with i as c and
// once with t: the runs that store into the variable their first operand loads (and whose
// loop condition loads the variable stepped) have forms of their own, and the check falls
// between the same two instructions in either form.
class FusedRunOnOneVariableTest : public FusedRunTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(FusedRunOnOneVariableTest, ClockCheckFallsWhereItWouldWithoutFusion) {
    enum : int32_t { I, S, T };
    a.program.source = std::string(32, 'x');
    a.globals({3, 0, 0, 0, 0, 0});
    int32_t add = 0, multiply = 1, subtract = 2, less = 3;
    a.program.natives.push_back(realBinary<RealOperation::add>());
    a.program.natives.push_back(realBinary<RealOperation::multiply>());
    a.program.natives.push_back(realBinary<RealOperation::subtract>());
    a.program.natives.push_back(realBinary<RealOperation::less>());
    uint32_t next = 0;
    auto at = [&] { a.at = {next++, 1}; };
    auto store = [&](int32_t slot) {
        at(), a.var(OpCode::StoreReal, slot);
        at(), a.op(OpCode::PopReal);
    };
    for (int32_t slot : {I, S, T}) at(), a.var(OpCode::ClearReal, slot);
    int32_t loop = a.here();
    at(), a.var(OpCode::LoadReal, GetParam());
    at(), a.real(1e9);
    at(), a.op(OpCode::CallNativeReal, less);
    at();
    int32_t exit = a.op(OpCode::JumpIfFalse, 0);
    at(), a.var(OpCode::LoadReal, S);
    at(), a.var(OpCode::LoadReal, I);
    at(), a.real(2);
    at(), a.op(OpCode::CallNativeReal, multiply);
    at(), a.op(OpCode::CallNativeReal, add);
    store(T);
    for (int32_t target : {S, T}) {
        at(), a.var(OpCode::LoadReal, S);
        at(), a.real(1);
        at(), a.op(OpCode::CallNativeReal, subtract);
        store(target);
    }
    at(), a.var(OpCode::LoadReal, I);
    at(), a.real(1);
    at(), a.op(OpCode::CallNativeReal, add);
    store(I);
    at(), a.patch(a.op(OpCode::Jump, 0), loop);
    a.patch(exit, a.op(OpCode::ReturnVoid));
    constexpr uint32_t SETUP = 3, TURN = 27;  // coprime with 1000
    expectCheckAtEveryInstruction(SETUP, TURN);
}

INSTANTIATE_TEST_SUITE_P(ConditionOnTheCounterOrNot, FusedRunOnOneVariableTest, ::testing::Values(0, 2));

// while (i < 10^9) { s += i % 7; t = s - i % 7; if (i % 3 == 5) {} (i + s) % 7; i += 1; }: the
// runs whose % has a whole constant divisor have forms of their own, and the check falls
// between the same two instructions in them.
TEST_F(FusedRunTest, ClockCheckFallsInsideRemaindersByConstantsWhereItWouldWithoutFusion) {
    enum : int32_t { I, S, T };
    a.program.source = std::string(40, 'x');
    a.globals({3, 0, 0, 0, 0, 0});
    int32_t add = 0, subtract = 1, remainder = 2, less = 3, equal = 4;
    a.program.natives.push_back(realBinary<RealOperation::add>());
    a.program.natives.push_back(realBinary<RealOperation::subtract>());
    a.program.natives.push_back(realBinary<RealOperation::remainderOf>());
    a.program.natives.push_back(realBinary<RealOperation::less>());
    a.program.natives.push_back(realBinary<RealOperation::equal>());
    uint32_t next = 0;
    auto at = [&] { a.at = {next++, 1}; };
    auto call = [&](int32_t native) { at(), a.op(OpCode::CallNativeReal, native); };
    auto store = [&](int32_t slot) {
        at(), a.var(OpCode::StoreReal, slot);
        at(), a.op(OpCode::PopReal);
    };
    auto toNext = [&](OpCode jump) {
        at();
        int32_t from = a.op(jump, 0);
        a.patch(from, from + 16);
    };
    for (int32_t slot : {I, S, T}) at(), a.var(OpCode::ClearReal, slot);
    int32_t loop = a.here();
    at(), a.var(OpCode::LoadReal, I);
    at(), a.real(1e9);
    call(less);
    at();
    int32_t exit = a.op(OpCode::JumpIfFalse, 0);
    for (auto [outer, target] : {std::pair{add, S}, std::pair{subtract, T}}) {
        at(), a.var(OpCode::LoadReal, S);
        at(), a.var(OpCode::LoadReal, I);
        at(), a.real(7);
        call(remainder);
        call(outer);
        store(target);
    }
    at(), a.var(OpCode::LoadReal, I);
    at(), a.real(3);
    call(remainder);
    at(), a.real(5);
    call(equal);
    toNext(OpCode::JumpIfFalse);
    at(), a.var(OpCode::LoadReal, I);
    at(), a.var(OpCode::LoadReal, S);
    call(add);
    at(), a.real(7);
    call(remainder);
    at(), a.op(OpCode::PopReal);
    toNext(OpCode::Jump);
    at(), a.var(OpCode::LoadReal, I);
    at(), a.real(1);
    call(add);
    store(I);
    at(), a.patch(a.op(OpCode::Jump, 0), loop);
    a.patch(exit, a.op(OpCode::ReturnVoid));
    constexpr uint32_t SETUP = 3, TURN = 37;  // coprime with 1000
    expectCheckAtEveryInstruction(SETUP, TURN);
}

// A loop calling f(x) = x, whose body (LoadReal, ReturnReal) returns as one step: the check
// still falls between the same two instructions, inside the function too.
TEST_F(FusedRunTest, ClockCheckFallsInsideAReturnOfAVariable) {
    a.program.source = std::string(8, 'x');
    a.globals({1, 0, 0, 0, 0, 0});
    uint32_t next = 0;
    auto at = [&] { a.at = {next++, 1}; };
    at(), a.var(OpCode::ClearReal, 0);
    int32_t loop = a.here();
    at(), a.var(OpCode::LoadReal, 0);
    at(), a.op(OpCode::CallFunction, 1);
    at(), a.var(OpCode::StoreReal, 0);
    at(), a.op(OpCode::PopReal);
    at(), a.patch(a.op(OpCode::Jump, 0), loop);
    a.beginFunction("f", {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0});
    at(), a.var(OpCode::LoadReal, 0, 1);
    at(), a.op(OpCode::ReturnReal);
    // The instructions of a turn in the order they run.
    constexpr uint32_t TURN[] = {1, 2, 6, 7, 3, 4, 5};  // 7 is coprime with 1000
    for (uint32_t budget = 1000; budget <= 1000 * std::size(TURN); budget += 1000) {
        VirtualMachine vm(a.program);
        vm.instructionBudget = budget;
        EXPECT_FALSE(vm.execute(5, report));
        EXPECT_EQ(report.pos, TURN[(budget - 1) % std::size(TURN)]) << budget;
    }
}

// A loop over a real[] variable, v[0] += 2 * v[0]; v[0] = 1; s = s + v[0];
// s = v[0] + v[0] + v[0]; v[0] -= v[0] * 2: the element read that keeps its index, the operand
// and element with their operation, the operation stored into the element, the element
// assignment, the operand and element stored into a variable, an element combined with the
// value below it (and stored), and the operand, operation and operation stored into the
// element each run as one step.
TEST_F(FusedRunTest, ClockCheckFallsInsideElementRunsWhereItWouldWithoutFusion) {
    a.program.source = std::string(52, 'x');
    a.globals({1, 1, 0, 0, 0, 0});
    a.program.natives.push_back(realBinary<RealOperation::add>());
    a.program.natives.push_back(realBinary<RealOperation::multiply>());
    int32_t subtract = static_cast<int32_t>(a.program.natives.size());
    a.program.natives.push_back(realBinary<RealOperation::subtract>());
    uint32_t next = 0;
    auto at = [&] { a.at = {next++, 1}; };
    at(), a.real(1);
    at(), a.op(OpCode::MakeRealArray, 1);
    at(), a.var(OpCode::StoreRealArray, 0);
    at(), a.op(OpCode::PopRealArray);
    at(), a.var(OpCode::ClearReal, 0);
    int32_t loop = a.here();
    at(), a.var(OpCode::LoadRealArray, 0);
    at(), a.real(0);
    at(), a.index(OpCode::IndexRealArray, false);
    at(), a.real(2);
    at(), a.var(OpCode::LoadRealArray, 0);
    at(), a.real(0);
    at(), a.index(OpCode::IndexRealArray, true);
    at(), a.op(OpCode::CallNativeReal, 1);
    at(), a.op(OpCode::CallNativeReal, 0);
    at(), a.var(OpCode::StoreRealArrayElement, 0);
    at(), a.op(OpCode::PopReal);
    at(), a.real(0);
    at(), a.real(1);
    at(), a.var(OpCode::StoreRealArrayElement, 0);
    at(), a.op(OpCode::PopReal);
    at(), a.var(OpCode::LoadReal, 0);
    at(), a.var(OpCode::LoadRealArray, 0);
    at(), a.real(0);
    at(), a.index(OpCode::IndexRealArray, true);
    at(), a.op(OpCode::CallNativeReal, 0);
    at(), a.var(OpCode::StoreReal, 0);
    at(), a.op(OpCode::PopReal);
    auto element = [&](bool keep) {
        at(), a.var(OpCode::LoadRealArray, 0);
        at(), a.real(0);
        at(), a.index(OpCode::IndexRealArray, !keep);
    };
    element(false);
    element(false);
    at(), a.op(OpCode::CallNativeReal, 0);
    element(false);
    at(), a.op(OpCode::CallNativeReal, 0);
    at(), a.var(OpCode::StoreReal, 0);
    at(), a.op(OpCode::PopReal);
    element(true);
    element(false);
    at(), a.real(2);
    at(), a.op(OpCode::CallNativeReal, 1);
    at(), a.op(OpCode::CallNativeReal, subtract);
    at(), a.var(OpCode::StoreRealArrayElement, 0);
    at(), a.op(OpCode::PopReal);
    at(), a.patch(a.op(OpCode::Jump, 0), loop);
    constexpr uint32_t SETUP = 5, TURN = 47;  // 47 is coprime with 1000
    expectCheckAtEveryInstruction(SETUP, TURN);
}

// A loop over strings, s = s + "x"; t = "a" + s; u = "b" + ("c" + "d"): the concatenation
// with the push of its right operand (a constant or a variable), the concatenation alone and
// the store of a string that is then dropped each run as one step. With 30 string globals
// the push of "d" is the one that grows the string stack, so that run starts alone the first
// time.
TEST_F(FusedRunTest, ClockCheckFallsInsideStringRunsWhereItWouldWithoutFusion) {
    a.program.source = std::string(24, 'x');
    a.globals({0, 0, 0, 30, 0, 0});
    int32_t concatenate = static_cast<int32_t>(a.program.natives.size());
    a.program.natives.push_back(stringConcatenation());
    uint32_t next = 0;
    auto at = [&] { a.at = {next++, 1}; };
    auto storePop = [&](int32_t slot) {
        at(), a.var(OpCode::StoreString, slot);
        at(), a.op(OpCode::PopString);
    };
    auto concat = [&] { at(), a.op(OpCode::CallNativeString, concatenate); };
    at(), a.var(OpCode::ClearString, 0);
    at(), a.var(OpCode::ClearString, 1);
    at(), a.var(OpCode::ClearString, 2);
    int32_t loop = a.here();
    at(), a.var(OpCode::LoadString, 0);
    at(), a.string("x");
    concat();
    storePop(0);
    at(), a.string("a");
    at(), a.var(OpCode::LoadString, 0);
    concat();
    storePop(1);
    at(), a.string("b");
    at(), a.string("c");
    at(), a.string("d");
    concat();
    concat();
    storePop(2);
    at();
    int32_t toNext = a.op(OpCode::Jump, 0);
    a.patch(toNext, toNext + 16);
    at(), a.patch(a.op(OpCode::Jump, 0), loop);
    constexpr uint32_t SETUP = 3, TURN = 19;  // 19 is coprime with 1000
    expectCheckAtEveryInstruction(SETUP, TURN);
}

// The loop's jump lands on the PushReal inside the fused run: LoadReal x once, then
// (PushReal 1, add) repeated, so the stack holds x + n.
TEST_F(FusedRunTest, JumpIntoTheMiddleOfARun) {
    a.globals({1, 0, 0, 0, 0, 0});
    a.program.natives.push_back(realBinary<RealOperation::add>());
    a.var(OpCode::ClearReal, 0);
    a.var(OpCode::LoadReal, 0);
    int32_t loop = a.here();
    a.real(1);
    a.op(OpCode::CallNativeReal, 0);
    a.var(OpCode::StoreReal, 0);
    a.var(OpCode::LoadReal, 0);
    a.real(5);
    int32_t less = static_cast<int32_t>(a.program.natives.size());
    a.program.natives.push_back(realBinary<RealOperation::less>());
    a.op(OpCode::CallNativeReal, less);
    int32_t exit = a.op(OpCode::JumpIfFalse, 0);
    a.patch(exit, exit + 16 + 16);  // past itself and the jump back
    a.patch(a.op(OpCode::Jump, 0), loop);
    a.op(OpCode::ReturnVoid);
    VirtualMachine vm(a.program);
    ASSERT_TRUE(vm.execute(5, report)) << report.text;
    ASSERT_EQ(vm.realStack.size(), 2u);
    EXPECT_EQ(vm.realStack.at(0), 5.0);
    EXPECT_EQ(vm.realStack.at(1), 5.0);
}

}  // namespace
