#pragma once

// The real operators and cheapest real functions that the interpreter runs in place instead of
// calling their native handlers (RealOperations.h defines them).
namespace Norv {

// The operations the interpreter runs inline, each once: UNARY(name) for real -> real,
// BINARY(name) for real, real -> real. The lowering recognises their native handlers, and the
// interpreter has a handler of its own for each.
#define NORV_INLINE_REAL_OPERATIONS(UNARY, BINARY)                                               \
    UNARY(identity) UNARY(negate) UNARY(logicalNot) UNARY(squareRoot) UNARY(square) BINARY(add) \
    BINARY(subtract) BINARY(multiply) BINARY(divide) BINARY(remainderOf) BINARY(equal)              \
    BINARY(notEqual) BINARY(greater) BINARY(less) BINARY(greaterEqual) BINARY(lessEqual)          \
    BINARY(logicalAnd) BINARY(logicalOr) BINARY(logicalXor)

// Families of operations that superinstructions are instantiated for: X(operation, extra)
// for each member, `extra` passed through.
#define NORV_ARITHMETIC_OPERATIONS(X, extra) \
    X(add, extra) X(subtract, extra) X(multiply, extra) X(divide, extra) X(remainderOf, extra)
#define NORV_COMPARISON_OPERATIONS(X, extra)                                                   \
    X(equal, extra) X(notEqual, extra) X(greater, extra) X(less, extra) X(greaterEqual, extra) \
    X(lessEqual, extra)
#define NORV_UNARY_OPERATIONS(X, extra) X(negate, extra) X(logicalNot, extra) X(squareRoot, extra) X(square, extra)
// The step of a counted loop: i += 1, i -= 2.
#define NORV_STEP_OPERATIONS(X, extra) X(add, extra) X(subtract, extra)

// Position of each operation in NORV_INLINE_REAL_OPERATIONS.
enum class InlineOperation : int {
#define NORV_INLINE_NAME(name) name,
    NORV_INLINE_REAL_OPERATIONS(NORV_INLINE_NAME, NORV_INLINE_NAME)
#undef NORV_INLINE_NAME
    count
};
inline constexpr int INLINE_OPERATION_COUNT = static_cast<int>(InlineOperation::count);

}  // namespace Norv
