#include "library/NativeSupport.h"
#include "library/Registration.h"

#include <memory>

namespace Norv {

namespace {

// What array_resize appends: 0, "", or one more reference to the shared empty row.
template <class A>
auto fillValue() {
    if constexpr (std::is_same_v<A, RealArray>) return 0.0;
    if constexpr (std::is_same_v<A, StringArray>) return String();
    if constexpr (std::is_same_v<A, RealArray2D>) return emptyArray<RealArray>();
    if constexpr (std::is_same_v<A, StringArray2D>) return emptyArray<StringArray>();
}

// The value stack of an array's elements (rows for 2D arrays).
template <class A>
auto& elementStack(VirtualMachine& vm) {
    if constexpr (std::is_same_v<A, RealArray>) return vm.realStack;
    if constexpr (std::is_same_v<A, StringArray>) return vm.stringStack;
    if constexpr (std::is_same_v<A, RealArray2D>) return vm.realArrayStack;
    if constexpr (std::is_same_v<A, StringArray2D>) return vm.stringArrayStack;
}

// The number of elements; for 2D arrays the number of rows.
template <class A>
void arraySize(VirtualMachine& vm) {
    VmStack<A*>& arrays = arrayStack<A>(vm);
    auto size = static_cast<double>(arrays.top()->items.size());
    arrays.drop();
    vm.realStack.push(size);
}

// Keeps the first elements, fills the rest; resize makes a shared array private first.
template <class A>
void arrayResize(VirtualMachine& vm) {
    uint32_t n = popUnsignedArgument(vm);
    resize(arrayStack<A>(vm).top(), n, fillValue<A>());
}

// n copies of the element. A 2D result holds n references to the one row object: the rows are
// shared until copy-on-write separates the one that is changed. The arguments stay on their
// stacks until the result exists, so a failure leaves nothing unreleased; n is checked first
// (for real elements it lies below the element on the same stack).
template <class A>
void arrayFill(VirtualMachine& vm) {
    constexpr uint32_t depth = std::is_same_v<A, RealArray> ? 1 : 0;
    uint32_t n = toUnsignedArgument(vm.realStack.fromTop(depth));
    auto& elements = elementStack<A>(vm);
    auto result = std::make_unique<A>();
    result->items.assign(n, elements.top());
    if constexpr (hasRows<A>)
        if (elements.top()->refCount != PERMANENT) elements.top()->refCount += static_cast<int32_t>(n);
    elements.drop();
    vm.realStack.drop();
    arrayStack<A>(vm).push(result.get());
    result.release();
}

using Type::Real;

const FunctionRow ROWS[] = {
    {"array_size", native<arraySize<RealArray>>(), Real, {Type::RealArray},
     "The number of elements of the array."},
    {"array_size", native<arraySize<RealArray2D>>(), Real, {Type::RealArray2D},
     "The number of rows of the array (not of elements)."},
    {"array_size", native<arraySize<StringArray>>(), Real, {Type::StringArray},
     "The number of elements of the array."},
    {"array_size", native<arraySize<StringArray2D>>(), Real, {Type::StringArray2D},
     "The number of rows of the array (not of elements)."},
    {"array_resize", native<arrayResize<RealArray>>(), Type::RealArray, {Type::RealArray, Real},
     "A copy of the array with exactly n elements: the first ones kept, new ones 0; n is rounded, and "
     "a negative or nan n fails with \"Argument out of range.\"."},
    {"array_resize",
     native<arrayResize<RealArray2D>>(),
     Type::RealArray2D,
     {Type::RealArray2D, Real},
     "A copy of the array with exactly n rows: the first ones kept, new ones empty; n is rounded, and "
     "a negative or nan n fails with \"Argument out of range.\"."},
    {"array_resize",
     native<arrayResize<StringArray>>(),
     Type::StringArray,
     {Type::StringArray, Real},
     "A copy of the array with exactly n elements: the first ones kept, new ones empty strings; n is "
     "rounded, and a negative or nan n fails with \"Argument out of range.\"."},
    {"array_resize",
     native<arrayResize<StringArray2D>>(),
     Type::StringArray2D,
     {Type::StringArray2D, Real},
     "A copy of the array with exactly n rows: the first ones kept, new ones empty; n is rounded, and "
     "a negative or nan n fails with \"Argument out of range.\"."},
    {"array_fill", native<arrayFill<RealArray>>(), Type::RealArray, {Real, Real},
     "An array of n elements, each v; n is rounded, and a negative or nan n fails with "
     "\"Argument out of range.\"."},
    {"array_fill", native<arrayFill<RealArray2D>>(), Type::RealArray2D, {Real, Type::RealArray},
     "An array of n rows, each equal to row (changing one later changes no other); n is rounded, and a "
     "negative or nan n fails with \"Argument out of range.\"."},
    {"array_fill", native<arrayFill<StringArray>>(), Type::StringArray, {Real, Type::String},
     "An array of n elements, each v; n is rounded, and a negative or nan n fails with "
     "\"Argument out of range.\"."},
    {"array_fill",
     native<arrayFill<StringArray2D>>(),
     Type::StringArray2D,
     {Real, Type::StringArray},
     "An array of n rows, each equal to row (changing one later changes no other); n is rounded, and a "
     "negative or nan n fails with \"Argument out of range.\"."},
};

}  // namespace

std::span<const FunctionRow> arrayRows() { return ROWS; }

}  // namespace Norv
