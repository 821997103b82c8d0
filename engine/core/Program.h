#pragma once

#include "engine/core/LargePages.h"
#include "engine/core/String.h"
#include "engine/core/TypeCode.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Norv {

class VirtualMachine;

// A program's encoded instructions.
using CodeBytes = std::vector<uint8_t, LargePageAllocator<uint8_t>>;

// How compiled code reaches a built-in: a plain function pointer plus an optional bound object
// (the demo's print is bound to its window). Calling it costs one indirect call, which matters
// because the interpreter calls a handler for every operator application.
struct NativeHandler {
    using Function = void (*)(VirtualMachine& vm, void* context);

    Function function = nullptr;
    void* context = nullptr;

    void operator()(VirtualMachine& vm) const { function(vm, context); }

    // Wraps a handler that needs no bound object.
    template <void (*F)(VirtualMachine&)>
    static constexpr NativeHandler of() {
        return {[](VirtualMachine& vm, void*) { F(vm); }, nullptr};
    }
};

// One script function of a compiled program. The per-type fields are interleaved in TypeCode
// order: argCount, frameSize and base of real, then of real[], and so on. Its size is a power
// of two so that the interpreter finds a variable's base with a shift rather than a multiply.
struct alignas(128) FunctionInfo {
    struct PerType {
        int32_t argCount = 0;
        int32_t frameSize = 0;
        // Written only by the virtual machine: first slot of the most recent activation.
        int32_t base = 0;
    };

    std::string name;  // empty for the main function
    std::array<PerType, VALUE_TYPE_COUNT> types{};
    int32_t codeOffset = 0;
};

// How a host calls a script function: its parameter types in order and its result type. Only
// functions declared in the main code's outermost block can be called from outside: the others
// reach variables of a function or a block that is not running then, whose slots another
// block may have reused or nothing may have written.
struct FunctionInterface {
    std::vector<TypeCode> parameters;
    TypeCode result = Type::Void;
    bool topLevel = false;
};

// The complete result of a compilation; everything in it is addressed by index and every jump
// is relative, so it never needs relocation.
struct Program {
    std::string source;
    CodeBytes code;
    std::vector<String> strings;  // entry 0 is always the empty string
    std::vector<NativeHandler> natives;
    std::vector<FunctionInfo> functionInfos;
    std::vector<FunctionInterface> interfaces;  // by function index

    void reset();

    // Index of the constant equal to `text`, appending it when there is none. A hash index
    // keeps compiling a script with many distinct literals linear. The caller gives the
    // text's character count, which it has already made.
    int32_t internString(std::string_view text, uint32_t characters);
    // Frees the index once no more constants are expected; a later internString rebuilds it.
    void releaseStringIndex();

    void addFunctionInfo(std::string name, const std::array<int32_t, VALUE_TYPE_COUNT>& argCounts,
                         const std::array<int32_t, VALUE_TYPE_COUNT>& frameSizes, int32_t codeOffset);

private:
    // Open addressing over a power-of-two table at most half full. A slot holds 32 bits of a
    // constant's hash, which also choose its slot, and its index plus one (0 marks a free
    // slot): most mismatches are told apart without reading the constant, and a larger table
    // is filled from the slots alone.
    struct StringSlot {
        uint32_t tag = 0;
        uint32_t indexPlusOne = 0;
    };
    static uint32_t tagOf(std::string_view text);
    [[gnu::noinline]] void growStrings();
    void growStringIndex();
    void indexString(uint32_t tag, int32_t index);

    std::vector<StringSlot> stringSlots_;
};

}  // namespace Norv
