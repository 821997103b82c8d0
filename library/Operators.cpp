#include "library/NativeSupport.h"
#include "library/Registration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>

namespace Norv {

namespace {

// Binary real operators pop the right operand and replace the left one in place.
template <double (*F)(double, double)>
void realBinary(VirtualMachine& vm) {
    double r = vm.realStack.pop();
    double& l = vm.realStack.top();
    l = F(l, r);
}

template <double (*F)(double)>
void realUnary(VirtualMachine& vm) {
    double& x = vm.realStack.top();
    x = F(x);
}

double identity(double x) { return x; }
double negate(double x) { return -x; }
double add(double l, double r) { return l + r; }
double subtract(double l, double r) { return l - r; }
double multiply(double l, double r) { return l * r; }
double divide(double l, double r) { return l / r; }

// fmod is slow, and scripts mostly take remainders of whole numbers. Below 2^53 whole numbers
// are exact in int64, where % truncates like fmod; a zero result takes the sign of l as
// fmod's does (-6 % 3 is -0).
double remainderOf(double l, double r) {
    constexpr double EXACT = 9007199254740992.0;
    if (std::fabs(l) <= EXACT && std::fabs(r) <= EXACT && r != 0.0) {
        auto li = static_cast<int64_t>(l);
        auto ri = static_cast<int64_t>(r);
        if (static_cast<double>(li) == l && static_cast<double>(ri) == r) {
            int64_t q = li % ri;
            return q == 0 ? std::copysign(0.0, l) : static_cast<double>(q);
        }
    }
    return std::fmod(l, r);
}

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

double truth(bool b) { return b ? 1.0 : 0.0; }
// NaN compares false with everything, so it counts as false.
bool isTrue(double x) { return x >= 0.5; }

double equal(double l, double r) { return truth(l == r); }
double notEqual(double l, double r) { return truth(l != r); }
double greater(double l, double r) { return truth(l > r); }
double less(double l, double r) { return truth(l < r); }
double greaterEqual(double l, double r) { return truth(l >= r); }
double lessEqual(double l, double r) { return truth(l <= r); }

double logicalNot(double x) { return truth(!isTrue(x)); }
double logicalAnd(double l, double r) { return truth(isTrue(l) && isTrue(r)); }
double logicalOr(double l, double r) { return truth(isTrue(l) || isTrue(r)); }
double logicalXor(double l, double r) { return truth(isTrue(l) != isTrue(r)); }

void concatenateStrings(VirtualMachine& vm) {
    String r = vm.stringStack.pop();
    String& l = vm.stringStack.top();
    if (r.empty()) return;
    if (l.empty()) {
        l = std::move(r);
        return;
    }
    size_t left = l.byteSize();
    l = String::build(left + r.byteSize(), l.length() + r.length(), [&](char* out) {
        std::memcpy(out, l.data(), left);
        std::memcpy(out + left, r.data(), r.byteSize());
    });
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
    {"+", native<realUnary<identity>>(), true, Type::Real, Type::Real, Type::Void},
    {"-", native<realUnary<negate>>(), true, Type::Real, Type::Real, Type::Void},
    {"+", native<realBinary<add>>(), false, Type::Real, Type::Real, Type::Real},
    {"-", native<realBinary<subtract>>(), false, Type::Real, Type::Real, Type::Real},
    {"*", native<realBinary<multiply>>(), false, Type::Real, Type::Real, Type::Real},
    {"/", native<realBinary<divide>>(), false, Type::Real, Type::Real, Type::Real},
    {"%", native<realBinary<remainderOf>>(), false, Type::Real, Type::Real, Type::Real},
    {"+", native<concatenateStrings>(), false, Type::String, Type::String, Type::String},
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
    {"==", native<realBinary<equal>>(), false, Type::Real, Type::Real, Type::Real},
    {"!=", native<realBinary<notEqual>>(), false, Type::Real, Type::Real, Type::Real},
    {">", native<realBinary<greater>>(), false, Type::Real, Type::Real, Type::Real},
    {"<", native<realBinary<less>>(), false, Type::Real, Type::Real, Type::Real},
    {">=", native<realBinary<greaterEqual>>(), false, Type::Real, Type::Real, Type::Real},
    {"<=", native<realBinary<lessEqual>>(), false, Type::Real, Type::Real, Type::Real},
    {"==", native<compareStrings<isEqual>>(), false, Type::Real, Type::String, Type::String},
    {"!=", native<compareStrings<isNotEqual>>(), false, Type::Real, Type::String, Type::String},
    {">", native<compareStrings<isGreater>>(), false, Type::Real, Type::String, Type::String},
    {"<", native<compareStrings<isLess>>(), false, Type::Real, Type::String, Type::String},
    {">=", native<compareStrings<isGreaterEqual>>(), false, Type::Real, Type::String, Type::String},
    {"<=", native<compareStrings<isLessEqual>>(), false, Type::Real, Type::String, Type::String},
    {"!", native<realUnary<logicalNot>>(), true, Type::Real, Type::Real, Type::Void},
    {"&&", native<realBinary<logicalAnd>>(), false, Type::Real, Type::Real, Type::Real},
    {"||", native<realBinary<logicalOr>>(), false, Type::Real, Type::Real, Type::Real},
    {"^^", native<realBinary<logicalXor>>(), false, Type::Real, Type::Real, Type::Real},
};

}  // namespace

std::span<const OperatorRow> operatorRows() { return ROWS; }

}  // namespace Norv
