/*
 * Runs small hand-assembled bytecode programs on the virtual machine and inspects what they leave
 * behind: the stacks, the frames, reference counts and the error report. A test emits instructions
 * through the assembler, patches jump targets once they are known, and then executes. Values of
 * each type live on a stack of their own with the globals at the bottom, so expected stack
 * contents begin with the globals. Limits on memory, instructions or the clock have to be set
 * between building the machine and execute, so those tests build it themselves instead of calling
 * run().
 */
#include "VmTestAssembler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <limits>
#include <new>

using namespace Norv;
using namespace Norv::Testing;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// A test fills the assembler, calls run() or builds the machine itself, and then reads the machine
// and the report. Each test gets a new fixture object, so nothing carries over between them.
class VmTest : public ::testing::Test {
protected:
    // Runs the assembled program on a machine that the test can inspect afterwards.
    bool run() {
        // Built only now, when the program is complete. The 5 passed to execute is the time limit
        // in seconds.
        machine = std::make_unique<VirtualMachine>(a.program);
        return machine->execute(5, report);
    }
    // Valid only once the machine has been built; before that the pointer is null.
    VirtualMachine& vm() { return *machine; }

    // A native for a binary real operator, popping its arguments last first.
    int32_t binary(double (*f)(double, double)) {
        // The returned number is the native's index, to be used as the operand of CallNativeReal.
        // The right operand was pushed last, so it comes off first.
        return a.native([f](VirtualMachine& m) {
            double right = m.realStack.pop();
            double left = m.realStack.pop();
            m.realStack.push(f(left, right));
        });
    }

    // Copies the real stack from the bottom up. Real globals come first, then whatever the program
    // left above them.
    std::vector<double> reals() {
        std::vector<double> out;
        for (uint32_t i = 0; i < vm().realStack.size(); ++i) out.push_back(vm().realStack.at(i));
        return out;
    }

    VmTestAssembler a;
    ErrorReport report;
    // Declared after the assembler so that it is destroyed first, while the program it was built
    // from still exists.
    std::unique_ptr<VirtualMachine> machine;
};

// Copies the items into a vector, so that a test can compare contents where comparing the pointers
// would compare identity.
std::vector<double> itemsOf(const RealArray* array) { return {array->items.begin(), array->items.end()}; }

// Exposes the representation, because == cannot tell -0.0 from 0.0 and does not find a NaN equal
// to itself.
uint64_t bitsOf(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

TEST_F(VmTest, EmptyMainLeavesStacksEmpty) {
    a.op(OpCode::ReturnVoid);
    ASSERT_TRUE(run());
    EXPECT_EQ(vm().realStack.size(), 0u);
    EXPECT_EQ(vm().stringStack.size(), 0u);
    // The frame of main is still there after the run; only called functions remove theirs.
    EXPECT_EQ(vm().frames.size(), 1u);
    EXPECT_TRUE(report.text.empty());
}

TEST_F(VmTest, PushRealIsBitExact) {
    // Includes a NaN whose quiet bit is clear and whose low bits are set. Arithmetic on it could
    // change those bits, so pushing it has to be a plain copy.
    const double values[] = {-0.0, Inf, -Inf, NaN, std::bit_cast<double>(0x7ff4000000000123ull), 3.5};
    for (double x : values) a.real(x);
    a.op(OpCode::ReturnVoid);
    ASSERT_TRUE(run());
    ASSERT_EQ(vm().realStack.size(), std::size(values));
    for (uint32_t i = 0; i < std::size(values); ++i) EXPECT_EQ(bitsOf(vm().realStack.at(i)), bitsOf(values[i]));
}

TEST_F(VmTest, GlobalsStartAsDefaults) {
    // The six counts are, in order, real, real[], real[][], string, string[] and string[][]. The
    // same order is used for the parameters and variables of functions.
    a.globals({2, 1, 1, 2, 1, 1});
    a.op(OpCode::ReturnVoid);
    ASSERT_TRUE(run());
    EXPECT_EQ(vm().realStack.size(), 2u);
    // Pointer comparison: an array variable starts out pointing to the shared empty array of its
    // type, not to null or to an empty array of its own.
    EXPECT_EQ(vm().realArrayStack.at(0), emptyArray<RealArray>());
    EXPECT_EQ(vm().realArray2DStack.at(0), emptyArray<RealArray2D>());
    EXPECT_EQ(vm().stringStack.at(1), String());
    EXPECT_EQ(vm().stringArrayStack.at(0), emptyArray<StringArray>());
    EXPECT_EQ(vm().stringArray2DStack.at(0), emptyArray<StringArray2D>());
}

// Globals that do not fit in the budget end the run with a report at the first instruction,
// like any other allocation failure.
TEST_F(VmTest, GlobalsBeyondTheBudgetAreReported) {
    // With a limit of 1 MiB, 100,000 strings would have to fit in about ten bytes each.
    a.globals({0, 0, 0, 100'000, 0, 0});
    a.op(OpCode::ReturnVoid);
    // Built here and not by run(), since the limit has to be in place before execute sets up the
    // globals.
    machine = std::make_unique<VirtualMachine>(a.program);
    vm().memoryLimit = uint64_t{1} << 20;
    EXPECT_FALSE(vm().execute(5, report));
    EXPECT_EQ(report.text, "Error: Internal exception (std::bad_alloc).\n\nLine 1, pos 0:\nx\n^");
    // No part of the string globals is left behind when setting them up fails.
    EXPECT_EQ(vm().stringStack.size(), 0u);
}

// Peak resident memory of this process since the last reset, in KiB (0 where unknown).
long peakResidentKiB() {
    // Where the file does not exist, the first getline fails and the function returns 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The lowered form of a long program is many times its code. Lowering charges what it will
// hold before allocating it, so a program that does not fit fails without the allocations
// first going past the limit.
TEST_F(VmTest, LoweringBeyondTheBudgetFailsBeforeAllocating) {
    // Makes 400,000 instructions, which leaves less than 42 bytes of the 16 MiB for the lowered
    // form of each. Every push is popped at once, so the values themselves would need almost no
    // room.
    for (int i = 0; i < 200'000; ++i) {
        a.real(1);
        a.op(OpCode::PopReal);
    }
    a.op(OpCode::ReturnVoid);
    machine = std::make_unique<VirtualMachine>(a.program);
    constexpr uint64_t LIMIT = uint64_t{16} << 20;
    vm().memoryLimit = LIMIT;
    // Writing 5 resets the peak to the present size.
    bool peakKnown = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
    // Read after the program and machine exist, so their memory does not count in the difference
    // below.
    long before = peakResidentKiB();
    EXPECT_FALSE(vm().execute(5, report));
    // rfind with start 0 can match only at the beginning, which makes this a test for a prefix.
    // The rest of the report is not compared.
    EXPECT_EQ(report.text.rfind("Error: Internal exception (std::bad_alloc).", 0), 0u) << report.text;
    // By now the failure itself has been checked; only the comparison of memory is skipped.
    if (!peakKnown || before == 0) GTEST_SKIP() << "no peak resident size to compare";
    // The shift by 10 turns bytes into KiB, the unit of peakResidentKiB: the peak may grow by less
    // than 16384.
    EXPECT_LT(peakResidentKiB() - before, static_cast<long>(LIMIT >> 10));
}

// The ReturnVoid stands inside a loop, with code after it. JumpIfFalse pops the 1 and does not
// jump, so the return is reached in the first pass and only the 1 pushed before the loop remains.
// A 2 on the stack would mean that the run had gone on past the loop.
TEST_F(VmTest, ReturnInMainEndsTheRunAtOnce) {
    a.real(1);
    int32_t loop = a.here();
    a.real(1);
    // The exit is not known yet, so the target is a placeholder until the patch after the loop.
    int32_t exit = a.op(OpCode::JumpIfFalse, 0);
    a.op(OpCode::ReturnVoid);
    a.patch(a.op(OpCode::Jump, 0), loop);
    a.patch(exit, a.here());
    a.real(2);
    a.op(OpCode::ReturnVoid);
    ASSERT_TRUE(run());
    EXPECT_EQ(reals(), std::vector<double>{1});
}

TEST_F(VmTest, JumpIfFalseJudgesAgainstOneHalf) {
    // The jump is taken when the condition is less than 0.5, so 0.5 itself counts as true. A NaN
    // is not less than anything and therefore does not jump.
    struct Case {
        double condition;
        bool jumps;
    } cases[] = {{0.49, true}, {0.5, false}, {NaN, false}, {-Inf, true}, {Inf, false}, {-0.0, true}};
    for (auto c : cases) {
        VmTestAssembler fresh;
        fresh.real(c.condition);
        int32_t jump = fresh.op(OpCode::JumpIfFalse, 0);
        fresh.real(1);  // reached only without the jump
        fresh.patch(jump, fresh.here());
        fresh.op(OpCode::ReturnVoid);
        ErrorReport r;
        VirtualMachine m(fresh.program);
        ASSERT_TRUE(m.execute(5, r));
        // The condition is popped either way, so the stack holds the 1 or nothing.
        EXPECT_EQ(m.realStack.size(), c.jumps ? 0u : 1u) << c.condition;
    }
}

// Loads and stores are seen through what they leave. The reals end as the variables 0 and 7, then
// the 7 kept by the store, then the loaded 7 and 0. For strings, variable 0 is cleared last, while
// variable 1 and the loaded value keep "s".
TEST_F(VmTest, VariablesOfEveryTypeClearLoadStoreAndPop) {
    a.globals({2, 0, 0, 2, 0, 0});
    a.var(OpCode::ClearReal, 0);
    a.real(7);
    a.var(OpCode::StoreReal, 1);   // value stays
    a.var(OpCode::LoadReal, 1);
    a.var(OpCode::LoadReal, 0);
    a.string("s");
    a.var(OpCode::StoreString, 0);
    a.op(OpCode::PopString);
    a.var(OpCode::LoadString, 0);
    a.var(OpCode::StoreString, 1);
    a.var(OpCode::ClearString, 0);
    a.op(OpCode::ReturnVoid);
    ASSERT_TRUE(run());
    EXPECT_EQ(reals(), (std::vector<double>{0, 7, 7, 7, 0}));
    ASSERT_EQ(vm().stringStack.size(), 3u);
    EXPECT_EQ(vm().stringStack.at(0), String());
    EXPECT_EQ(vm().stringStack.at(1), String("s"));
    EXPECT_EQ(vm().stringStack.at(2), String("s"));
}

// The array's count goes 1 when made, 3 after both stores, 2 after the pop, 3 after the load,
// unchanged by the store into its own cell, and 2 once variable 1 is cleared.
TEST_F(VmTest, ArrayStoresShareAndClearsRelease) {
    a.globals({0, 2, 0, 0, 0, 0});
    a.real(1);
    a.op(OpCode::MakeRealArray, 1);
    a.var(OpCode::StoreRealArray, 0);
    a.var(OpCode::StoreRealArray, 1);
    a.op(OpCode::PopRealArray);
    a.var(OpCode::LoadRealArray, 0);
    a.var(OpCode::StoreRealArray, 0);  // the cell into itself
    a.var(OpCode::ClearRealArray, 1);
    a.op(OpCode::ReturnVoid);
    ASSERT_TRUE(run());
    RealArray* first = vm().realArrayStack.at(0);
    EXPECT_EQ(itemsOf(first), std::vector<double>{1});
    EXPECT_EQ(first->refCount, 2);  // variable 0 and the loaded copy on top
    // Clearing puts the shared empty array back, as at the start, so the variable still points to
    // an array.
    EXPECT_EQ(vm().realArrayStack.at(1), emptyArray<RealArray>());
}

// A load pushes a copy of an entry of the very stack it pushes onto; at full capacity the
// push moves the entries, so the value must already have been taken.
TEST_F(VmTest, LoadsIntoAFullStackCopyBeforeGrowing) {
    constexpr int32_t full = VmStack<double>::INITIAL_CAPACITY;
    a.globals({full, full, 0, full, 0, 0});
    a.string("text");
    a.var(OpCode::StoreString, 0);
    a.op(OpCode::PopString);
    a.real(1);
    a.op(OpCode::MakeRealArray, 1);
    a.var(OpCode::StoreRealArray, 0);
    a.op(OpCode::PopRealArray);
    a.real(4.5);
    a.var(OpCode::StoreReal, 0);
    a.op(OpCode::PopReal);
    a.var(OpCode::LoadReal, 0);
    a.var(OpCode::LoadRealArray, 0);
    a.var(OpCode::LoadString, 0);
    a.op(OpCode::ReturnVoid);
    ASSERT_TRUE(run());
    EXPECT_EQ(vm().realStack.top(), 4.5);
    // The same pointer, not just equal items: loading an array shares it.
    EXPECT_EQ(vm().realArrayStack.top(), vm().realArrayStack.at(0));
    EXPECT_EQ(vm().stringStack.top(), String("text"));
}

// The array takes the top three strings with the deepest of them as item 0, which gives a, b, c.
// The "z" below them is not touched.
TEST_F(VmTest, MakeStringArrayTakesTheDeepestFirst) {
    a.string("z");
    a.string("a");
    a.string("b");
    a.string("c");
    a.op(OpCode::MakeStringArray, 3);
    // A count of zero takes nothing from the stack and yields the shared empty array.
    a.op(OpCode::MakeStringArray, 0);
    a.op(OpCode::ReturnVoid);
    ASSERT_TRUE(run());
    ASSERT_EQ(vm().stringStack.size(), 1u);
    StringArray* built = vm().stringArrayStack.at(0);
    ASSERT_EQ(built->items.size(), 3u);
    EXPECT_EQ(built->items[0], String("a"));
    EXPECT_EQ(built->items[2], String("c"));
    EXPECT_EQ(vm().stringArrayStack.at(1), emptyArray<StringArray>());
}

// Both rows of m and variable 0 refer to the same r. Storing to m[0][0] therefore gives row 0 an
// array of its own, [9, 2], while r stays [1, 2]. Its count falls from 3 to 2: the variable and
// row 1.
TEST_F(VmTest, Make2DArraySharesItsRows) {
    a.globals({0, 1, 1, 0, 0, 0});
    a.real(1);
    a.real(2);
    a.op(OpCode::MakeRealArray, 2);
    a.var(OpCode::StoreRealArray, 0);
    a.var(OpCode::LoadRealArray, 0);
    a.op(OpCode::MakeRealArray2D, 2);  // [r, r]
    a.var(OpCode::StoreRealArray2D, 0);
    // Leaves the variable as the only owner of m, so just the row has to be copied by the store
    // below.
    a.op(OpCode::PopRealArray2D);
    a.real(0);
    a.real(0);
    a.real(9);
    a.var(OpCode::StoreRealArray2DElement, 0);  // m[0][0] = 9
    a.op(OpCode::ReturnVoid);
    ASSERT_TRUE(run());
    RealArray* r = vm().realArrayStack.at(0);
    RealArray2D* m = vm().realArray2DStack.at(0);
    EXPECT_EQ(itemsOf(r), (std::vector<double>{1, 2}));
    EXPECT_EQ(itemsOf(m->items[0]), (std::vector<double>{9, 2}));
    EXPECT_EQ(m->items[1], r);
    EXPECT_EQ(r->refCount, 2);
    EXPECT_EQ(reals(), std::vector<double>{9});
}

// The array is consumed in both forms. What remains is [20] when the index is popped and [1, 20]
// when it is kept.
TEST_F(VmTest, IndexLeavesOrPopsTheIndex) {
    for (bool popIndex : {false, true}) {
        VmTestAssembler fresh;
        for (double x : {10, 20, 30}) fresh.real(x);
        fresh.op(OpCode::MakeRealArray, 3);
        fresh.real(1);
        fresh.index(OpCode::IndexRealArray, popIndex);
        fresh.op(OpCode::ReturnVoid);
        ErrorReport r;
        VirtualMachine m(fresh.program);
        ASSERT_TRUE(m.execute(5, r));
        EXPECT_EQ(m.realArrayStack.size(), 0u);
        EXPECT_EQ(m.realStack.top(), 20);
        EXPECT_EQ(m.realStack.size(), popIndex ? 1u : 2u);
    }
}

// Goes down one level at a time: [["x", "y"]] indexed with 0 gives the row, and that indexed with
// 1 gives "y". The real matrix [[5]] stops at the row, so that its reference count can be checked.
TEST_F(VmTest, IndexOfEachArrayType) {
    a.string("x");
    a.string("y");
    a.op(OpCode::MakeStringArray, 2);
    a.op(OpCode::MakeStringArray2D, 1);
    a.real(0);
    a.index(OpCode::IndexStringArray2D, true);
    a.real(1);
    a.index(OpCode::IndexStringArray, true);
    a.real(5);
    a.op(OpCode::MakeRealArray, 1);
    a.op(OpCode::MakeRealArray2D, 1);
    a.real(0);
    a.index(OpCode::IndexRealArray2D, true);
    a.op(OpCode::ReturnVoid);
    ASSERT_TRUE(run());
    EXPECT_EQ(vm().stringStack.top(), String("y"));
    EXPECT_EQ(vm().stringStack.size(), 1u);
    EXPECT_EQ(vm().stringArray2DStack.size(), 0u);
    EXPECT_EQ(itemsOf(vm().realArrayStack.top()), std::vector<double>{5});
    EXPECT_EQ(vm().realArrayStack.top()->refCount, 1);  // the 2D array is gone
}

// The plain conversion (element reads and stores) and the strict one (rows of real[][]).
struct IndexCase {
    double index;
    int plain;   // selected element of [0, 1, 2, 3, 4], or -1 for "Index out of bounds."
    int strict;
};

// Runs its test once for each entry of the table below, through both conversions.
class IndexConversionTest : public ::testing::TestWithParam<IndexCase> {};

// Reads element `index` of a five-element real[] (strict = false) or row `index` of a
// five-row real[][] whose rows are [k], returning the selected number or -1 on the error.
int select(double index, bool strict) {
    VmTestAssembler a;
    // Element k holds k, so the number read back names the element that was selected. In the
    // strict form it is wrapped into a row of one.
    for (int k = 0; k < 5; ++k) {
        a.real(k);
        if (strict) a.op(OpCode::MakeRealArray, 1);
    }
    a.op(strict ? OpCode::MakeRealArray2D : OpCode::MakeRealArray, 5);
    a.real(index);
    a.index(strict ? OpCode::IndexRealArray2D : OpCode::IndexRealArray, true);
    // Takes the number out of the selected row. Index 0 is valid for every row, so a failure can
    // only come from the index under test.
    if (strict) {
        a.real(0);
        a.index(OpCode::IndexRealArray, true);
    }
    a.op(OpCode::ReturnVoid);
    ErrorReport report;
    VirtualMachine vm(a.program);
    if (!vm.execute(5, report)) {
        // A run that failed for some other reason would also return -1, so the message is checked
        // first.
        EXPECT_EQ(report.text.rfind("Error: Index out of bounds.\n\n", 0), 0u) << report.text;
        return -1;
    }
    return static_cast<int>(vm.realStack.top());
}

TEST_P(IndexConversionTest, SelectsTheRoundedElement) {
    EXPECT_EQ(select(GetParam().index, false), GetParam().plain) << GetParam().index;
    EXPECT_EQ(select(GetParam().index, true), GetParam().strict) << GetParam().index;
}

// Halves go to the even neighbour: 0.5 to 0, 1.5 and 2.5 to 2, 3.5 to 4. 4.6 rounds to 5 and is
// out of range. Only -0.49995 separates the two conversions: the plain one takes it as 0, the
// strict one refuses it. The values around 2^32 would become 0 or 1 if cut to 32 bits, and the
// last two do the same from 2^52, where doubles have no fraction left.
INSTANTIATE_TEST_SUITE_P(VmTest, IndexConversionTest,
                         ::testing::Values(IndexCase{2.5, 2, 2}, IndexCase{3.5, 4, 4},
                                           IndexCase{-0.4, 0, 0}, IndexCase{-0.6, -1, -1},
                                           IndexCase{-0.49995, 0, -1}, IndexCase{4.6, -1, -1},
                                           IndexCase{NaN, -1, -1}, IndexCase{Inf, -1, -1},
                                           IndexCase{-Inf, -1, -1}, IndexCase{4294967296.0, -1, -1},
                                           IndexCase{4294967297.0, -1, -1},
                                           IndexCase{-4294967295.0, -1, -1}, IndexCase{-1, -1, -1},
                                           IndexCase{0.5, 0, 0}, IndexCase{1.5, 2, 2}, IndexCase{4.4, 4, 4},
                                           IndexCase{-0.25, 0, 0}, IndexCase{-0.0, 0, 0},
                                           IndexCase{-4503599627370496.0, -1, -1},
                                           IndexCase{4503599627370497.0, -1, -1}));

// After the pop, a and b share one array. The first store gives a its own copy, and the second
// finds that copy unshared and writes in place.
TEST_F(VmTest, StoreElementCopiesASharedArrayOnce) {
    a.globals({0, 2, 0, 0, 0, 0});
    for (double x : {1, 2, 3}) a.real(x);
    a.op(OpCode::MakeRealArray, 3);
    a.var(OpCode::StoreRealArray, 0);  // b
    a.var(OpCode::StoreRealArray, 1);  // a = b
    a.op(OpCode::PopRealArray);
    RealArray* afterFirstStore = nullptr;
    // Notes which array a refers to between the two stores. The pointer is only compared later,
    // and the variable still holds that array if the second store made no copy.
    int32_t capture = a.native([&](VirtualMachine& m) { afterFirstStore = m.realArrayStack.at(1); });
    a.real(0);
    a.real(5);
    a.var(OpCode::StoreRealArrayElement, 1);  // a[0] = 5
    a.call(capture);
    a.real(2);
    a.real(7);
    a.var(OpCode::StoreRealArrayElement, 1);  // a[2] = 7
    a.op(OpCode::ReturnVoid);
    ASSERT_TRUE(run());
    EXPECT_EQ(itemsOf(vm().realArrayStack.at(0)), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(itemsOf(vm().realArrayStack.at(1)), (std::vector<double>{5, 2, 7}));
    EXPECT_EQ(vm().realArrayStack.at(1), afterFirstStore);
    // The original array belongs to b alone once a has moved to its copy.
    EXPECT_EQ(vm().realArrayStack.at(0)->refCount, 1);
    // A store pops the index and leaves the assigned value.
    EXPECT_EQ(reals(), (std::vector<double>{5, 7}));
}

// An unset array variable points to the shared empty array. Index 0 is already out of range there,
// so the store has to fail without adding an element that other empty arrays would then show.
TEST_F(VmTest, StoreIntoTheSharedEmptyArrayFailsAndLeavesItEmpty) {
    a.globals({0, 1, 0, 0, 0, 0});
    a.real(0);
    a.real(5);
    a.var(OpCode::StoreRealArrayElement, 0);
    a.op(OpCode::ReturnVoid);
    EXPECT_FALSE(run());
    EXPECT_EQ(report.text.rfind("Error: Index out of bounds.", 0), 0u);
    EXPECT_TRUE(emptyArray<RealArray>()->items.empty());
}

// Making t = [s] shares the row, so s[1] = "c" moves s to its own copy, and t[0][0] = "d" changes
// only the old row. The row store then makes t[0] the same array as s again.
TEST_F(VmTest, StringAndRowStoresLeaveTheValue) {
    a.globals({0, 1, 1, 0, 1, 1});
    // string[] s = ["a", "b"]; s[1] = "c"
    a.string("a");
    a.string("b");
    a.op(OpCode::MakeStringArray, 2);
    a.var(OpCode::StoreStringArray, 0);
    a.op(OpCode::MakeStringArray2D, 1);  // t = [s]
    a.var(OpCode::StoreStringArray2D, 0);
    a.op(OpCode::PopStringArray2D);
    a.real(1);
    a.string("c");
    a.var(OpCode::StoreStringArrayElement, 0);
    // t[0][0] = "d"; t[0] = s (row store)
    a.real(0);
    a.real(0);
    a.string("d");
    a.var(OpCode::StoreStringArray2DElement, 0);
    a.real(0);
    a.var(OpCode::LoadStringArray, 0);
    a.var(OpCode::StoreStringArray2DRow, 0);
    // m = [[1]]; m[0] = r with r = [2]
    a.real(1);
    a.op(OpCode::MakeRealArray, 1);
    a.op(OpCode::MakeRealArray2D, 1);
    a.var(OpCode::StoreRealArray2D, 0);
    a.op(OpCode::PopRealArray2D);
    a.real(2);
    a.op(OpCode::MakeRealArray, 1);
    a.var(OpCode::StoreRealArray, 0);
    a.real(0);
    a.var(OpCode::LoadRealArray, 0);
    a.var(OpCode::StoreRealArray2DRow, 0);
    a.op(OpCode::ReturnVoid);
    ASSERT_TRUE(run());
    StringArray* s = vm().stringArrayStack.at(0);
    EXPECT_EQ(s->items[1], String("c"));
    EXPECT_EQ(vm().stringArray2DStack.at(0)->items[0], s);
    EXPECT_EQ(s->refCount, 3);  // variable, row of t, value left on the stack
    EXPECT_EQ(vm().stringStack.size(), 2u);  // "c" and "d" stay
    // The row is the array of variable 0 itself, not a copy of its items.
    EXPECT_EQ(vm().realArray2DStack.at(0)->items[0], vm().realArrayStack.at(0));
    // The indices are all popped, and no real number was stored to remain.
    EXPECT_EQ(reals(), std::vector<double>{});
}

// The matrix is [[1]], and the first index stays 0. Column 0 exists and the store succeeds; column
// 1 does not and ends the run.
TEST_F(VmTest, TwoDimensionalStoreChecksBothIndices) {
    for (double j : {0.0, 1.0}) {
        VmTestAssembler fresh;
        fresh.globals({0, 0, 1, 0, 0, 0});
        fresh.real(1);
        fresh.op(OpCode::MakeRealArray, 1);
        fresh.op(OpCode::MakeRealArray2D, 1);
        fresh.var(OpCode::StoreRealArray2D, 0);
        fresh.real(0);
        fresh.real(j);
        fresh.real(3);
        fresh.var(OpCode::StoreRealArray2DElement, 0);
        fresh.op(OpCode::ReturnVoid);
        ErrorReport r;
        VirtualMachine m(fresh.program);
        EXPECT_EQ(m.execute(5, r), j == 0.0);
    }
}

// f(n) = n < 0.5 ? 0 : n + f(n - 1), with one real parameter and no other locals.
TEST_F(VmTest, RecursionRestoresEachLevelsVariables) {
    // Ignores its right operand. The program still has to push one, hence the 0 before the call,
    // because the native pops two values.
    int32_t lessThanHalf = binary([](double x, double) { return x < 0.5 ? 1.0 : 0.0; });
    int32_t plus = binary([](double x, double y) { return x + y; });
    a.real(10);
    int32_t call = a.op(OpCode::CallFunction, 1);
    a.op(OpCode::ReturnVoid);
    int32_t f = a.beginFunction("f", {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0});
    a.var(OpCode::LoadReal, 0, f);
    a.real(0);
    a.op(OpCode::CallNativeReal, lessThanHalf);
    // Jumps when n is at least one half, to the recursive branch; otherwise 0 is returned.
    int32_t recurse = a.op(OpCode::JumpIfFalse, 0);
    a.real(0);
    a.op(OpCode::ReturnReal);
    a.patch(recurse, a.here());
    // This n waits on the stack during the inner call and is added to the result. The second load,
    // with -1 added, becomes the argument.
    a.var(OpCode::LoadReal, 0, f);
    a.var(OpCode::LoadReal, 0, f);
    a.real(-1);
    a.op(OpCode::CallNativeReal, plus);
    a.op(OpCode::CallFunction, f);
    a.op(OpCode::CallNativeReal, plus);
    a.op(OpCode::ReturnReal);
    // Offsets count from the start of the code, so the first PushReal takes up 20.
    ASSERT_EQ(call, 20);
    ASSERT_TRUE(run());
    // 10 + 9 + ... + 1 + 0 = 55, each level having added its own n.
    EXPECT_EQ(reals(), std::vector<double>{55});
    EXPECT_EQ(vm().frames.size(), 1u);
}

// The last of five numbers becomes the parameter, at index 4. The variable count of 3 includes it,
// so two more slots are added above and the stack has 5 + 2 = 7 entries inside. On return the
// window is replaced by the result, again 5, and the base goes back to 0.
TEST_F(VmTest, CallOpensAWindowAboveTheArguments) {
    // Neither starting value matches what is expected, so the test also fails if the probe is
    // never called.
    uint32_t sizeInside = 0;
    int32_t baseInside = -1;
    int32_t probe = a.native([&](VirtualMachine& m) {
        sizeInside = m.realStack.size();
        baseInside = m.functions[1].types[Type::Real].base;
    });
    for (double x : {1, 2, 3, 4, 5}) a.real(x);
    a.op(OpCode::CallFunction, 1);
    a.op(OpCode::ReturnVoid);
    int32_t f = a.beginFunction("f", {1, 0, 0, 0, 0, 0}, {3, 0, 0, 1, 1, 0});
    a.call(probe);
    a.var(OpCode::LoadReal, 0, f);
    a.op(OpCode::ReturnReal);
    ASSERT_TRUE(run());
    EXPECT_EQ(sizeInside, 7u);
    EXPECT_EQ(baseInside, 4);
    EXPECT_EQ(reals(), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(vm().functions[1].types[Type::Real].base, 0);
    EXPECT_EQ(vm().stringStack.size(), 0u);
    EXPECT_EQ(vm().stringArrayStack.size(), 0u);
}

// Functions are numbered in the order they are begun, with main as 0. Each returned value has to
// end up in place of the callee's variables: two strings in the first function, one matrix in the
// second.
TEST_F(VmTest, ReturnsCarryEachTypeToTheCaller) {
    a.op(OpCode::CallFunction, 1);
    a.op(OpCode::CallFunction, 2);
    a.op(OpCode::ReturnVoid);
    a.beginFunction("strings", {}, {0, 0, 0, 2, 0, 0});
    a.string("result");
    a.op(OpCode::ReturnString);
    a.beginFunction("matrix", {}, {0, 0, 1, 0, 0, 0});
    a.op(OpCode::MakeRealArray2D, 0);
    a.op(OpCode::ReturnRealArray2D);
    ASSERT_TRUE(run());
    ASSERT_EQ(vm().stringStack.size(), 1u);
    EXPECT_EQ(vm().stringStack.top(), String("result"));
    ASSERT_EQ(vm().realArray2DStack.size(), 1u);
    EXPECT_EQ(vm().realArray2DStack.top(), emptyArray<RealArray2D>());
}

TEST_F(VmTest, ErrorInMainHasNoTrace) {
    a.program.source = "x = a[5];";
    a.op(OpCode::MakeRealArray, 0);
    a.real(5);
    // Position and length of "a[5]" within the source, which the report underlines with four
    // carets.
    a.at = {4, 4};
    a.index(OpCode::IndexRealArray, true);
    a.op(OpCode::ReturnVoid);
    EXPECT_FALSE(run());
    EXPECT_EQ(report.text, "Error: Index out of bounds.\n\nLine 1, pos 4:\nx = a[5];\n    ^^^^");
    EXPECT_EQ(report.pos, 4u);
    EXPECT_EQ(report.length, 4u);
}

// main calls f1, f1 calls f2, ... and f<depth> calls a native that fails.
std::string traceOfErrorAtDepth(int depth) {
    VmTestAssembler a;
    a.program.source = "fail();";
    int32_t fail = a.native([](VirtualMachine&) { throw RuntimeErrorException("Boom."); });
    a.op(OpCode::CallFunction, 1);
    a.op(OpCode::ReturnVoid);
    for (int level = 1; level <= depth; ++level) {
        a.beginFunction(std::string("f").append(std::to_string(level)), {}, {});
        if (level < depth) {
            // The number of a function begun only in the next round. Functions count up from 1, so
            // f2 is number 2.
            a.op(OpCode::CallFunction, level + 1);
        } else {
            // Covers "fail()" without the semicolon, so the report shows six carets.
            a.at = {0, 6};
            a.call(fail);
        }
        a.op(OpCode::ReturnVoid);
    }
    ErrorReport report;
    VirtualMachine vm(a.program);
    EXPECT_FALSE(vm.execute(5, report));
    return report.text;
}

// The expected trace lines for f<from> to f<to>, outermost call first.
std::string traceLines(int from, int to) {
    std::string lines;
    for (int i = from; i <= to; ++i) lines += "In local function f" + std::to_string(i) + ":\n";
    return lines;
}

// Up to 20 functions are listed in full. Beyond that the first ten and the last ten remain: 21
// levels leave out only f11, and 25 leave out f11 to f15. The main program has no line of its own.
TEST(VmErrorTrace, ListsUpToTwentyFunctionsThenElides) {
    const std::string head = "Error: Boom.\n\n";
    const std::string tail = "Line 1, pos 0:\nfail();\n^^^^^^";
    EXPECT_EQ(traceOfErrorAtDepth(1), head + traceLines(1, 1) + tail);
    EXPECT_EQ(traceOfErrorAtDepth(20), head + traceLines(1, 20) + tail);
    EXPECT_EQ(traceOfErrorAtDepth(21), head + traceLines(1, 10) + "...\n" + traceLines(12, 21) + tail);
    EXPECT_EQ(traceOfErrorAtDepth(25), head + traceLines(1, 10) + "...\n" + traceLines(16, 25) + tail);
}

// The array made in main becomes the parameter of f, where index 3 is out of range for its single
// item. All six stacks end empty, globals included, while the frames of main and f both stay.
TEST_F(VmTest, ErrorsReleaseTheValuesAndKeepTheFrames) {
    a.globals({1, 1, 1, 1, 1, 1});
    a.string("held");
    a.real(1);
    a.op(OpCode::MakeRealArray, 1);
    a.op(OpCode::CallFunction, 1);
    a.op(OpCode::ReturnVoid);
    a.beginFunction("f", {0, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0});
    a.real(3);
    a.index(OpCode::IndexRealArray, true);
    a.op(OpCode::ReturnVoid);
    EXPECT_FALSE(run());
    EXPECT_EQ(vm().frames.size(), 2u);
    for (uint32_t size : {vm().realStack.size(), vm().realArrayStack.size(), vm().realArray2DStack.size(),
                          vm().stringStack.size(), vm().stringArrayStack.size(),
                          vm().stringArray2DStack.size()})
        EXPECT_EQ(size, 0u);
}

TEST_F(VmTest, ExceptionsFromNativesBecomeReports) {
    // A runtime error gives its own message, a standard exception is named through its what(), and
    // a thrown value of another type gets a fixed text.
    struct Case {
        Native handler;
        std::string message;
    } cases[] = {
        {[](VirtualMachine&) { throw RuntimeErrorException("Bad argument."); }, "Bad argument."},
        {[](VirtualMachine&) { throw std::bad_alloc(); }, "Internal exception (std::bad_alloc)."},
        {[](VirtualMachine&) { throw 42; }, "Unknown internal exception."},
    };
    for (auto& c : cases) {
        VmTestAssembler fresh;
        fresh.program.source = "print(x);";
        // Leaves a value on the stack when the native throws, so that its release can be checked
        // below.
        fresh.string("output so far");
        fresh.at = {0, 8};
        fresh.call(fresh.native(c.handler));
        fresh.op(OpCode::ReturnVoid);
        ErrorReport r;
        VirtualMachine m(fresh.program);
        EXPECT_FALSE(m.execute(5, r));
        EXPECT_EQ(r.text, "Error: " + c.message + "\n\nLine 1, pos 0:\nprint(x);\n^^^^^^^^");
        EXPECT_EQ(m.stringStack.size(), 0u);
    }
}

// An infinite loop: a jump to itself.
void loopForever(VmTestAssembler& a) {
    // Nothing but the jump is executed, so only a limit of the machine can end the run. The
    // position covers the twelve characters of the source.
    a.program.source = "while (1) {}";
    a.at = {0, 12};
    int32_t jump = a.op(OpCode::Jump, 0);
    a.patch(jump, jump);
}

TEST_F(VmTest, InstructionBudgetEndsTheRunAsATimeOut) {
    int64_t instructions = 0;
    loopForever(a);
    // Only the source text and position of loopForever are kept. The new code is a call that
    // counts and a jump back to it at offset 0.
    a.program.code.clear();
    int32_t count = a.native([&](VirtualMachine&) { ++instructions; });
    a.call(count);
    a.patch(a.op(OpCode::Jump, 0), 0);
    machine = std::make_unique<VirtualMachine>(a.program);
    // The budget acts in blocks of 1000 instructions, so 2500 lets 3000 run. Every second one is
    // the counting call, which makes 1500.
    vm().instructionBudget = 2500;
    EXPECT_FALSE(vm().execute(5, report));
    EXPECT_EQ(instructions, 1500);  // half of three whole blocks
    EXPECT_EQ(report.text, "Error: Script timed out.\n\nLine 1, pos 0:\nwhile (1) {}\n^^^^^^^^^^^^");
}

// A processor clock that starts just below 2^31 microseconds and advances a second per read.
int64_t clockReads = 0;
// The first read is half a second below 2^31 and the second half a second above, so the boundary
// is crossed at once. The counter lives outside because processorClock takes a plain function.
int64_t steppingClock() { return (int64_t{1} << 31) - 500'000 + 1'000'000 * clockReads++; }

TEST_F(VmTest, TimeLimitHoldsPastTwoToTheThirtyOneMicroseconds) {
    loopForever(a);
    machine = std::make_unique<VirtualMachine>(a.program);
    // The counter outlives a test, so a repeated run in the same process has to start it again.
    clockReads = 0;
    vm().processorClock = &steppingClock;
    vm().instructionBudget = 100'000;  // in case the limit never triggers
    EXPECT_FALSE(vm().execute(5, report));
    EXPECT_EQ(report.text.rfind("Error: Script timed out.\n\n", 0), 0u);
    // At the sixth read exactly 5 seconds have passed, which is still within the limit; the run
    // ends only when more than 5 have.
    EXPECT_EQ(clockReads, 7);  // the start, then checks at 1 .. 6 seconds: 6 > 5
}

// Uses the machine's own clock with a limit of one second and sets no instruction budget. The
// report has to be the same as when a budget runs out.
TEST_F(VmTest, RealClockStopsAnInfiniteLoop) {
    loopForever(a);
    machine = std::make_unique<VirtualMachine>(a.program);
    EXPECT_FALSE(vm().execute(1, report));
    EXPECT_EQ(report.text, "Error: Script timed out.\n\nLine 1, pos 0:\nwhile (1) {}\n^^^^^^^^^^^^");
}

}  // namespace
