#pragma once

#include "engine/core/Diagnostics.h"
#include "engine/core/Program.h"
#include "engine/vm/OpCodes.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace Norv {

// Encoding of instructions into a byte buffer: little-endian 32-bit words, unaligned, every
// byte an opcode does not define left zero. Reading and writing go through memcpy so the
// interpreter can read operands in place from any offset.
namespace CodeBuffer {

template <class T>
inline T read(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class T>
inline void write(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

// Appends the instruction's header and zeroed operand bytes; returns its start offset.
inline int32_t append(CodeBytes& code, OpCode op, SourcePosition at) {
    auto start = code.size();
    code.resize(start + sizeOf(op), 0);
    write<int32_t>(&code[start], opIndex(op));
    write<uint32_t>(&code[start + 4], at.pos);
    write<uint32_t>(&code[start + 8], at.length);
    return static_cast<int32_t>(start);
}

inline int32_t appendReal(CodeBytes& code, double value, SourcePosition at) {
    int32_t start = append(code, OpCode::PushReal, at);
    write<double>(&code[start + 12], value);
    return start;
}

// Any instruction with one int32 operand (count, string, native, function, offset).
inline int32_t appendInt(CodeBytes& code, OpCode op, int32_t operand, SourcePosition at) {
    int32_t start = append(code, op, at);
    write<int32_t>(&code[start + 12], operand);
    return start;
}

inline int32_t appendFlag(CodeBytes& code, OpCode op, bool popIndex, SourcePosition at) {
    int32_t start = append(code, op, at);
    code[start + 12] = popIndex ? 1 : 0;
    return start;
}

inline int32_t appendVariable(CodeBytes& code, OpCode op, int32_t slot, int32_t function,
                              SourcePosition at) {
    int32_t start = append(code, op, at);
    write<int32_t>(&code[start + 12], slot);
    write<int32_t>(&code[start + 16], function);
    return start;
}

// Makes the jump starting at `at` go to `target` (both offsets in the same buffer).
inline void patchJump(CodeBytes& code, int32_t at, int32_t target) {
    write<int32_t>(&code[at + 12], target - at);
}

}  // namespace CodeBuffer
}  // namespace Norv
