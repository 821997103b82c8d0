/*
 * Implements the script operators as routines on the machine's value stacks and lists them in one
 * table, which operatorRows() hands out. Operands lie on the stack of their type with the right
 * one on top. The bit and array operators consume the right operand and leave the result in the
 * left one's slot, while string comparisons take both strings and push their answer on the real
 * stack. The templates receive the actual calculation as a compile-time argument, so the stack
 * handling is written once for a whole family of operators.
 */
#include "engine/vm/RealOperations.h"
#include "engine/vm/StringOperations.h"
#include "library/NativeSupport.h"
#include "library/Registration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>

namespace Norv {

namespace {

using namespace RealOperation;

// Bit operators: the right operand is converted (and checked) before the left one.
template <uint32_t (*F)(uint32_t, uint32_t)>
void bitBinary(VirtualMachine& vm) {
    // Popping makes the left operand the new top, which the next line relies on.
    uint32_t r = toUnsignedArgument(vm.realStack.pop());
    // A reference into the stack slot, so the assignment below replaces the operand by the result
    // without another push.
    double& l = vm.realStack.top();
    // Every uint32_t fits a double exactly, so no bit is lost on the way back. For 6 & 3, r is 3,
    // the slot holds 6 and ends up holding 2.
    l = F(toUnsignedArgument(l), r);
}

// C++ leaves a shift by the full width or more undefined, hence the explicit 0 from 32 on. Bits
// pushed past bit 31 are dropped: 2147483649 << 1 gives 2.
uint32_t shiftLeft(uint32_t l, uint32_t r) { return r >= 32 ? 0 : l << r; }
// Needs the same guard as shiftLeft. The operand is unsigned, so zeros come in from the top:
// 4294967295 >> 31 gives 1.
uint32_t shiftRight(uint32_t l, uint32_t r) { return r >= 32 ? 0 : l >> r; }
uint32_t bitAnd(uint32_t l, uint32_t r) { return l & r; }
uint32_t bitOr(uint32_t l, uint32_t r) { return l | r; }
uint32_t bitXor(uint32_t l, uint32_t r) { return l ^ r; }

void complement(VirtualMachine& vm) {
    double& x = vm.realStack.top();
    // The complement must be taken on the unsigned 32-bit value: 5 becomes 4294967290, where a
    // signed integer would give -6.
    x = ~toUnsignedArgument(x);
}

// String order is the unsigned byte order of the UTF-8 text, which is code-point order.
template <bool (*F)(std::strong_ordering)>
void compareStrings(VirtualMachine& vm) {
    // The right operand was pushed last and so comes off first; swapping these two pops would
    // reverse the four ordering operators.
    String r = vm.stringStack.pop();
    String l = vm.stringStack.pop();
    // The shorter length bounds the bytes the comparison may have to look at: a 3-byte string
    // against a 1000-byte one counts as 3.
    noteWork(std::min(l.byteSize(), r.byteSize()));
    // One three-way comparison serves all six operators, and F picks the answer from it. "ab"
    // against "abc" is less, so <, <= and != hold.
    vm.realStack.push(truth(F(l <=> r)));
}

// These six predicates are the F of compareStrings. A strong ordering has no unordered case, so
// each one is the exact opposite of another, unlike the real comparisons, where nan makes both <
// and >= false.
bool isEqual(std::strong_ordering o) { return o == 0; }
bool isNotEqual(std::strong_ordering o) { return o != 0; }
bool isGreater(std::strong_ordering o) { return o > 0; }
bool isLess(std::strong_ordering o) { return o < 0; }
bool isGreaterEqual(std::strong_ordering o) { return o >= 0; }
bool isLessEqual(std::strong_ordering o) { return o <= 0; }

// l is extended in place once it is private; the rows of a 2D r become shared with the result.
// r stays on the stack until the result is complete, so a failed growth leaks nothing.
template <class A>
void concatenateArrays(VirtualMachine& vm) {
    VmStack<A*>& stack = arrayStack<A>(vm);
    // Only read here, not popped, so the stack keeps holding the array while its elements are
    // copied.
    A* r = stack.top();
    // A reference to the slot itself, so that if makeUnique puts another array in place, the stack
    // sees it too.
    A*& l = stack.fromTop(1);
    // Other holders of the left array must not see it grow. In a + a both slots hold the same
    // array, and the insert below needs them separated, because its source may not lie inside the
    // vector being extended.
    makeUnique(l);
    // With [1,2] and [3], the left slot now holds [1,2,3]. For 2D arrays this copies row pointers,
    // not the rows.
    l->items.insert(l->items.end(), r->items.begin(), r->items.end());
    // Copied row pointers carry no reference of their own, so each appended row needs one for the
    // result. This follows the insert, so that a failed growth leaves no counts raised.
    if constexpr (hasRows<A>)
        for (auto* row : r->items) retain(row);
    // Comes last because the insert and the row loop still read r; afterwards the left slot is the
    // top and holds the result.
    stack.drop();
}

// Each row gives the spelling, the routine, whether it is unary, the result type, the left and
// right operand types (Void on the right for unary ones) and the help text. A spelling may recur
// as long as the operand types or the unary flag differ, as with "+" and "-". The declared types
// must match the stacks the routine uses: string comparisons take String operands but yield Real.
const OperatorRow ROWS[] = {
    {"+", realUnary<identity>(), true, Type::Real, Type::Real, Type::Void,
     "Gives its operand unchanged."},
    {"-", realUnary<negate>(), true, Type::Real, Type::Real, Type::Void,
     "Flips the sign of its operand; the negation of 0 is -0."},
    {"+", realBinary<add>(), false, Type::Real, Type::Real, Type::Real,
     "Adds two reals."},
    {"-", realBinary<subtract>(), false, Type::Real, Type::Real, Type::Real,
     "Subtracts the right operand from the left one."},
    {"*", realBinary<multiply>(), false, Type::Real, Type::Real, Type::Real,
     "Multiplies two reals."},
    {"/", realBinary<divide>(), false, Type::Real, Type::Real, Type::Real,
     "Divides the left operand by the right one; 1 / 0 is inf and 0 / 0 is nan, never an error."},
    {"%", realBinary<remainderOf>(), false, Type::Real, Type::Real, Type::Real,
     "The remainder of dividing the left operand by the right one, with the sign of the left one (-7 % "
     "3 is -1); x % 0 is nan."},
    {"+", stringConcatenation(), false, Type::String, Type::String, Type::String,
     "Joins two strings."},
    {"+", native<concatenateArrays<RealArray>>(), false, Type::RealArray, Type::RealArray,
     Type::RealArray,
     "A new array with the elements of the left array followed by those of the right one; neither "
     "operand changes."},
    {"+", native<concatenateArrays<RealArray2D>>(), false, Type::RealArray2D, Type::RealArray2D,
     Type::RealArray2D,
     "A new array with the rows of the left array followed by those of the right one; neither operand "
     "changes."},
    {"+", native<concatenateArrays<StringArray>>(), false, Type::StringArray, Type::StringArray,
     Type::StringArray,
     "A new array with the elements of the left array followed by those of the right one; neither "
     "operand changes."},
    {"+", native<concatenateArrays<StringArray2D>>(), false, Type::StringArray2D,
     Type::StringArray2D, Type::StringArray2D,
     "A new array with the rows of the left array followed by those of the right one; neither operand "
     "changes."},
    {"<<", native<bitBinary<shiftLeft>>(), false, Type::Real, Type::Real, Type::Real,
     "Shifts the left operand left by the right operand's number of bits, modulo 2^32 (0 for 32 bits "
     "or more); operands are rounded and must lie in 0 to 4294967295, else \"Argument out of range.\"."},
    {">>", native<bitBinary<shiftRight>>(), false, Type::Real, Type::Real, Type::Real,
     "Shifts the left operand right by the right operand's number of bits, filling with zeros (0 for "
     "32 bits or more); operands are rounded and must lie in 0 to 4294967295, else "
     "\"Argument out of range.\"."},
    {"~", native<complement>(), true, Type::Real, Type::Real, Type::Void,
     "The 32-bit complement, 4294967295 minus the operand; the operand is rounded and must lie in 0 to "
     "4294967295, else \"Argument out of range.\"."},
    {"&", native<bitBinary<bitAnd>>(), false, Type::Real, Type::Real, Type::Real,
     "Bitwise and of two 32-bit whole numbers; operands are rounded and must lie in 0 to 4294967295, "
     "else \"Argument out of range.\"."},
    {"|", native<bitBinary<bitOr>>(), false, Type::Real, Type::Real, Type::Real,
     "Bitwise or of two 32-bit whole numbers; operands are rounded and must lie in 0 to 4294967295, "
     "else \"Argument out of range.\"."},
    {"^", native<bitBinary<bitXor>>(), false, Type::Real, Type::Real, Type::Real,
     "Bitwise exclusive or of two 32-bit whole numbers; operands are rounded and must lie in 0 to "
     "4294967295, else \"Argument out of range.\"."},
    {"==", realBinary<equal>(), false, Type::Real, Type::Real, Type::Real,
     "1 if the operands are exactly equal, else 0; nan equals nothing, and -0 equals 0."},
    {"!=", realBinary<notEqual>(), false, Type::Real, Type::Real, Type::Real,
     "1 if the operands are not exactly equal, else 0; nan != nan is 1."},
    {">", realBinary<greater>(), false, Type::Real, Type::Real, Type::Real,
     "1 if the left operand is greater than the right one, else 0; 0 whenever an operand is nan."},
    {"<", realBinary<less>(), false, Type::Real, Type::Real, Type::Real,
     "1 if the left operand is less than the right one, else 0; 0 whenever an operand is nan."},
    {">=", realBinary<greaterEqual>(), false, Type::Real, Type::Real, Type::Real,
     "1 if the left operand is greater than or equal to the right one, else 0; 0 whenever an operand "
     "is nan."},
    {"<=", realBinary<lessEqual>(), false, Type::Real, Type::Real, Type::Real,
     "1 if the left operand is less than or equal to the right one, else 0; 0 whenever an operand is "
     "nan."},
    {"==", native<compareStrings<isEqual>>(), false, Type::Real, Type::String, Type::String,
     "1 if the two strings hold the same characters, else 0; case counts."},
    {"!=", native<compareStrings<isNotEqual>>(), false, Type::Real, Type::String, Type::String,
     "1 if the two strings differ, else 0; case counts."},
    {">", native<compareStrings<isGreater>>(), false, Type::Real, Type::String, Type::String,
     "1 if the left string sorts after the right one, else 0; strings sort by character codes, "
     "case-sensitively, a prefix first."},
    {"<", native<compareStrings<isLess>>(), false, Type::Real, Type::String, Type::String,
     "1 if the left string sorts before the right one, else 0; strings sort by character codes, "
     "case-sensitively, a prefix first."},
    {">=", native<compareStrings<isGreaterEqual>>(), false, Type::Real, Type::String, Type::String,
     "1 if the left string sorts after or equals the right one, else 0; strings sort by character "
     "codes, a prefix first."},
    {"<=", native<compareStrings<isLessEqual>>(), false, Type::Real, Type::String, Type::String,
     "1 if the left string sorts before or equals the right one, else 0; strings sort by character "
     "codes, a prefix first."},
    {"!", realUnary<logicalNot>(), true, Type::Real, Type::Real, Type::Void,
     "1 if the operand is false (below 0.5, or nan), else 0."},
    {"&&", realBinary<logicalAnd>(), false, Type::Real, Type::Real, Type::Real,
     "1 if both operands are true (at least 0.5), else 0; both operands are always evaluated."},
    {"||", realBinary<logicalOr>(), false, Type::Real, Type::Real, Type::Real,
     "1 if either operand is true (at least 0.5), else 0; both operands are always evaluated."},
    {"^^", realBinary<logicalXor>(), false, Type::Real, Type::Real, Type::Real,
     "1 if exactly one operand is true (at least 0.5), else 0."},
};

}  // namespace

// The span takes its length from the array, so a new row needs no count changed, and it stays
// valid because ROWS lives as long as the program.
std::span<const OperatorRow> operatorRows() { return ROWS; }

}  // namespace Norv
