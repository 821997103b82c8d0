#include "engine/vm/VirtualMachine.h"
#include "library/Builtins.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace Norv {
namespace {

// Scripts that between them take every path out of a run: a normal end, a run-time error, a
// time-out, a failed allocation, and a compile error before any run.
const char* const SCRIPTS[] = {
    "string s; real i; for (i = 0; i < 50; i += 1) s += to_string(i); print(s);",
    "real[][] m; m = array_fill(20, array_fill(20, 1)); m[3][4] = 7; print(to_string(m[3]));",
    "string[] a; a = [\"x\", \"y\"]; a = a + a; print(string_upper(a[3]) + to_string(a));",
    "function real f(real n) { if (n < 2) return n; return f(n - 1) + f(n - 2); } f(12);",
    "real[] a; a = [1, 2]; a[5] = 1;",
    "while (1) {}",
    "string s; s = \"ab\"; while (1) s = s + s;",
    "real x; x = \"no\";",
};

void discard(VirtualMachine& vm, void*) { vm.stringStack.drop(); }

// Resident set size in bytes.
size_t residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

void runAll(const Builtins& builtins, int times) {
    for (int i = 0; i < times; ++i) {
        const char* source = SCRIPTS[i % std::size(SCRIPTS)];
        Program program;
        ErrorReport report;
        if (!builtins.compile(source, program, report)) continue;
        VirtualMachine machine(program);
        machine.instructionBudget = 20000;
        machine.memoryLimit = uint64_t{256} << 10;
        machine.execute(5, report);
    }
}

// Nothing a run takes stays behind: many runs in one process hold no more memory than a few.
TEST(RepeatedRuns, MemoryDoesNotGrow) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's quarantine holds freed memory on purpose";
#endif
    Builtins builtins;
    builtins.addFunction("print", {&discard, nullptr}, Type::Void, {Type::String});
    runAll(builtins, 1000);
    size_t before = residentBytes();
    runAll(builtins, 10000);
    EXPECT_LT(residentBytes(), before + (size_t{10} << 20));
}

}  // namespace
}  // namespace Norv
