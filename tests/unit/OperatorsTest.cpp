/*
 * Runs the language's built-in operators through the VM's value stacks and checks results, errors
 * and reference counts. The fixture helpers push the operands left to right, call the operator by
 * native index and pop its real result, so an operator must consume its operands and leave one
 * value. String and array concatenation leave their result on another stack, so those tests push
 * and pop by hand and, for arrays, release the references they hold.
 */
#include "LibraryTestSupport.h"

#include <cmath>
#include <limits>

using namespace Norv;
using namespace Norv::Testing;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Native indices of the operators used below.
enum Op : size_t {
    // The numbers are written out because the list skips indices, such as 3, 4 and 29; a wrong one
    // would silently test another operator.
    Plus = 0, Negate = 1, Add = 2, Remainder = 6, Divide = 5, StringConcat = 7,
    RealArrayConcat = 8, RealArray2DConcat = 9, ShiftLeft = 12, ShiftRight = 13,
    Complement = 14, BitAnd = 15, BitOr = 16, BitXor = 17,
    Equal = 18, NotEqual = 19, Greater = 20, Less = 21, GreaterEqual = 22, LessEqual = 23,
    StringEqual = 24, StringLess = 27, StringGreaterEqual = 28,
    Not = 30, And = 31, Or = 32, Xor = 33,
};

class OperatorsTest : public LibraryTest {
protected:
    double binary(size_t op, double l, double r) {
        push(l);
        push(r);
        callOperator(op);
        // One value left means that both operands were consumed and a single result was pushed.
        EXPECT_EQ(vm.realStack.size(), 1u);
        return popReal();
    }
    double unary(size_t op, double x) {
        push(x);
        callOperator(op);
        return popReal();
    }
    double strings(size_t op, const char* l, const char* r) {
        push(l);
        push(r);
        callOperator(op);
        // Operands are strings but the result is a real, so the string stack must end up empty.
        EXPECT_EQ(vm.stringStack.size(), 0u);
        return popReal();
    }
};

TEST_F(OperatorsTest, Arithmetic) {
    EXPECT_EQ(binary(Add, 2, 3), 5);
    EXPECT_EQ(unary(Plus, -4), -4);
    // Negating 0 must give -0.0, which a subtraction 0 - 0 would not; EXPECT_EQ can't tell the two
    // apart.
    EXPECT_TRUE(std::signbit(unary(Negate, 0)));
    EXPECT_EQ(binary(Divide, 1, 0), INF);
    EXPECT_TRUE(std::isnan(binary(Divide, 0, 0)));
}

// The integer path must agree with fmod everywhere, including the sign of a zero result.
TEST_F(OperatorsTest, RemainderMatchesFmod) {
    const double cases[][2] = {
        {7, 3}, {-7, 3}, {7, -3}, {-7, -3}, {7.5, 2}, {-6, 3}, {6, -3}, {-0.0, 5}, {0, -5},
        {5, 0}, {-5, 0}, {1, INF}, {INF, 2}, {NaN, 2}, {2, NaN}, {9007199254740992.0, 7},
        {-9007199254740992.0, 3}, {1e300, 7}, {-1e17, 3}, {4294967297.0, 65536}, {0.5, 0.25},
    };
    for (const auto& c : cases) {
        double expected = std::fmod(c[0], c[1]);
        double actual = binary(Remainder, c[0], c[1]);
        SCOPED_TRACE(std::to_string(c[0]) + " % " + std::to_string(c[1]));
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(actual));
        } else {
            EXPECT_EQ(actual, expected);
            // -0.0 == 0.0 holds, so the sign needs its own check: fmod(-6, 3) is -0.0, while an
            // integer remainder of 0 has no sign.
            EXPECT_EQ(std::signbit(actual), std::signbit(expected));
        }
    }
    // Literal results that don't depend on fmod: the remainder takes the sign of the left operand.
    EXPECT_EQ(binary(Remainder, -7, 3), -1);
    EXPECT_EQ(binary(Remainder, 7.5, 2), 1.5);
}

TEST_F(OperatorsTest, BitOperators) {
    EXPECT_EQ(binary(ShiftLeft, 1, 31), 2147483648.0);
    // Counts of 32 and more must give 0, although C++ leaves such a shift of a 32-bit value
    // undefined. Bits pushed past bit 31 are dropped: 3 << 31 keeps just 2147483648.
    EXPECT_EQ(binary(ShiftLeft, 1, 32), 0);
    EXPECT_EQ(binary(ShiftLeft, 3, 31), 2147483648.0);
    EXPECT_EQ(binary(ShiftRight, 3, 1), 1);
    EXPECT_EQ(binary(ShiftRight, 4294967295.0, 40), 0);
    EXPECT_EQ(unary(Complement, 0), 4294967295.0);
    EXPECT_EQ(unary(Complement, 4294967295.0), 0);
    // Operands are rounded, not truncated: 2.5 becomes 2 and 3.5 becomes 4, so 4 & 7 is 4 where
    // truncation would give 3.
    EXPECT_EQ(binary(BitAnd, 2.5, 3), 2);  // ties to even
    EXPECT_EQ(binary(BitAnd, 3.5, 7), 4);
    EXPECT_EQ(binary(BitOr, 0xF0, 0x0F), 0xFF);
    EXPECT_EQ(binary(BitXor, 4294967295.0, 1), 4294967294.0);
}

TEST_F(OperatorsTest, BitOperandsOutOfRange) {
    // -0.5 would round to zero, yet it is rejected, so the range applies to the operand before
    // rounding. 4294967296 is 2^32, one above the largest accepted value.
    const double bad[] = {-1, 4294967296.0, NaN, -INF, INF, -0.5};
    for (double x : bad) {
        EXPECT_EQ(runtimeError([&] { binary(BitAnd, x, 1); }), "Argument out of range.") << x;
        // Drops whatever the failed call left behind, so the next call starts from an empty stack.
        vm.realStack.truncate(0);
        EXPECT_EQ(runtimeError([&] { binary(BitOr, 1, x); }), "Argument out of range.") << x;
        vm.realStack.truncate(0);
    }
    EXPECT_EQ(runtimeError([&] { unary(Complement, -1); }), "Argument out of range.");
}

TEST_F(OperatorsTest, ComparisonsAndNaN) {
    EXPECT_EQ(binary(Equal, NaN, NaN), 0);
    EXPECT_EQ(binary(NotEqual, NaN, NaN), 1);
    EXPECT_EQ(binary(Less, NaN, 1), 0);
    // Less is 0 for the same operands, so GreaterEqual can't be computed as the negation of Less.
    EXPECT_EQ(binary(GreaterEqual, NaN, 1), 0);
    EXPECT_EQ(binary(Equal, -0.0, 0), 1);
    EXPECT_EQ(binary(Greater, 2, 1), 1);
    EXPECT_EQ(binary(LessEqual, 1, 1), 1);
}

TEST_F(OperatorsTest, TruthIsAtLeastOneHalf) {
    EXPECT_EQ(unary(Not, 0.5), 0);
    EXPECT_EQ(unary(Not, 0.4999), 1);
    // NaN >= 0.5 is false, so NaN counts as false and its negation is 1.
    EXPECT_EQ(unary(Not, NaN), 1);
    EXPECT_EQ(binary(And, 0.5, 1), 1);
    EXPECT_EQ(binary(And, 1, NaN), 0);
    EXPECT_EQ(binary(Or, 0, 0.5), 1);
    EXPECT_EQ(binary(Or, 0.2, NaN), 0);
    EXPECT_EQ(binary(Xor, 1, 1), 0);
    EXPECT_EQ(binary(Xor, 1, 0), 1);
    // Truth is decided before the operands are combined: 7 is true and -3 is false, which gives 1.
    EXPECT_EQ(binary(Xor, 7, -3), 1);
}

TEST_F(OperatorsTest, StringOrderIsByteOrder) {
    EXPECT_EQ(strings(StringLess, "abc", "abd"), 1);
    EXPECT_EQ(strings(StringLess, "ab", "abc"), 1);
    EXPECT_EQ(strings(StringLess, "B", "a"), 1);
    EXPECT_EQ(strings(StringEqual, "", ""), 1);
    // Bytes must compare as unsigned: 0xC3 is above 'a' (0x61), but as a signed char it would be
    // negative and sort first.
    EXPECT_EQ(strings(StringLess, "az", "\xC3\xA9"), 1);  // é sorts after ASCII
    EXPECT_EQ(strings(StringGreaterEqual, "\xE2\x82\xAC", "\xC3\xA9"), 1);
}

TEST_F(OperatorsTest, StringConcatenationCountsCharacters) {
    push("a\xC3\xA9");
    push("\xE2\x82\xAC");
    callOperator(StringConcat);
    String result = vm.stringStack.pop();
    EXPECT_EQ(result.view(), "a\xC3\xA9\xE2\x82\xAC");
    // The operands have 1 + 2 and 3 bytes, 6 in total, but 2 + 1 = 3 characters.
    EXPECT_EQ(result.length(), 3u);
}

// a + a repeats the elements and leaves a's object untouched.
TEST_F(OperatorsTest, ArrayConcatenationKeepsValueSemantics) {
    RealArray* a = makeRealArray({1, 2});
    // The stack takes over one reference per push, so a has three holders during the call. That
    // sharing forbids extending it in place; afterwards just the test's own reference remains.
    vm.realArrayStack.push(retain(a));
    vm.realArrayStack.push(retain(a));
    callOperator(RealArrayConcat);
    RealArray* result = vm.realArrayStack.pop();
    EXPECT_EQ(result->items, (ArrayItems<double>{1, 2, 1, 2}));
    EXPECT_EQ(a->items, (ArrayItems<double>{1, 2}));
    EXPECT_EQ(a->refCount, 1);
    release(result);
    release(a);
}

TEST_F(OperatorsTest, Array2DConcatenationSharesRows) {
    RealArray* row = makeRealArray({7});
    auto* l = new RealArray2D();
    auto* r = new RealArray2D();
    // The two entries bring the row's count to 1 + 2 = 3, and r owns the two new references.
    r->items = {retain(row), retain(row)};
    vm.realArray2DStack.push(l);
    vm.realArray2DStack.push(r);
    callOperator(RealArray2DConcat);
    RealArray2D* result = vm.realArray2DStack.pop();
    EXPECT_EQ(result, l);  // an unshared left operand is extended in place
    ASSERT_EQ(result->items.size(), 2u);
    EXPECT_EQ(result->items[0], row);
    EXPECT_EQ(row->refCount, 3);  // row itself + the two result rows (r is gone)
    release(result);
    EXPECT_EQ(row->refCount, 1);
    release(row);
}

}  // namespace
