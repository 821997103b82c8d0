#include "VmTestAssembler.h"

#include <gtest/gtest.h>

using namespace Norv;
using namespace Norv::Testing;

namespace {

class VmTest : public ::testing::Test {
protected:
    // Runs the assembled program on a machine that the test can inspect afterwards.
    bool run() {
        machine = std::make_unique<VirtualMachine>(a.program);
        return machine->execute(5, report);
    }
    VirtualMachine& vm() { return *machine; }

    VmTestAssembler a;
    ErrorReport report;
    std::unique_ptr<VirtualMachine> machine;
};

TEST_F(VmTest, EmptyMainLeavesStacksEmpty) {
    a.op(OpCode::ReturnVoid);
    ASSERT_TRUE(run());
    EXPECT_EQ(vm().realStack.size(), 0u);
    EXPECT_EQ(vm().stringStack.size(), 0u);
    EXPECT_EQ(vm().frames.size(), 1u);
    EXPECT_TRUE(report.text.empty());
}

}  // namespace
