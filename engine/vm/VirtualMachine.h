#pragma once

#include "engine/core/Diagnostics.h"
#include "engine/core/Program.h"
#include "engine/core/String.h"
#include "engine/vm/RuntimeValues.h"
#include "engine/vm/VmStack.h"

#include <array>
#include <cstdint>

namespace Norv {

// One activation of a script function. Frame 0 (the main function) sets only `function`.
struct CallFrame {
    int32_t function = 0;
    int32_t returnIp = 0;
    std::array<int32_t, VALUE_TYPE_COUNT> savedBase{};
};

// Runs one compiled Program once. Variables are entries of the typed value stacks; native
// handlers receive the machine and work on its stacks directly: they pop their arguments last
// first, push their result, and throw RuntimeErrorException on error.
class VirtualMachine {
public:
    explicit VirtualMachine(Program& compiled);
    ~VirtualMachine();
    VirtualMachine(const VirtualMachine&) = delete;
    VirtualMachine& operator=(const VirtualMachine&) = delete;

    // Runs the main function to its end. On a run-time error or time-out, fills `report` and
    // returns false.
    bool execute(int timeLimitSeconds, ErrorReport& report);

    Program& program;
    const uint8_t* code;
    const String* stringConstants;
    const NativeHandler* natives;
    FunctionInfo* functions;

    VmStack<CallFrame> frames;
    VmStack<double> realStack;
    VmStack<RealArray*> realArrayStack;
    VmStack<RealArray2D*> realArray2DStack;
    VmStack<String> stringStack;
    VmStack<StringArray*> stringArrayStack;
    VmStack<StringArray2D*> stringArray2DStack;
};

}  // namespace Norv
