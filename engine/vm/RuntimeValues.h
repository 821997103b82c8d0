#pragma once

#include "engine/core/MemoryBudget.h"
#include "engine/core/String.h"
#include "engine/core/TypeCode.h"

#include <cstdint>
#include <new>
#include <vector>

namespace Norv {

// Arrays are shared, reference-counted objects with value semantics: copying a value copies a
// pointer and raises the count; whoever changes an array first makes it unique (copy-on-write).
// Counts are plain integers: a value belongs to one run, and a run to one thread at a time. A 2D array's items are its rows,
// each a counted reference to a 1D array that other arrays and values may share. The objects
// and their element storage are charged to the running script's memory budget.
template <class Element>
using ArrayItems = std::vector<Element, BudgetAllocator<Element>>;

template <class Element>
struct SharedArray {
    ArrayItems<Element> items;
    int32_t refCount = 1;

    static void* operator new(size_t size) { return allocateCharged(size); }
    static void operator delete(void* object, size_t size) noexcept { freeCharged(object, size); }
};

struct RealArray : SharedArray<double> {};
struct StringArray : SharedArray<String> {};
struct RealArray2D : SharedArray<RealArray*> {
    RealArray2D() = default;
    RealArray2D(const RealArray2D& other);
    ~RealArray2D();
};
struct StringArray2D : SharedArray<StringArray*> {
    StringArray2D() = default;
    StringArray2D(const StringArray2D& other);
    ~StringArray2D();
};

// The count of the shared empty instances (below), which never changes: runs on several
// threads share those instances, and only reading their count keeps that free of races.
inline constexpr int32_t PERMANENT = INT32_MAX;

template <class A>
inline A* retain(A* array) {
    if (array->refCount != PERMANENT) ++array->refCount;
    return array;
}

// Destroys the object when this was its last holder; rows and strings go first to last.
template <class A>
inline void release(A* array) {
    if (array->refCount == 1)
        delete array;
    else if (array->refCount != PERMANENT)
        --array->refCount;
}

// The one empty instance of each array type. Its count is PERMANENT and it is never
// destroyed, so makeUnique always copies before a change: the instance stays empty. Callers
// retain what they keep.
template <class A>
A* emptyArray();

// Gives `slot` its own object when the one it refers to is shared. The copy is shallow: a 2D
// copy holds the same row objects, each retained.
template <class A>
inline void makeUnique(A*& slot) {
    if (slot->refCount == 1) return;
    A* copy = new A(*slot);
    copy->refCount = 1;
    release(slot);
    slot = copy;
}

// destination = source for two cells of the same type; a cell assigned to itself is untouched.
template <class A>
inline void assign(A*& destination, A* const& source) {
    if (&destination == &source) return;
    A* old = destination;
    destination = retain(source);
    release(old);
}

// Resizes after makeUnique. New elements are copies of `fill`; for 2D arrays every new row is
// one more reference to the fill row.
void resize(RealArray*& slot, size_t n, double fill);
void resize(StringArray*& slot, size_t n, const String& fill);
void resize(RealArray2D*& slot, size_t n, RealArray* fillRow);
void resize(StringArray2D*& slot, size_t n, StringArray* fillRow);

// A value of any type in one record (built-in constants). Only the member named by `type` is
// meaningful; the others hold valid defaults (0, "", the shared empty arrays).
struct TaggedValue {
    TypeCode type = Type::Void;
    double real = 0.0;
    RealArray* realArray = retain(emptyArray<RealArray>());
    RealArray2D* realArray2D = retain(emptyArray<RealArray2D>());
    String string;
    StringArray* stringArray = retain(emptyArray<StringArray>());
    StringArray2D* stringArray2D = retain(emptyArray<StringArray2D>());

    TaggedValue() = default;
    static TaggedValue ofReal(double value);
    TaggedValue(const TaggedValue& other);
    TaggedValue& operator=(const TaggedValue& other);
    ~TaggedValue();
};

}  // namespace Norv
