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
    uint32_t r = toUnsignedArgument(vm.realStack.pop());
    double& l = vm.realStack.top();
    l = F(toUnsignedArgument(l), r);
}

uint32_t shiftLeft(uint32_t l, uint32_t r) { return r >= 32 ? 0 : l << r; }
uint32_t shiftRight(uint32_t l, uint32_t r) { return r >= 32 ? 0 : l >> r; }
uint32_t bitAnd(uint32_t l, uint32_t r) { return l & r; }
uint32_t bitOr(uint32_t l, uint32_t r) { return l | r; }
uint32_t bitXor(uint32_t l, uint32_t r) { return l ^ r; }

void complement(VirtualMachine& vm) {
    double& x = vm.realStack.top();
    x = ~toUnsignedArgument(x);
}

// String order is the unsigned byte order of the UTF-8 text, which is code-point order.
template <bool (*F)(std::strong_ordering)>
void compareStrings(VirtualMachine& vm) {
    String r = vm.stringStack.pop();
    String l = vm.stringStack.pop();
    noteWork(std::min(l.byteSize(), r.byteSize()));
    vm.realStack.push(truth(F(l <=> r)));
}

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
    A* r = stack.top();
    A*& l = stack.fromTop(1);
    makeUnique(l);
    l->items.insert(l->items.end(), r->items.begin(), r->items.end());
    if constexpr (hasRows<A>)
        for (auto* row : r->items) retain(row);
    stack.drop();
}

const OperatorRow ROWS[] = {
    {"+", realUnary<identity>(), true, Type::Real, Type::Real, Type::Void},
    {"-", realUnary<negate>(), true, Type::Real, Type::Real, Type::Void},
    {"+", realBinary<add>(), false, Type::Real, Type::Real, Type::Real},
    {"-", realBinary<subtract>(), false, Type::Real, Type::Real, Type::Real},
    {"*", realBinary<multiply>(), false, Type::Real, Type::Real, Type::Real},
    {"/", realBinary<divide>(), false, Type::Real, Type::Real, Type::Real},
    {"%", realBinary<remainderOf>(), false, Type::Real, Type::Real, Type::Real},
    {"+", stringConcatenation(), false, Type::String, Type::String, Type::String},
    {"+", native<concatenateArrays<RealArray>>(), false, Type::RealArray, Type::RealArray,
     Type::RealArray},
    {"+", native<concatenateArrays<RealArray2D>>(), false, Type::RealArray2D, Type::RealArray2D,
     Type::RealArray2D},
    {"+", native<concatenateArrays<StringArray>>(), false, Type::StringArray, Type::StringArray,
     Type::StringArray},
    {"+", native<concatenateArrays<StringArray2D>>(), false, Type::StringArray2D,
     Type::StringArray2D, Type::StringArray2D},
    {"<<", native<bitBinary<shiftLeft>>(), false, Type::Real, Type::Real, Type::Real},
    {">>", native<bitBinary<shiftRight>>(), false, Type::Real, Type::Real, Type::Real},
    {"~", native<complement>(), true, Type::Real, Type::Real, Type::Void},
    {"&", native<bitBinary<bitAnd>>(), false, Type::Real, Type::Real, Type::Real},
    {"|", native<bitBinary<bitOr>>(), false, Type::Real, Type::Real, Type::Real},
    {"^", native<bitBinary<bitXor>>(), false, Type::Real, Type::Real, Type::Real},
    {"==", realBinary<equal>(), false, Type::Real, Type::Real, Type::Real},
    {"!=", realBinary<notEqual>(), false, Type::Real, Type::Real, Type::Real},
    {">", realBinary<greater>(), false, Type::Real, Type::Real, Type::Real},
    {"<", realBinary<less>(), false, Type::Real, Type::Real, Type::Real},
    {">=", realBinary<greaterEqual>(), false, Type::Real, Type::Real, Type::Real},
    {"<=", realBinary<lessEqual>(), false, Type::Real, Type::Real, Type::Real},
    {"==", native<compareStrings<isEqual>>(), false, Type::Real, Type::String, Type::String},
    {"!=", native<compareStrings<isNotEqual>>(), false, Type::Real, Type::String, Type::String},
    {">", native<compareStrings<isGreater>>(), false, Type::Real, Type::String, Type::String},
    {"<", native<compareStrings<isLess>>(), false, Type::Real, Type::String, Type::String},
    {">=", native<compareStrings<isGreaterEqual>>(), false, Type::Real, Type::String, Type::String},
    {"<=", native<compareStrings<isLessEqual>>(), false, Type::Real, Type::String, Type::String},
    {"!", realUnary<logicalNot>(), true, Type::Real, Type::Real, Type::Void},
    {"&&", realBinary<logicalAnd>(), false, Type::Real, Type::Real, Type::Real},
    {"||", realBinary<logicalOr>(), false, Type::Real, Type::Real, Type::Real},
    {"^^", realBinary<logicalXor>(), false, Type::Real, Type::Real, Type::Real},
};

}  // namespace

std::span<const OperatorRow> operatorRows() { return ROWS; }

}  // namespace Norv
