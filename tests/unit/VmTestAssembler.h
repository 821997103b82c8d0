#pragma once

#include "engine/core/Program.h"
#include "engine/core/Utf8.h"
#include "engine/vm/CodeBuffer.h"
#include "engine/vm/VirtualMachine.h"

#include <array>
#include <deque>
#include <functional>
#include <string>

namespace Norv::Testing {

using Native = std::function<void(VirtualMachine&)>;
using PerType = std::array<int32_t, VALUE_TYPE_COUNT>;

// Builds a Program by hand: the main function's code first, then any further function started
// with beginFunction. Natives may be capturing lambdas; the assembler keeps them alive.
class VmTestAssembler {
public:
    VmTestAssembler() {
        program.source.push_back('x');  // covers the default position below
        program.internString("", 0);
        program.addFunctionInfo("", {}, {}, 0);
    }

    // Frame sizes of the main function: the globals of each type.
    void globals(const PerType& counts) {
        for (int t = 0; t < VALUE_TYPE_COUNT; ++t) program.functionInfos[0].types[t].frameSize = counts[t];
    }

    int32_t beginFunction(std::string name, const PerType& argCounts, const PerType& frameSizes) {
        program.addFunctionInfo(std::move(name), argCounts, frameSizes, here());
        return static_cast<int32_t>(program.functionInfos.size() - 1);
    }

    int32_t native(Native handler) {
        auto& stored = handlers_.emplace_back(std::move(handler));
        program.natives.push_back({[](VirtualMachine& vm, void* context) {
                                       (*static_cast<Native*>(context))(vm);
                                   },
                                   &stored});
        return static_cast<int32_t>(program.natives.size() - 1);
    }

    int32_t here() const { return static_cast<int32_t>(program.code.size()); }

    int32_t op(OpCode code) { return CodeBuffer::append(program.code, code, at); }
    int32_t real(double value) { return CodeBuffer::appendReal(program.code, value, at); }
    int32_t op(OpCode code, int32_t operand) { return CodeBuffer::appendInt(program.code, code, operand, at); }
    int32_t var(OpCode code, int32_t slot, int32_t function = 0) {
        return CodeBuffer::appendVariable(program.code, code, slot, function, at);
    }
    int32_t index(OpCode code, bool popIndex) { return CodeBuffer::appendFlag(program.code, code, popIndex, at); }
    int32_t string(std::string_view text) { return op(OpCode::PushString, program.internString(text, static_cast<uint32_t>(Utf8::charCount(text)))); }
    int32_t call(int32_t nativeIndex) { return op(OpCode::CallNativeVoid, nativeIndex); }
    void patch(int32_t jump, int32_t target) { CodeBuffer::patchJump(program.code, jump, target); }

    Program program;
    // Source position given to the instructions emitted next.
    SourcePosition at{0, 1};

private:
    std::deque<Native> handlers_;
};

}  // namespace Norv::Testing
