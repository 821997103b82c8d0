/*
 * Compares the whole text that disassemble returns for small hand-built programs, where each
 * instruction line holds the byte offset, the opcode name, the two values of a.at and then the
 * operands.
 */
#include "VmTestAssembler.h"
#include "engine/vm/Disassembler.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Norv;
using namespace Norv::Testing;

namespace {

TEST(Disassembler, OneInstructionALineWithFunctionLabels) {
    VmTestAssembler a;
    a.at = {5, 1};
    a.real(3.5);
    a.real(-0.0);
    a.real(std::numeric_limits<double>::infinity());
    // Three PushReal instructions of 20 bytes each come first, so this is offset 60.
    int32_t loop = a.here();
    a.at = {0, 2};
    a.op(OpCode::CallFunction, 1);
    a.index(OpCode::IndexRealArray2D, false);
    // The jump operand counts from the start of the jump itself: 60 - 92 = -32, listed with its
    // target 0060.
    a.patch(a.op(OpCode::JumpIfFalse, 0), loop);
    a.op(OpCode::ReturnVoid);
    a.beginFunction("f", {}, {});
    a.var(OpCode::LoadString, 2, 1);
    a.string("text");
    a.op(OpCode::ReturnString);
    EXPECT_EQ(disassemble(a.program),
              "<main>:\n"
              "0000 PushReal 5 1 3.5\n"
              "0020 PushReal 5 1 -0\n"
              "0040 PushReal 5 1 inf\n"
              "0060 CallFunction 0 2 1\n"
              "0076 IndexRealArray2D 0 2 0\n"
              "0092 JumpIfFalse 0 2 -32 -> 0060\n"
              "0108 ReturnVoid 0 2\n"
              "f:\n"
              "0120 LoadString 0 2 2 1\n"
              "0140 PushString 0 2 1\n"
              "0156 ReturnString 0 2\n");
}

TEST(Disassembler, StopsAtBytesThatAreNoInstruction) {
    Program program;
    CodeBuffer::append(program.code, OpCode::PopReal, {});
    // With all bits set, the opcode reads as -1.
    program.code.resize(program.code.size() + 12, 0xFF);
    CodeBuffer::append(program.code, OpCode::PopReal, {});
    // Leaves the last PopReal 8 of its 12 bytes; the listing has already ended at offset 12.
    program.code.resize(program.code.size() - 4);
    EXPECT_EQ(disassemble(program), "0000 PopReal 0 0\n0012 <invalid opcode -1>\n");
}

}  // namespace
