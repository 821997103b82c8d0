/*
 * Pins the opcode numbers and the byte layout of the VM's instructions. The family helpers turn a
 * type, and for stores a second number too, into an opcode, and opIndex gives the number that
 * CodeBuffer writes as an instruction's first word. The CodeBuffer tests append to a byte vector,
 * then use the start offset that each append returns to patch the instruction or read its fields
 * back.
 */
#include "engine/vm/CodeBuffer.h"
#include "engine/vm/OpCodes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Norv;

namespace {

// Within a family the numbers follow the order Real, RealArray, RealArray2D, String, StringArray,
// StringArray2D, so clearOp(Type::String) is 16 + 3 = 19. The native-call and return families put
// Void first, which moves Real to 41 and 51. A store adds its second argument:
// storeOp(Type::RealArray2D, 2) is 31 + 2 = 33.
TEST(OpCodes, FamilyHelpersMatchOpcodeNumbers) {
    struct Case {
        OpCode op;
        int number;
    } cases[] = {
        {popOp(Type::Real), 10},           {popOp(Type::StringArray2D), 15},
        {clearOp(Type::Real), 16},         {clearOp(Type::String), 19},
        {loadOp(Type::RealArray2D), 24},   {loadOp(Type::StringArray2D), 27},
        {makeOp(Type::RealArray), 1},      {makeOp(Type::RealArray2D), 2},
        {makeOp(Type::StringArray), 4},    {makeOp(Type::StringArray2D), 5},
        {indexOp(Type::RealArray), 6},     {indexOp(Type::RealArray2D), 7},
        {indexOp(Type::StringArray), 8},   {indexOp(Type::StringArray2D), 9},
        {storeOp(Type::Real, 0), 28},      {storeOp(Type::RealArray, 0), 29},
        {storeOp(Type::RealArray, 1), 30}, {storeOp(Type::RealArray2D, 0), 31},
        {storeOp(Type::RealArray2D, 1), 32}, {storeOp(Type::RealArray2D, 2), 33},
        {storeOp(Type::String, 0), 34},    {storeOp(Type::StringArray, 0), 35},
        {storeOp(Type::StringArray, 1), 36}, {storeOp(Type::StringArray2D, 0), 37},
        {storeOp(Type::StringArray2D, 1), 38}, {storeOp(Type::StringArray2D, 2), 39},
        {callNativeOp(Type::Void), 40},    {callNativeOp(Type::Real), 41},
        {callNativeOp(Type::StringArray2D), 46},
        {returnOp(Type::Void), 50},        {returnOp(Type::Real), 51},
        {returnOp(Type::StringArray2D), 56},
    };
    for (auto c : cases) EXPECT_EQ(opIndex(c.op), c.number) << nameOf(c.op);
}

TEST(OpCodes, TableAnchors) {
    EXPECT_STREQ(nameOf(OpCode::StoreRealArray2DElement), "StoreRealArray2DElement");
    // Opcode and two location words take 12 bytes; an 8-byte real makes 20, a flag word 16, no
    // operand 12.
    EXPECT_EQ(sizeOf(OpCode::PushReal), 20u);
    EXPECT_EQ(sizeOf(OpCode::IndexStringArray), 16u);
    EXPECT_EQ(sizeOf(OpCode::ReturnVoid), 12u);
    EXPECT_EQ(shapeOf(OpCode::JumpIfFalse), OperandShape::RelativeOffset);
    EXPECT_EQ(shapeOf(OpCode::CallNativeString), OperandShape::NativeIndex);
}

TEST(CodeBuffer, EncodesLittleEndianWordsWithZeroPadding) {
    CodeBytes code;
    CodeBuffer::appendFlag(code, OpCode::IndexRealArray, true, {0x01020304, 7});
    int32_t jump = CodeBuffer::appendInt(code, OpCode::Jump, 0, {1, 2});
    // The offset counts from the start of the jump itself: it begins at byte 16 and the target is
    // 4, so 4 - 16 = -12 is stored.
    CodeBuffer::patchJump(code, jump, 4);
    const CodeBytes expected = {
        6, 0, 0, 0, 4, 3, 2, 1, 7, 0, 0, 0, 1, 0, 0, 0,                     // IndexRealArray, flag 1
        48, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xF4, 0xFF, 0xFF, 0xFF,        // Jump -12
    };
    EXPECT_EQ(code, expected);
}

TEST(CodeBuffer, VariableAndRealOperands) {
    CodeBytes code = {0xAA};  // unaligned start
    int32_t at = CodeBuffer::appendVariable(code, OpCode::LoadString, 3, 2, {});
    int32_t real = CodeBuffer::appendReal(code, -0.0, {});
    EXPECT_EQ(at, 1);
    EXPECT_EQ(code.size(), 1u + 20 + 20);
    EXPECT_EQ(CodeBuffer::read<int32_t>(&code[at]), opIndex(OpCode::LoadString));
    EXPECT_EQ(CodeBuffer::read<int32_t>(&code[at + 12]), 3);
    EXPECT_EQ(CodeBuffer::read<int32_t>(&code[at + 16]), 2);
    // Reads the raw bits because -0.0 compares equal to 0.0; here the sign bit alone is set.
    EXPECT_EQ(CodeBuffer::read<uint64_t>(&code[real + 12]), 0x8000000000000000ull);
}

}  // namespace
