/*
 * Walks a program's code from offset 0 and renders it as text, one line per instruction. A map of
 * function start offsets supplies the labels, and the opcode tables supply the name, operand shape
 * and size of an instruction. The size also moves the walk on, so an unknown or cut-off
 * instruction ends it: nothing after that point has a known start.
 */
#include "engine/vm/Disassembler.h"

#include "engine/vm/CodeBuffer.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <string_view>

namespace Norv {

namespace {

using CodeBuffer::read;

void appendOffset(std::string& out, int64_t offset) {
    // Pads to four digits, so 16 gives "0016"; longer offsets just get wider, and 24 bytes hold
    // any 64-bit value with its sign.
    char text[24];
    std::snprintf(text, sizeof text, "%04lld", static_cast<long long>(offset));
    out += text;
}

void appendNumber(std::string& out, int64_t n) { out.append(" ").append(std::to_string(n)); }

// Shortest text that reads back as the same double: -0, inf and nan included.
void appendReal(std::string& out, double value) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(" ").append(text, end);
}

void appendOperands(std::string& out, OperandShape shape, const uint8_t* instruction, int64_t at) {
    const uint8_t* operands = instruction + INSTRUCTION_HEADER_SIZE;
    switch (shape) {
        case OperandShape::None: break;
        case OperandShape::RealConstant: appendReal(out, read<double>(operands)); break;
        case OperandShape::PopIndexFlag: appendNumber(out, operands[0]); break;
        case OperandShape::Variable:
            appendNumber(out, read<int32_t>(operands));
            appendNumber(out, read<int32_t>(operands + 4));
            break;
        case OperandShape::RelativeOffset: {
            // The distance counts from the start of the jump, as patchJump writes it: at offset
            // 40, -24 prints "-24 -> 0016".
            int32_t distance = read<int32_t>(operands);
            appendNumber(out, distance);
            out += " -> ";
            appendOffset(out, at + distance);
            break;
        }
        default: appendNumber(out, read<int32_t>(operands)); break;
    }
}

// Function names by code offset, for the labels.
std::map<int64_t, std::string_view> functionStarts(const Program& program) {
    // The views refer to names held by the program, so the map must not outlive it; of two
    // functions at one offset, emplace keeps the first.
    std::map<int64_t, std::string_view> starts;
    for (const auto& info : program.functionInfos)
        starts.emplace(info.codeOffset, info.name.empty() ? std::string_view("<main>") : info.name);
    return starts;
}

}  // namespace

// Stops at bytes that do not form a whole instruction, so damaged code still prints safely.
std::string disassemble(const Program& program) {
    auto starts = functionStarts(program);
    const auto& code = program.code;
    std::string out;
    for (size_t at = 0; at + INSTRUCTION_HEADER_SIZE <= code.size();) {
        if (auto label = starts.find(static_cast<int64_t>(at)); label != starts.end())
            out.append(label->second).append(":\n");
        int32_t op = read<int32_t>(&code[at]);
        appendOffset(out, static_cast<int64_t>(at));
        // The range test comes first because the opcode indexes the size table; the size test then
        // keeps the operand reads inside the buffer.
        if (op < 0 || op >= OPCODE_COUNT || at + OPCODE_SIZES[op] > code.size()) {
            out.append(" <invalid opcode ").append(std::to_string(op)).append(">\n");
            break;
        }
        out.append(" ").append(OPCODE_NAMES[op]);
        appendNumber(out, read<uint32_t>(&code[at + 4]));
        appendNumber(out, read<uint32_t>(&code[at + 8]));
        appendOperands(out, OPCODE_SHAPES[op], &code[at], static_cast<int64_t>(at));
        out += '\n';
        at += OPCODE_SIZES[op];
    }
    return out;
}

}  // namespace Norv
