#include "engine/core/MemoryBudget.h"
#include "engine/core/String.h"
#include "engine/vm/VirtualMachine.h"
#include "engine/vm/RuntimeValues.h"
#include "library/Builtins.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <string>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's count of the bytes the program has asked for and not yet freed (its
// allocator header is not shipped with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace Norv {
namespace {

constexpr uint64_t MIB = uint64_t{1} << 20;

TEST(MemoryBudget, ChargesUpToTheLimitAndRefundsWithoutGoingBelowZero) {
    MemoryBudget budget(100);
    budget.charge(60);
    EXPECT_THROW(budget.charge(41), std::bad_alloc);
    EXPECT_EQ(budget.used(), 60u);  // a refused charge takes nothing
    budget.charge(40);
    budget.refund(30);
    EXPECT_EQ(budget.used(), 70u);
    budget.refund(1000);
    EXPECT_EQ(budget.used(), 0u);
}

TEST(MemoryBudget, OnlyTheCurrentBudgetIsCharged) {
    MemoryBudget outer(1000);
    chargeMemory(5000);  // outside any run: free
    {
        MemoryBudget::Scope scope(outer);
        chargeMemory(10);
        MemoryBudget inner(1000);
        {
            MemoryBudget::Scope innerScope(inner);
            chargeMemory(20);
        }
        EXPECT_EQ(inner.used(), 20u);
        EXPECT_EQ(MemoryBudget::current(), &outer);
    }
    EXPECT_EQ(outer.used(), 10u);
    EXPECT_EQ(MemoryBudget::current(), nullptr);
}

// Strings, array objects and their element storage are charged while they live.
TEST(MemoryBudget, ValuesAreChargedWhileTheyLive) {
    MemoryBudget budget(MIB);
    MemoryBudget::Scope scope(budget);
    {
        String s(std::string(1000, 'x'));
        EXPECT_EQ(budget.used(), allocationCost(String::bufferBytes(1000)));
        String copy = s;  // shares the buffer
        EXPECT_EQ(budget.used(), allocationCost(String::bufferBytes(1000)));
    }
    EXPECT_EQ(budget.used(), 0u);
    auto* array = new RealArray();
    array->items.resize(100);
    EXPECT_EQ(budget.used(),
              allocationCost(sizeof(RealArray)) + allocationCost(array->items.capacity() * sizeof(double)));
    release(array);
    EXPECT_EQ(budget.used(), 0u);
    EXPECT_THROW(String(std::string(2 * MIB, 'x')), std::bad_alloc);
    EXPECT_EQ(budget.used(), 0u);
}

// Charged bytes and noted reads both count as work; the check runs once per quantum.
TEST(MemoryBudget, WorkCallsTheCheckOncePerQuantum) {
    int checks = 0;
    MemoryBudget budget(MemoryBudget::WORK_QUANTUM, [](void* n) { ++*static_cast<int*>(n); }, &checks);
    MemoryBudget::Scope scope(budget);
    noteWork(MemoryBudget::WORK_QUANTUM - 1);
    EXPECT_EQ(checks, 0);
    chargeMemory(1);
    EXPECT_EQ(checks, 1);
    noteWork(MemoryBudget::WORK_QUANTUM);
    EXPECT_EQ(checks, 2);
}

// The allocator's blocks: a one-word header, 16-byte steps, at least 32 bytes; whole pages
// with a two-word header from 128 KiB on.
TEST(MemoryBudget, AllocationCostIsTheAllocatorsBlock) {
    const size_t cases[][2] = {{1, 32},     {24, 32},          {25, 48},
                               {40, 48},    {100, 112},        {131071, 131088},
                               {131072, 135168}, {1 << 20, (1 << 20) + 4096}};
    for (const auto& c : cases) EXPECT_EQ(allocationCost(c[0]), c[1]) << c[0];
}

// A row formatted inside a matrix grows the same text as the matrix: one figure for both,
// given back only by the outermost charge, even when the inner one made the first room.
TEST(MemoryBudget, NestedScratchChargesShareOneFigure) {
    MemoryBudget budget(MIB);
    MemoryBudget::Scope scope(budget);
    std::string text;
    {
        ScratchCharge outer;
        {
            ScratchCharge inner;
            inner.makeRoom(text, 1000);
            text.append(1000, 'x');
            inner.makeRoom(text, 5000);
            EXPECT_EQ(budget.used(), allocationCost(text.capacity() + 1));
        }
        EXPECT_EQ(budget.used(), allocationCost(text.capacity() + 1));
        outer.cover(text);
        EXPECT_EQ(budget.used(), allocationCost(text.capacity() + 1));
    }
    EXPECT_EQ(budget.used(), 0u);
}

// While the text moves to larger storage both copies exist, and both are charged first.
TEST(MemoryBudget, ScratchGrowthIsChargedBeforeItHappens) {
    std::string text(600 << 10, 'x');
    MemoryBudget budget(allocationCost(text.capacity() + 1) + (900 << 10));
    MemoryBudget::Scope scope(budget);
    ScratchCharge scratch;
    scratch.cover(text);
    size_t capacity = text.capacity();
    EXPECT_THROW(scratch.makeRoom(text, 300 << 10), std::bad_alloc);
    EXPECT_EQ(text.capacity(), capacity);
}

class BudgetRunTest : public ::testing::Test {
protected:
    BudgetRunTest() { builtins.addFunction("print", {&print, &output}, Type::Void, {Type::String}); }

    static void print(VirtualMachine& vm, void* output) {
        static_cast<std::string*>(output)->append(vm.stringStack.pop().view()).push_back('\n');
    }

    bool compileAndRun(const std::string& source, uint64_t memoryLimit) {
        output.clear();
        EXPECT_TRUE(builtins.compile(source, program, report)) << report.text;
        return run(program, 5, report, memoryLimit);
    }

    Builtins builtins;
    Program program;
    ErrorReport report;
    std::string output;
};

// Each ends with the allocation failure's report; the run after it is unaffected.
TEST_F(BudgetRunTest, ScriptsBeyondTheBudgetEndCleanly) {
    const char* sources[] = {
        "real[] a; a = array_fill(4294967295, 0);",
        "real[][] m; m = array_fill(4294967295, [1]);",
        "string s; s = string_repeat(\"ab\", 2e9);",
        "string s; s = \"ab\"; while (1) s = s + s;",
        "real[] a; a = [1]; while (1) a = a + a;",
        "string[] a; a = [\"x\"]; while (1) a = a + a;",
        "function real f(real n) { return f(n + 1); } f(0);",
        "function void f(string s, real[] a) { f(s + \"x\", a + a); } f(\"x\", [1]);",
        "print(to_string_normal(array_fill(100000, 1e300), 0, 20));",
        "print(string_upper(string_repeat(\"ab\", 5000000)));",
        "string s; s = string_repeat(\"a\", 10000); print(string_replace(s, \"a\", s));",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        EXPECT_FALSE(compileAndRun(source, 16 * MIB));
        EXPECT_EQ(report.text.rfind("Error: Internal exception (std::bad_alloc).\n\n", 0), 0u)
            << report.text.substr(0, 200);
        EXPECT_TRUE(compileAndRun("print(string_repeat(\"ab\", 3));", 16 * MIB));
        EXPECT_EQ(output, "ababab\n");
    }
}

// What fits the budget runs to its end.
TEST_F(BudgetRunTest, ValuesWithinTheBudgetAreUnaffected) {
    EXPECT_TRUE(compileAndRun(
        "real[] a; a = array_fill(1000000, 1); string s; s = string_repeat(\"ab\", 1000000);"
        "print(to_string(array_size(a) + string_length(s)));",
        16 * MIB));
    EXPECT_EQ(output, "3000000\n");
}

// Bytes the allocator holds for the program: its in-use blocks and mapped regions, or under
// AddressSanitizer the bytes asked for.
size_t heldByAllocator() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Sampled at every clock check of the run: how far what the allocator holds beyond the run's
// start exceeded the budget's count.
size_t allocatorBaseline = 0;
int64_t worstExcess = 0;
int64_t sampleExcess() {
    if (!MemoryBudget::current()) return 0;  // the reading at the start of the run
    auto held = static_cast<int64_t>(heldByAllocator() - allocatorBaseline);
    auto charged = static_cast<int64_t>(MemoryBudget::current()->used());
    worstExcess = std::max(worstExcess, held - charged);
    return 0;
}

// Millions of small values cost the allocator far more than their bytes; the budget counts
// what it really holds. (Each array stays below the size that would get aligned pages.)
TEST_F(BudgetRunTest, TheCountCoversWhatTheAllocatorHolds) {
    const char* source =
        "string[] s; real[][] m; real i; string t; s = array_fill(50000, \"\"); m = array_fill(50000, [0]);"
        "for (i = 0; i < 50000; i += 1) { s[i] = chr(65 + i % 26) + to_string(i); m[i][0] = i; }"
        "t = to_string(s) + to_string(m);";
    ASSERT_TRUE(builtins.compile(source, program, report)) << report.text;
    VirtualMachine machine(program);
    machine.processorClock = &sampleExcess;
    worstExcess = 0;
    allocatorBaseline = heldByAllocator();
    ASSERT_TRUE(machine.execute(5, report)) << report.text;
    EXPECT_LE(worstExcess, 16 << 10);
}

}  // namespace
}  // namespace Norv
