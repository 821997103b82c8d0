#include "engine/core/MemoryBudget.h"
#include "engine/core/String.h"
#include "engine/vm/VirtualMachine.h"
#include "engine/vm/RuntimeValues.h"
#include "library/Builtins.h"

#include <gtest/gtest.h>

#include <string>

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
        EXPECT_EQ(budget.used(), String::bufferBytes(1000));
        String copy = s;  // shares the buffer
        EXPECT_EQ(budget.used(), String::bufferBytes(1000));
    }
    EXPECT_EQ(budget.used(), 0u);
    auto* array = new RealArray();
    array->items.resize(100);
    EXPECT_EQ(budget.used(), sizeof(RealArray) + array->items.capacity() * sizeof(double));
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

// A row formatted inside a matrix covers the same text as the matrix: one charge for both.
TEST(MemoryBudget, NestedScratchChargesShareOneFigure) {
    MemoryBudget budget(MIB);
    MemoryBudget::Scope scope(budget);
    {
        ScratchCharge outer;
        outer.cover(100);
        {
            ScratchCharge inner;
            inner.cover(300);
            EXPECT_EQ(budget.used(), 300u);
        }
        EXPECT_EQ(budget.used(), 300u);
        outer.cover(200);
        EXPECT_EQ(budget.used(), 300u);
    }
    EXPECT_EQ(budget.used(), 0u);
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

}  // namespace
}  // namespace Norv
