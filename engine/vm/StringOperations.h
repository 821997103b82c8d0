#pragma once

#include "engine/core/Program.h"
#include "engine/vm/VirtualMachine.h"
#include "library/NativeSupport.h"

// String concatenation, the string operator that loops build text with, the cut of a
// string's part, the function that takes text apart, and the search from a position. The
// library registers these very handlers; the lowering recognises them by their function
// pointers, so that a superinstruction appends a constant, a variable or one character, or
// searches a variable, without pushing them first.
namespace Norv {

// The right operand is popped and appended onto the left one where it lies on the stack.
inline void concatenateStrings(VirtualMachine& vm, void*) {
    vm.stringStack.fromTop(1).append(vm.stringStack.top());
    vm.stringStack.drop();
}

constexpr NativeHandler stringConcatenation() { return {&concatenateStrings, nullptr}; }

// The part of a string of the given start and count (string_part with three arguments),
// defined with the other string functions.
void cutStringPart(VirtualMachine& vm, void*);

// string_find with a start, and the search itself: the position of t in s at or after the
// real `start`, which must be an unsigned 32-bit argument.
void findStringFrom(VirtualMachine& vm, void*);
double positionOf(const String& s, const String& t, double start);

// string_part(s, x, 1) with s on top of the strings and x the real that was to be the cut's
// start, when s is text of one-byte characters, x converts to a position in it and that
// character's shared string exists: the character's byte, the string the cut would leave being
// vm.madeAsciiCharacter of it; else -1 (every other case, errors included, is the cut's own).
// Appending that string after dropping s has the same effects on memory as the cut and the
// concatenation, in the same order.
[[gnu::always_inline]] inline int cachedCharacterCut(VirtualMachine& vm, double x) {
    if (!isUnsignedArgument(x)) return -1;
    uint32_t start = roundToWord(x);
    const String& s = vm.stringStack.top();
    if (start >= s.length() || s.byteSize() != s.length()) return -1;
    char c = s.data()[start];
    if (static_cast<unsigned char>(c) >= 0x80 || vm.madeAsciiCharacter(c).empty()) return -1;
    return c;
}

}  // namespace Norv
