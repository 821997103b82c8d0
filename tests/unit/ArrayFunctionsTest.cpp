/*
 * Tests the script library's array functions by pushing arguments on the machine's typed stacks,
 * calling a function by name and argument types, and popping the result. Reference counts are part
 * of what is checked: a pushed array hands one reference to the stack, and a popped one belongs to
 * the test, which has to release it. An array that the test still needs after the call is
 * therefore retained before it is pushed.
 */
#include "LibraryTestSupport.h"

#include <cmath>
#include <limits>

using namespace Norv;
using namespace Norv::Testing;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

class ArrayFunctionsTest : public LibraryTest {};

TEST_F(ArrayFunctionsTest, SizeCountsRows) {
    auto* matrix = new RealArray2D();
    // The rows have 3 and 5 elements, so an answer of 2 can only be the number of rows.
    matrix->items = {makeRealArray({1, 2, 3}), makeRealArray({1, 2, 3, 4, 5})};
    vm.realArray2DStack.push(matrix);
    call("array_size", {Type::RealArray2D});
    EXPECT_EQ(popReal(), 2);
    vm.stringArrayStack.push(retain(emptyArray<StringArray>()));
    call("array_size", {Type::StringArray});
    EXPECT_EQ(popReal(), 0);
}

// The resized array is private: the caller's array keeps its elements.
TEST_F(ArrayFunctionsTest, ResizeCopiesASharedArray) {
    RealArray* a = makeRealArray({1, 2, 3});
    // With the test's own reference the count is 2, which forces a copy; the call then gives up
    // the stack's reference, and the count is 1 again.
    vm.realArrayStack.push(retain(a));
    push(5);
    call("array_resize", {Type::RealArray, Type::Real});
    RealArray* b = vm.realArrayStack.pop();
    EXPECT_EQ(b->items, (ArrayItems<double>{1, 2, 3, 0, 0}));
    EXPECT_EQ(a->items.size(), 3u);
    EXPECT_EQ(a->refCount, 1);
    release(b);

    vm.realArrayStack.push(a);  // unshared: resized in place
    push(2);
    call("array_resize", {Type::RealArray, Type::Real});
    RealArray* c = vm.realArrayStack.pop();
    EXPECT_EQ(c, a);
    EXPECT_EQ(c->items, (ArrayItems<double>{1, 2}));
    // This is the same array as a, whose only reference went through the stack, so releasing both
    // would free it twice.
    release(c);
}

TEST_F(ArrayFunctionsTest, ResizeAddsSharedEmptyRows) {
    auto* matrix = new StringArray2D();
    matrix->items = {makeStringArray({"x"})};
    vm.stringArray2DStack.push(matrix);
    push(3);
    call("array_resize", {Type::StringArray2D, Type::Real});
    StringArray2D* result = vm.stringArray2DStack.pop();
    ASSERT_EQ(result->items.size(), 3u);
    EXPECT_EQ(result->items[1], emptyArray<StringArray>());
    EXPECT_EQ(result->items[2], emptyArray<StringArray>());
    release(result);

    vm.stringArrayStack.push(makeStringArray({"a", "b"}));
    push(0);
    call("array_resize", {Type::StringArray, Type::Real});
    StringArray* empty = vm.stringArrayStack.pop();
    EXPECT_TRUE(empty->items.empty());
    release(empty);
}

TEST_F(ArrayFunctionsTest, FillSharesTheRow) {
    RealArray* row = makeRealArray({1, 2});
    push(3);
    vm.realArrayStack.push(retain(row));
    call("array_fill", {Type::Real, Type::RealArray});
    RealArray2D* m = vm.realArray2DStack.pop();
    ASSERT_EQ(m->items.size(), 3u);
    for (RealArray* r : m->items) EXPECT_EQ(r, row);
    // Three rows and the test's own reference make 4; the one pushed on the stack has been used
    // up.
    EXPECT_EQ(row->refCount, 4);
    EXPECT_EQ(vm.realArrayStack.size(), 0u);
    // Changing one row separates it; the others and the original stay.
    makeUnique(m->items[0]);
    m->items[0]->items[0] = 9;
    EXPECT_EQ(m->items[1]->items[0], 1);
    EXPECT_EQ(row->items[0], 1);
    // Separating the first row left a count of 3, and the matrix now gives back its other two.
    release(m);
    EXPECT_EQ(row->refCount, 1);
    release(row);
}

TEST_F(ArrayFunctionsTest, FillElements) {
    push(2.5);  // rounds to 2
    push(7);
    call("array_fill", {Type::Real, Type::Real});
    RealArray* reals = vm.realArrayStack.pop();
    EXPECT_EQ(reals->items, (ArrayItems<double>{7, 7}));
    EXPECT_EQ(vm.realStack.size(), 0u);
    release(reals);

    push(0);
    push("s");
    call("array_fill", {Type::Real, Type::String});
    StringArray* strings = vm.stringArrayStack.pop();
    EXPECT_TRUE(strings->items.empty());
    release(strings);
}

// A bad size fails before anything is taken off the stacks, so nothing leaks.
TEST_F(ArrayFunctionsTest, SizeErrors) {
    push(-1);
    vm.stringArrayStack.push(makeStringArray({"a"}));
    EXPECT_EQ(runtimeError([&] {
                  call("array_fill", {Type::Real, Type::StringArray});
              }),
              "Argument out of range.");
    // The failed call leaves its arguments on the stacks, so the test clears them before the next
    // case.
    vm.realStack.truncate(0);
    vm.stringArrayStack.truncate(0);

    vm.realArrayStack.push(makeRealArray({1}));
    // NaN makes every ordering comparison false, so a check for sizes below zero alone would let
    // it pass.
    push(NaN);
    EXPECT_EQ(runtimeError([&] {
                  call("array_resize", {Type::RealArray, Type::Real});
              }),
              "Argument out of range.");
    vm.realArrayStack.truncate(0);

    // This is 2 to the power of 32, which would become 0 if it were cut to 32 bits.
    push(4294967296.0);
    push(1);
    EXPECT_EQ(runtimeError([&] {
                  call("array_fill", {Type::Real, Type::Real});
              }),
              "Argument out of range.");
}

}  // namespace
