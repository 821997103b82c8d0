/*
 * Checks the reference counting behind script arrays and the stack that holds run-time values.
 * Arrays are shared by raising a count and copied just before a write, so the tests follow exact
 * counts through retain, makeUnique, assign, resize and release. Shared empty instances carry a
 * permanent count and must come through unchanged. The stack tests add growth and the release of
 * what is cut off.
 */
#include "engine/vm/RuntimeValues.h"
#include "engine/vm/VmStack.h"

#include <gtest/gtest.h>

using namespace Norv;

namespace {

// The new array starts with a count of 1, which belongs to the caller and must be released.
RealArray* realArray(ArrayItems<double> items) {
    auto* array = new RealArray;
    array->items = std::move(items);
    return array;
}

TEST(RuntimeValues, MakeUniqueCopiesOnlyASharedArray) {
    RealArray* a = realArray({1, 2});
    RealArray* b = retain(a);
    // The copy takes over this pointer and the original loses one holder, leaving both with a
    // count of 1.
    makeUnique(a);
    ASSERT_NE(a, b);
    EXPECT_EQ(a->items, b->items);
    EXPECT_EQ(a->refCount, 1);
    EXPECT_EQ(b->refCount, 1);
    RealArray* before = a;
    makeUnique(a);
    EXPECT_EQ(a, before);
    release(a);
    release(b);
}

TEST(RuntimeValues, CopyOf2DArraySharesRowsAndReleasingKeepsOtherHolders) {
    RealArray* row = realArray({1});
    auto* matrix = new RealArray2D;
    matrix->items = {retain(row), retain(row)};
    RealArray2D* other = retain(matrix);
    makeUnique(matrix);
    EXPECT_EQ(matrix->items[0], row);
    // The five holders are the local pointer, two cells of the original matrix and two cells of
    // its copy. Copying a matrix retains its rows and does not clone them.
    EXPECT_EQ(row->refCount, 5);
    makeUnique(matrix->items[0]);
    matrix->items[0]->items[0] = 9;
    EXPECT_EQ(row->items[0], 1);
    // The row is down to 4 holders after its cell was made unique. This release takes one more and
    // the next takes two, which leaves the local pointer's.
    release(matrix);
    release(other);
    EXPECT_EQ(row->refCount, 1);
    EXPECT_EQ(row->items, ArrayItems<double>{1});
    release(row);
}

TEST(RuntimeValues, AssignHandlesTheSameCellAndTheSameObject) {
    RealArray* a = realArray({1});
    assign(a, a);
    EXPECT_EQ(a->refCount, 1);
    RealArray* b = retain(a);
    assign(b, a);
    EXPECT_EQ(a->refCount, 2);
    // Both pointers name one object with a count of 2. Dropping one by hand lets the release below
    // free it.
    --a->refCount;
    release(b);
}

TEST(RuntimeValues, EmptyInstancesStayEmpty) {
    RealArray* a = retain(emptyArray<RealArray>());
    // The resize has to put a fresh array in the pointer, because growing in place would fill the
    // instance that all users of the empty array share.
    resize(a, 3, 7.0);
    EXPECT_NE(a, emptyArray<RealArray>());
    EXPECT_EQ(a->items, (ArrayItems<double>{7, 7, 7}));
    EXPECT_TRUE(emptyArray<RealArray>()->items.empty());
    release(a);

    StringArray2D* m = retain(emptyArray<StringArray2D>());
    StringArray* fill = retain(emptyArray<StringArray>());
    resize(m, 2, fill);
    EXPECT_EQ(m->items[0], emptyArray<StringArray>());
    EXPECT_EQ(m->items[1], emptyArray<StringArray>());
    resize(m, 1, fill);
    EXPECT_TRUE(emptyArray<StringArray2D>()->items.empty());
    release(m);
    release(fill);
}

TEST(RuntimeValues, TaggedValueCopiesRetain) {
    TaggedValue pi = TaggedValue::ofReal(3.14);
    release(pi.stringArray);
    pi.stringArray = new StringArray();
    {
        TaggedValue copy = pi;
        EXPECT_EQ(copy.type, Type::Real);
        EXPECT_EQ(copy.real, 3.14);
        EXPECT_EQ(pi.stringArray->refCount, 2);
        // The copy already holds this array, so the retain and the release cancel out and the
        // count stays at 2.
        copy = pi;
        EXPECT_EQ(pi.stringArray->refCount, 2);
    }
    EXPECT_EQ(pi.stringArray->refCount, 1);
}

// Runs on several threads share the empty instances; their count is never written.
TEST(RuntimeValues, EmptyInstancesKeepTheirCount) {
    RealArray* empty = emptyArray<RealArray>();
    retain(empty);
    retain(empty);
    release(empty);
    EXPECT_EQ(empty->refCount, PERMANENT);
    // A permanent count never reads as sole ownership, so makeUnique must still hand out a private
    // copy.
    RealArray* slot = retain(empty);
    makeUnique(slot);
    EXPECT_NE(slot, empty);
    EXPECT_EQ(slot->refCount, 1);
    EXPECT_EQ(empty->refCount, PERMANENT);
    release(slot);
}

TEST(VmStack, GrowsByHalfAndReleasesFromTheTop) {
    VmStack<RealArray*> stack;
    RealArray* shared = realArray({});
    for (int i = 0; i < 33; ++i) stack.pushShared(shared);
    // Push 33 goes beyond 32 slots and gives 32 + 16 = 48. Push 49 then gives 48 + 24 = 72.
    EXPECT_EQ(stack.capacity(), 48u);
    for (int i = 0; i < 16; ++i) stack.pushShared(shared);
    EXPECT_EQ(stack.capacity(), 72u);
    // 49 stack slots and the local pointer make 50. Truncating to 10 slots leaves 11.
    EXPECT_EQ(shared->refCount, 50);
    stack.truncate(10);
    EXPECT_EQ(shared->refCount, 11);
    // pop hands the slot's reference to the caller, who has to release it.
    release(stack.pop());
    EXPECT_EQ(stack.size(), 9u);
    stack.truncate(0);
    release(shared);
}

TEST(VmStack, StringsSurviveGrowth) {
    VmStack<String> stack;
    stack.push(String("first"));
    // The source is the stack's own bottom element, so it must stay readable while a push moves
    // the storage.
    for (int i = 0; i < 40; ++i) stack.push(stack.at(0));
    EXPECT_EQ(stack.top(), String("first"));
    EXPECT_EQ(stack.pop(), String("first"));
    stack.growBy(3, String("x"));
    // 41 pushes less one pop leave 40, and growBy adds 3.
    EXPECT_EQ(stack.size(), 43u);
    EXPECT_EQ(stack.top(), String("x"));
}

}  // namespace
