/*
 * Checks how bytecode is lowered into records: which runs of instructions are fused into one
 * record, and what fusion must leave unchanged. Source text is compiled to a Program and lowered
 * twice, with fusion on and off, and the handler numbers in the records tell which rows were used.
 * Two further tests assemble bytecode by hand, because they need a jump into the middle of a run
 * and a separate source position for each instruction. The last of them also runs its program,
 * choosing fusion through an environment variable.
 */
#include "VmTestAssembler.h"

#include "engine/vm/Lowering.h"
#include "engine/vm/RealOperations.h"
#include "engine/vm/Superinstructions.h"
#include "library/Builtins.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Norv {
namespace {

using Testing::VmTestAssembler;

// A failed compilation is recorded together with its report but does not stop the test, so the
// caller goes on with whatever the program then holds. The Builtins object is gone once this
// returns; callers lower the Program without it.
Program compiled(const std::string& source) {
    Builtins builtins;
    Program program;
    ErrorReport report;
    EXPECT_TRUE(builtins.compile(source, program, report)) << report.text;
    return program;
}

// Walks from one instruction to the next, since instructions differ in size: the opcode read at
// each start gives the distance to the following one. The walk has to begin at the start of an
// instruction, as offset 0 is.
size_t instructionCount(const Program& program) {
    size_t n = 0;
    for (size_t at = 0; at < program.code.size(); at += sizeOf(static_cast<OpCode>(CodeBuffer::read<int32_t>(&program.code[at]))))
        ++n;
    return n;
}

// Turns handler numbers back into rows. From FUSED on, each row owns INLINE_OPERATION_COUNT
// consecutive numbers, so the division drops the operation within the row: FUSED + 2 *
// INLINE_OPERATION_COUNT + 1 gives row 2. Records numbered below FUSED are left out. Being a set,
// the result says whether a row occurs, not how often.
std::set<Superinstruction> rowsIn(const LoweredCode& lowered) {
    std::set<Superinstruction> rows;
    for (const Record& r : lowered.records)
        if (r.handler.id >= HandlerId::FUSED)
            rows.insert(static_cast<Superinstruction>((r.handler.id - HandlerId::FUSED) / INLINE_OPERATION_COUNT));
    return rows;
}

// Pairs a row with a short program whose bytecode contains the row's pattern at least once. Other
// rows may be formed from the same program.
struct RowCase {
    Superinstruction row;
    const char* source;
};

// Each row of the table, formed where the code generator emits its pattern; with fusion off,
// every instruction becomes a record of its own.
TEST(Superinstructions, EachRowIsFormedWhereItsPatternStands) {
    // These sources are compiled and lowered but not run, so a loop such as i += n with n still
    // zero cannot hang the test. Small differences select the row: i <= 3 stands for StepAndLoop
    // but i < 3 for StepAndLoopUnderConstant, and appending "a" is a byte append where "ab" is a
    // constant one. Some sources stand twice, as i - 1 + s does, because the two halves of the
    // expression fall to different rows.
    const RowCase cases[] = {
        {Superinstruction::StepAndLoop, "real i; for (i = 0; i <= 3; i += 1) {}"},
        {Superinstruction::StepAndLoopUnderConstant, "real i; for (i = 0; i < 3; i += 1) {}"},
        {Superinstruction::StepAndLoopUnderLocal, "real i, n; n = 3; for (i = 0; i < n; i += 1) {}"},
        {Superinstruction::StepAndLoopWhileSquareFits, "real i, n; n = 9; for (i = 3; sqr(i) <= n; i += 2) {}"},
        {Superinstruction::AccumulateRemainder, "real i, s; s += i % 7;"},
        {Superinstruction::StepLocal, "real i; i += 1;"},
        {Superinstruction::TestLocalConstant, "real i; while (i < 3) i += 1;"},
        {Superinstruction::TestLocalLocal, "real i, n; n = 3; while (i < n) i += 1;"},
        {Superinstruction::RemainderByWhole, "real i, s; s = i % 7 + s;"},
        {Superinstruction::RemainderOfTopByWhole, "real i, s; s = (i + s) % 7;"},
        {Superinstruction::LocalConstantOperation, "real i, s; s = i - 1 + s;"},
        {Superinstruction::OperationWithLocal, "real i, s; s = i - 1 + s;"},
        {Superinstruction::OperationWithConstant, "real i, s; s = (i - s) * 2;"},
        {Superinstruction::TestConstant, "real a, b; if (a * b == 0) a = 1;"},
        {Superinstruction::OperationStoreElement, "real[] v; real i, a; v = [1]; v[i] -= a * 2;"},
        {Superinstruction::ElementKeepingIndex, "real[] v; real i, a; v = [1]; v[i] -= a * 2;"},
        {Superinstruction::LocalLocalOperation, "real a, b, s; s = a * b + s;"},
        {Superinstruction::AddLocalProduct, "real a, b, s; s = a * a + a * b + 1;"},
        {Superinstruction::OperationStore, "real a, b, s; s = a * (b + s);"},
        {Superinstruction::OperationStoreOuter, "real s; function void f(real v) { s += v * 2; } f(1);"},
        {Superinstruction::CompareJump, "real a, b; if (a + 1 < b * 2) a = 1;"},
        {Superinstruction::TestWithLocal, "real a, b; if (a + 1 < b) a = 1;"},
        {Superinstruction::ElementOfMatrix, "real[][] m; real i, j, x; m = [[1]]; x = m[i][j];"},
        {Superinstruction::OperationWithElement, "real[] v; real i, x; v = [1]; x = (x + 1) * v[i];"},
        {Superinstruction::ElementsOperation, "real[] v; real i, j, x; v = [1]; x = v[i] - v[j] + 1;"},
        {Superinstruction::ElementsOperationStore, "real[] v; real i, j, x; v = [1]; x = v[i] - v[j];"},
        {Superinstruction::LocalOperationElement, "real[] v; real i, x; v = [1]; x = x * v[i] + 1;"},
        {Superinstruction::ElementOfArray, "real[] v; real i, x; v = [1]; x = v[i];"},
        {Superinstruction::StorePop, "real a, b; a = b + 1;"},
        {Superinstruction::UpdateElementByProduct, "real[] v; real i, a, b; v = [1]; v[i] += (a + 1) * b;"},
        {Superinstruction::UpdateElementByScaledElement,
         "real[] v, w; real i, j, a, b; v = [1, 2]; w = [2]; v[i + 1] -= a * w[j] * b;"},
        {Superinstruction::UpdateElementByElementProduct,
         "real[] v, w; real i, j, a; v = [1]; w = [2]; v[i] += a * w[j];"},
        {Superinstruction::AddLocalProductStore, "real a, b, s; s = a * a + a * b;"},
        {Superinstruction::UpdateElementByScaledElementWhole,
         "real[] v, w; real i, j, a, b; v = [1]; w = [2]; v[i] -= a * w[j] * b;"},
        {Superinstruction::StepByLocalAndLoop, "real i, n; for (i = 0; i < 3; i += n) {}"},
        {Superinstruction::StoreElementConstant, "real[] v; real i; v = [1]; v[i] = 0;"},
        {Superinstruction::StoreElementPop, "real[] v; real i, x; v = [1]; v[i] = x;"},
        {Superinstruction::LoadAppendByte, "string s; s = s + \"a\";"},
        {Superinstruction::LoadAppendConstant, "string s; s = s + \"ab\";"},
        {Superinstruction::AppendConstant, "string s; s = \"b\" + s + \"a\" + s;"},
        {Superinstruction::AppendByteStore, "string s; s = \"b\" + s + \"a\";"},
        {Superinstruction::AppendConstantStore, "string s; s = \"b\" + s + \"ab\";"},
        {Superinstruction::Concatenate, "string s; s = s + to_string(1);"},
        {Superinstruction::FindConstantFrom, "string s; real p; p = string_find(s, \"a\", p);"},
        {Superinstruction::AppendCharacterAt, "string s, t; real i; s = s + string_part(t, i, 1);"},
        {Superinstruction::StorePopString, "string s, t; s = t;"},
        {Superinstruction::AppendVariable, "string s, t; s = \"a\" + t;"},
        {Superinstruction::ReturnLocal, "function real f(real n) { return n; } f(1);"},
        {Superinstruction::CallWithArgument, "function real f(real n) { return n; } real k; f(k - 1);"},
        {Superinstruction::CallWithLocal, "function real f(real n) { return n; } real k; f(k);"},
        {Superinstruction::AccumulateRemainderOuter, "real s; function void f(real v) { s += v % 3; } f(1);"},
        {Superinstruction::StepOuter, "real s; function void f() { s += 1; } f();"},
        {Superinstruction::UpdateOuterWithOuter, "real s, t; function void f() { s -= t; } f();"},
        {Superinstruction::TestOuterOuter, "real s, t; function void f() { if (s > t) s = 1; } f();"},
        {Superinstruction::ReturnOperation, "function real f(real n) { return n * (n + 1); } f(1);"},
        {Superinstruction::ReturnConstant, "function real f(real n) { if (n < 2) return 1; return n; } f(1);"},
        {Superinstruction::TestRemainderLocalLocal, "real x, i; if (x % i == 0) x = 1;"},
        {Superinstruction::AccumulateMatrixProduct,
         "real[][] a, b; real i, j, k, s; a = [[1]]; b = [[2]]; s += a[i][k] * b[k][j];"},
        {Superinstruction::TestSquareLocal, "real i, x; while (sqr(i) <= x) i += 1;"},
        {Superinstruction::UnaryLocal, "real x, d; x = 2 / (d * sqrt(d));"},
    };
    for (const RowCase& c : cases) {
        Program program = compiled(c.source);
        // The set holds a row at most once, so 1 means present, however many records use it.
        EXPECT_EQ(rowsIn(lower(program, program.functionInfos.data(), true)).count(c.row), 1u) << c.source;
        // Lowering the same Program again makes the fusion flag the only difference between the
        // two results.
        LoweredCode plain = lower(program, program.functionInfos.data(), false);
        EXPECT_TRUE(rowsIn(plain).empty()) << c.source;
        // Equal counts show that no instruction was merged into another or dropped.
        EXPECT_EQ(plain.records.size(), instructionCount(program)) << c.source;
    }
}

// x = x + 1 forever, with a jump back into its middle (to the PushReal): the run that starts at
// the LoadReal must not be fused across the jump's target.
TEST(Superinstructions, ARunNeverSpansAJumpTarget) {
    VmTestAssembler a;
    a.program.source = std::string(8, 'x');
    a.globals({1, 0, 0, 0, 0, 0});
    // The first native gets index 0, which is the operand of the CallNativeReal below.
    a.program.natives.push_back(realBinary<RealOperation::add>());
    a.var(OpCode::ClearReal, 0);
    a.var(OpCode::LoadReal, 0);
    // Keeps the offset of the PushReal for the jump. Each pass arrives here with x on top of the
    // stack: from the LoadReal at first, later from the StoreReal, which leaves its value there.
    int32_t middle = a.real(1);
    a.op(OpCode::CallNativeReal, 0);
    a.var(OpCode::StoreReal, 0);
    // The jump is emitted with a placeholder target, then patched to the PushReal.
    a.patch(a.op(OpCode::Jump, 0), middle);
    LoweredCode lowered = lower(a.program, a.program.functionInfos.data(), true);
    const Record& jump = lowered.records.back();
    ASSERT_NE(jump.target, nullptr);
    // A record has to begin exactly at the PushReal. If the run from the LoadReal had swallowed
    // it, the jump would have no record at this offset to go to.
    EXPECT_EQ(jump.target->offset, static_cast<uint32_t>(middle));
    // ClearReal and LoadReal stand before the target, so they are not counted.
    EXPECT_EQ(jump.operands[3], 4);  // the loop's instructions: PushReal .. Jump
}

// A loop that only runs instructions of its own, each at a position of its own: whichever
// instruction the budget would fall on, the time-out is reported at the loop's first
// instruction, fused or not.
TEST(Superinstructions, TimeOutIsReportedAtTheLoopsFirstInstruction) {
    for (bool fusion : {true, false}) {
        VmTestAssembler a;
        // Eight characters cover the positions 0 to 6 given to the seven instructions below.
        a.program.source = std::string(8, 'x');
        a.globals({1, 0, 0, 0, 0, 0});
        a.program.natives.push_back(realBinary<RealOperation::add>());
        // Position and length for the instructions emitted next. ClearReal gets 0 and the loop
        // starts at 1, so a time-out charged to the wrong instruction shows in report.pos.
        a.at = {0, 1};
        a.var(OpCode::ClearReal, 0);
        a.at = {1, 1};
        int32_t loop = a.var(OpCode::LoadReal, 0);
        a.at = {2, 1};
        a.real(1);
        a.at = {3, 1};
        a.op(OpCode::CallNativeReal, 0);
        a.at = {4, 1};
        a.var(OpCode::StoreReal, 0);
        a.at = {5, 1};
        // StoreReal leaves its value, so without this pop the stack would grow by one number in
        // every pass.
        a.op(OpCode::PopReal);
        a.at = {6, 1};
        a.patch(a.op(OpCode::Jump, 0), loop);
        // Set before the machines below are built and run, replacing a value that is already
        // there.
        setenv("NORV_FUSION", fusion ? "1" : "0", 1);
        // One instruction precedes a loop of six, so 1000 instructions end (1000 - 1) % 6 = 3
        // instructions into a pass, 2000 end 1 into it and 7000 end 3 into it. None of these is a
        // pass boundary, yet the report has to name the loop's start.
        for (uint64_t budget : {1000u, 2000u, 7000u}) {
            VirtualMachine vm(a.program);
            vm.instructionBudget = budget;
            ErrorReport report;
            EXPECT_FALSE(vm.execute(5, report));
            EXPECT_EQ(report.pos, 1u) << budget;
        }
        // Later tests in this process must not inherit the setting. The EXPECT checks above do not
        // leave the function, so this line is reached even when they fail.
        unsetenv("NORV_FUSION");
    }
}

}  // namespace
}  // namespace Norv
