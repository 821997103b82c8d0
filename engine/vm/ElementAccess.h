#pragma once

#include "engine/vm/IndexConversion.h"
#include "engine/vm/ValueStacks.h"

#include <type_traits>

namespace Norv {

// Element reads, element stores and array building, each written once for its typed family.
// Hazard throughout: never hold a reference into a stack across a push onto that same stack.

template <TypeCode ArrayT>
using ArrayObject = std::remove_pointer_t<ValueOf<ArrayT>>;

// Pushes a copy of `value`. The parameters of push take their copy before the push can grow
// the stack, so `value` may be an entry of that very stack (a variable being loaded).
template <TypeCode T>
inline void pushCopy(VirtualMachine& vm, const ValueOf<T>& value) {
    if constexpr (isArrayType(T))
        stackOf<T>(vm).pushShared(value);
    else
        stackOf<T>(vm).push(value);
}

// Index family: the index stays on the real stack when the flag is clear, for an element
// store that follows.
template <TypeCode ArrayT, bool Strict>
inline void indexElement(VirtualMachine& vm, const Record& r) {
    double x = vm.realStack.top();
    uint32_t index = Strict ? strictIndex(x) : plainIndex(x);
    if (r.operands[0] != 0) vm.realStack.drop();
    auto& arrays = stackOf<ArrayT>(vm);
    auto* array = arrays.top();
    checkIndex(index, array->items.size());
    pushCopy<ArrayT - 1>(vm, array->items[index]);
    release(arrays.pop());
}

// Copy-on-write before a change: the cell gets its own array, then the index is checked.
template <class A>
inline auto& uniqueElement(A*& array, uint32_t index) {
    makeUnique(array);
    checkIndex(index, array->items.size());
    return array->items[index];
}

// The same with the index still a real.
template <class A>
[[gnu::always_inline]] inline auto& uniqueElementAt(A*& array, double x) {
    makeUnique(array);
    size_t index;
    if (!isIndexBelow(x, array->items.size(), index)) [[unlikely]]
        index = checkedIndex(x, array->items.size());
    return array->items[index];
}

// a[x] = value on the usual path: the array held by its variable alone and x an index that
// isIndexBelow accepts. Anything else answers false and changes nothing, for uniqueElementAt.
[[gnu::always_inline]] inline bool storedInPlace(RealArray* array, double x, double value) {
    size_t index;
    if (array->refCount != 1 || !isIndexBelow(x, array->items.size(), index)) [[unlikely]]
        return false;
    array->items[index] = value;
    return true;
}

inline void setElement(String& cell, const String& value) { cell = value; }
template <class A>
inline void setElement(A*& cell, A* value) {
    assign(cell, value);
}

// variable[i] = value. A real value shares its stack with the index, so it is popped first and
// pushed back last; any other value stays on its own stack.
template <TypeCode ArrayT>
inline void storeElement(VirtualMachine& vm, const Record& r) {
    constexpr TypeCode E = ArrayT - 1;
    if constexpr (E == Type::Real) {
        double value = vm.realStack.pop();
        uint32_t i = plainIndex(vm.realStack.pop());
        uniqueElement(variable<ArrayT>(vm, r), i) = value;
        vm.realStack.push(value);
    } else {
        uint32_t i = plainIndex(vm.realStack.pop());
        setElement(uniqueElement(variable<ArrayT>(vm, r), i), stackOf<E>(vm).top());
    }
}

// variable[i][j] = value: the outer array is made unique, then row i inside it.
template <TypeCode MatrixT>
[[gnu::noinline]] void storeElement2D(VirtualMachine& vm, const Record& r) {
    constexpr TypeCode E = MatrixT - 2;
    if constexpr (E == Type::Real) {
        double value = vm.realStack.pop();
        uint32_t j = plainIndex(vm.realStack.pop());
        uint32_t i = plainIndex(vm.realStack.pop());
        uniqueElement(uniqueElement(variable<MatrixT>(vm, r), i), j) = value;
        vm.realStack.push(value);
    } else {
        uint32_t j = plainIndex(vm.realStack.pop());
        uint32_t i = plainIndex(vm.realStack.pop());
        uniqueElement(uniqueElement(variable<MatrixT>(vm, r), i), j) = stackOf<E>(vm).top();
    }
}

// Array building: the top n entries of the element stack, deepest first, become the new
// array's elements. The new array sits on its stack before it is filled, so a failed
// allocation leaves nothing unowned.
template <TypeCode ArrayT>
[[gnu::noinline]] void makeArray(VirtualMachine& vm, const Record& r) {
    auto& arrays = stackOf<ArrayT>(vm);
    arrays.pushShared(emptyArray<ArrayObject<ArrayT>>());
    auto n = static_cast<uint32_t>(r.operands[0]);
    if (n == 0) return;
    auto*& array = arrays.top();
    makeUnique(array);
    auto& elements = stackOf<ArrayT - 1>(vm);
    uint32_t first = elements.size() - n;
    array->items.assign(&elements.at(first), &elements.at(first) + n);
    if constexpr (isArrayType(ArrayT - 1))
        for (auto* row : array->items) retain(row);
    elements.truncate(first);
}

}  // namespace Norv
