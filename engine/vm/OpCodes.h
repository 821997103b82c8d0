#pragma once

#include "engine/core/TypeCode.h"

#include <cstdint>

namespace Norv {

// Operand shapes: what follows the 12-byte header (opcode, pos, length) of an instruction.
enum class OperandShape : uint8_t {
    None,            // nothing
    RealConstant,    // 8-byte IEEE double
    StringIndex,     // int32 into Program::strings
    Count,           // int32 element count
    PopIndexFlag,    // 1 byte flag + 3 zero bytes
    Variable,        // int32 slot, int32 function index
    NativeIndex,     // int32 into Program::natives
    FunctionIndex,   // int32 into Program::functionInfos
    RelativeOffset,  // int32 byte distance from the jump instruction's own first byte
};

constexpr uint32_t operandWidth(OperandShape shape) {
    switch (shape) {
        case OperandShape::None: return 0;
        case OperandShape::RealConstant:
        case OperandShape::Variable: return 8;
        default: return 4;
    }
}

inline constexpr uint32_t INSTRUCTION_HEADER_SIZE = 12;

// The instruction set, in numeric order: name, size in bytes, operand shape, effect.
// Families of six follow TypeCode order (real, real[], real[][], string, string[], string[][]).
#define NORV_OPCODES(X) \
    X(PushReal, 20, RealConstant)                 /* push the constant on reals */                   \
    X(MakeRealArray, 16, Count)                   /* pop n reals, push a real[] of them */           \
    X(MakeRealArray2D, 16, Count)                 /* pop n real[]s, push a real[][] sharing them */  \
    X(PushString, 16, StringIndex)                /* push a copy of the string constant */           \
    X(MakeStringArray, 16, Count)                 /* pop n strings, push a string[] */               \
    X(MakeStringArray2D, 16, Count)               /* pop n string[]s, push a string[][] */           \
    X(IndexRealArray, 16, PopIndexFlag)           /* push element of top real[] at top real */       \
    X(IndexRealArray2D, 16, PopIndexFlag)         /* push row of top real[][] (strict index) */      \
    X(IndexStringArray, 16, PopIndexFlag)         /* push element of top string[] */                 \
    X(IndexStringArray2D, 16, PopIndexFlag)       /* push row of top string[][] */                   \
    X(PopReal, 12, None)                          /* pop and discard the top real */                 \
    X(PopRealArray, 12, None)                     /* pop and discard the top real[] */               \
    X(PopRealArray2D, 12, None)                   /* pop and discard the top real[][] */             \
    X(PopString, 12, None)                        /* pop and discard the top string */               \
    X(PopStringArray, 12, None)                   /* pop and discard the top string[] */             \
    X(PopStringArray2D, 12, None)                 /* pop and discard the top string[][] */           \
    X(ClearReal, 20, Variable)                    /* variable = 0 */                                 \
    X(ClearRealArray, 20, Variable)               /* variable = the empty real[] */                  \
    X(ClearRealArray2D, 20, Variable)             /* variable = the empty real[][] */                \
    X(ClearString, 20, Variable)                  /* variable = "" */                                \
    X(ClearStringArray, 20, Variable)             /* variable = the empty string[] */                \
    X(ClearStringArray2D, 20, Variable)           /* variable = the empty string[][] */              \
    X(LoadReal, 20, Variable)                     /* push the variable's real */                     \
    X(LoadRealArray, 20, Variable)                /* push the variable's real[] */                   \
    X(LoadRealArray2D, 20, Variable)              /* push the variable's real[][] */                 \
    X(LoadString, 20, Variable)                   /* push the variable's string */                   \
    X(LoadStringArray, 20, Variable)              /* push the variable's string[] */                 \
    X(LoadStringArray2D, 20, Variable)            /* push the variable's string[][] */               \
    X(StoreReal, 20, Variable)                    /* variable = top real, value stays */             \
    X(StoreRealArray, 20, Variable)               /* variable = top real[], value stays */           \
    X(StoreRealArrayElement, 20, Variable)        /* reals [i, v]: variable[i] = v, push v back */   \
    X(StoreRealArray2D, 20, Variable)             /* variable = top real[][] */                      \
    X(StoreRealArray2DRow, 20, Variable)          /* pop i; variable[i] = top real[] */              \
    X(StoreRealArray2DElement, 20, Variable)      /* reals [i, j, v]: [i][j] = v, push v back */     \
    X(StoreString, 20, Variable)                  /* variable = top string */                        \
    X(StoreStringArray, 20, Variable)             /* variable = top string[] */                      \
    X(StoreStringArrayElement, 20, Variable)      /* pop i; variable[i] = top string */              \
    X(StoreStringArray2D, 20, Variable)           /* variable = top string[][] */                    \
    X(StoreStringArray2DRow, 20, Variable)        /* pop i; variable[i] = top string[] */            \
    X(StoreStringArray2DElement, 20, Variable)    /* pop j, i; variable[i][j] = top string */        \
    X(CallNativeVoid, 16, NativeIndex)            /* call a native that pushes nothing */            \
    X(CallNativeReal, 16, NativeIndex)            /* call a native that pushes a real */             \
    X(CallNativeRealArray, 16, NativeIndex)       /* call a native that pushes a real[] */           \
    X(CallNativeRealArray2D, 16, NativeIndex)     /* call a native that pushes a real[][] */         \
    X(CallNativeString, 16, NativeIndex)          /* call a native that pushes a string */           \
    X(CallNativeStringArray, 16, NativeIndex)     /* call a native that pushes a string[] */         \
    X(CallNativeStringArray2D, 16, NativeIndex)   /* call a native that pushes a string[][] */       \
    X(CallFunction, 16, FunctionIndex)            /* call a script function */                       \
    X(Jump, 16, RelativeOffset)                   /* ip += offset */                                 \
    X(JumpIfFalse, 16, RelativeOffset)            /* pop x; jump when x < 0.5 (NaN does not jump) */ \
    X(ReturnVoid, 12, None)                       /* return from the current function */             \
    X(ReturnReal, 12, None)                       /* return the top real */                          \
    X(ReturnRealArray, 12, None)                  /* return the top real[] */                        \
    X(ReturnRealArray2D, 12, None)                /* return the top real[][] */                      \
    X(ReturnString, 12, None)                     /* return the top string */                        \
    X(ReturnStringArray, 12, None)                /* return the top string[] */                      \
    X(ReturnStringArray2D, 12, None)              /* return the top string[][] */                   

enum class OpCode : int32_t {
#define NORV_OPCODE_ENUM(name, size, shape) name,
    NORV_OPCODES(NORV_OPCODE_ENUM)
#undef NORV_OPCODE_ENUM
};

inline constexpr int OPCODE_COUNT = 0
#define NORV_OPCODE_COUNT(name, size, shape) +1
    NORV_OPCODES(NORV_OPCODE_COUNT)
#undef NORV_OPCODE_COUNT
    ;

inline constexpr const char* OPCODE_NAMES[] = {
#define NORV_OPCODE_NAME(name, size, shape) #name,
    NORV_OPCODES(NORV_OPCODE_NAME)
#undef NORV_OPCODE_NAME
};

inline constexpr uint32_t OPCODE_SIZES[] = {
#define NORV_OPCODE_SIZE(name, size, shape) size,
    NORV_OPCODES(NORV_OPCODE_SIZE)
#undef NORV_OPCODE_SIZE
};

inline constexpr OperandShape OPCODE_SHAPES[] = {
#define NORV_OPCODE_SHAPE(name, size, shape) OperandShape::shape,
    NORV_OPCODES(NORV_OPCODE_SHAPE)
#undef NORV_OPCODE_SHAPE
};

constexpr int opIndex(OpCode op) { return static_cast<int>(op); }
constexpr uint32_t sizeOf(OpCode op) { return OPCODE_SIZES[opIndex(op)]; }
constexpr OperandShape shapeOf(OpCode op) { return OPCODE_SHAPES[opIndex(op)]; }
constexpr const char* nameOf(OpCode op) { return OPCODE_NAMES[opIndex(op)]; }

static_assert(OPCODE_COUNT == 57);
static_assert(opIndex(OpCode::PushReal) == 0);
static_assert(opIndex(OpCode::ClearReal) == 16);
static_assert(opIndex(OpCode::CallNativeVoid) == 40);
static_assert(opIndex(OpCode::CallFunction) == 47);
static_assert(opIndex(OpCode::ReturnStringArray2D) == 56);
constexpr bool sizesMatchShapes() {
    for (int i = 0; i < OPCODE_COUNT; ++i)
        if (OPCODE_SIZES[i] != INSTRUCTION_HEADER_SIZE + operandWidth(OPCODE_SHAPES[i])) return false;
    return true;
}
static_assert(sizesMatchShapes());

// The member of each typed family for a value type. Pop, Clear, Load, CallNative and Return are
// regular (family start + TypeCode); Make, Index and the stores are not and use small tables.
constexpr OpCode offsetOp(OpCode first, TypeCode t) { return static_cast<OpCode>(opIndex(first) + t); }
constexpr OpCode popOp(TypeCode t) { return offsetOp(OpCode::PopReal, t); }
constexpr OpCode clearOp(TypeCode t) { return offsetOp(OpCode::ClearReal, t); }
constexpr OpCode loadOp(TypeCode t) { return offsetOp(OpCode::LoadReal, t); }
constexpr OpCode callNativeOp(TypeCode result) {
    return result == Type::Void ? OpCode::CallNativeVoid : offsetOp(OpCode::CallNativeReal, result);
}
constexpr OpCode returnOp(TypeCode t) {
    return t == Type::Void ? OpCode::ReturnVoid : offsetOp(OpCode::ReturnReal, t);
}
// Array building by array type: the opcodes happen to equal the array TypeCodes 1, 2, 4, 5.
constexpr OpCode makeOp(TypeCode arrayType) { return static_cast<OpCode>(arrayType); }
constexpr OpCode indexOp(TypeCode arrayType) {
    constexpr OpCode table[] = {OpCode::PushReal, OpCode::IndexRealArray, OpCode::IndexRealArray2D,
                                OpCode::PushReal, OpCode::IndexStringArray, OpCode::IndexStringArray2D};
    return table[arrayType];
}
// Store into a variable of `variableType` through `depth` indices (depth <= arrayDepth).
constexpr OpCode storeOp(TypeCode variableType, int depth) {
    constexpr OpCode table[6][3] = {
        {OpCode::StoreReal, OpCode::StoreReal, OpCode::StoreReal},
        {OpCode::StoreRealArray, OpCode::StoreRealArrayElement, OpCode::StoreRealArrayElement},
        {OpCode::StoreRealArray2D, OpCode::StoreRealArray2DRow, OpCode::StoreRealArray2DElement},
        {OpCode::StoreString, OpCode::StoreString, OpCode::StoreString},
        {OpCode::StoreStringArray, OpCode::StoreStringArrayElement, OpCode::StoreStringArrayElement},
        {OpCode::StoreStringArray2D, OpCode::StoreStringArray2DRow, OpCode::StoreStringArray2DElement},
    };
    return table[variableType][depth];
}

// Whether the instruction can leave the real stack higher than before it (a call may return a
// real), which bounds the stack room a function needs.
constexpr bool pushesReal(OpCode op) {
    return op == OpCode::PushReal || op == OpCode::LoadReal || op == OpCode::IndexRealArray ||
           op == OpCode::CallNativeReal || op == OpCode::CallFunction;
}

static_assert(makeOp(Type::StringArray2D) == OpCode::MakeStringArray2D);
static_assert(indexOp(Type::StringArray) == OpCode::IndexStringArray);
static_assert(callNativeOp(Type::StringArray2D) == OpCode::CallNativeStringArray2D);
static_assert(returnOp(Type::Real) == OpCode::ReturnReal);

}  // namespace Norv
