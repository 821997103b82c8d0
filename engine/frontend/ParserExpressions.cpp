#include "engine/frontend/Parser.h"

namespace Norv {

namespace {

constexpr const char* UNKNOWN_UNARY_OPERATOR = "Unknown unary operator.";
constexpr const char* UNKNOWN_BINARY_OPERATOR = "Unknown binary operator.";
constexpr const char* IDENTIFIER_AFTER_OPERAND = "Unexpected identifier: expected binary operator.";
constexpr const char* NUMBER_AFTER_OPERAND = "Unexpected number: expected binary operator.";
constexpr const char* STRING_AFTER_OPERAND = "Unexpected string: expected binary operator.";
constexpr const char* PARENTHESIS_AFTER_OPERAND = "Unexpected parenthesis: expected binary operator.";
constexpr const char* UNEXPECTED_BRACKET = "Unexpected bracket.";
constexpr const char* BRACKETS_MISMATCH = "Brackets mismatch.";
constexpr const char* UNEXPECTED_COMMA = "Unexpected comma.";
constexpr const char* VOID_ARRAY = "Arrays can't have type \"void\".";

[[noreturn]] void fail(const char* message, const Token& at) {
    throw ParseErrorException(message, at.position());
}

using UnaryOperator = AbstractSyntaxTree_Node_UnaryOperator;
using BinaryOperator = AbstractSyntaxTree_Node_BinaryOperator;
using FunctionCall = AbstractSyntaxTree_Node_FunctionCall;
using ArrayConstructor = AbstractSyntaxTree_Node_ArrayConstructor;
using ArrayAccessor = AbstractSyntaxTree_Node_ArrayAccessor;

}  // namespace

// The parser's own view of the operators: it decides only the shape of the tree. Whether an
// operator exists for the operand types is the code generator's business.
void Parser::buildOperatorTable() {
    operatorTable = {
        {"=", false, 1, true},   {"+=", false, 1, true},  {"-=", false, 1, true},
        {"*=", false, 1, true},  {"/=", false, 1, true},  {"!", true, 2, false},
        {"&&", false, 2, false}, {"||", false, 2, false}, {"^^", false, 2, false},
        {"==", false, 3, false}, {"!=", false, 3, false}, {">", false, 3, false},
        {"<", false, 3, false},  {">=", false, 3, false}, {"<=", false, 3, false},
        {"~", true, 4, false},   {"&", false, 4, false},  {"|", false, 4, false},
        {"^", false, 4, false},  {"<<", false, 5, false}, {">>", false, 5, false},
        {"+", true, 6, false},   {"+", false, 6, false},  {"-", true, 6, false},
        {"-", false, 6, false},  {"*", false, 7, false},  {"/", false, 7, false},
        {"%", false, 7, false},
    };
    for (size_t i = 0; i < operatorTable.size(); ++i) {
        uint32_t key = operatorKey(operatorTable[i].name, operatorTable[i].unary);
        size_t slot = operatorSlot(key);
        while (operatorSlots[slot].key != 0) slot = (slot + 1) % operatorSlots.size();
        operatorSlots[slot] = {key, static_cast<uint32_t>(i)};
    }
}

// An operator text of up to four characters as one number, so that finding an entry compares
// numbers, not strings; longer texts, which no entry has, give 0.
uint32_t Parser::operatorKey(std::string_view text, bool unary) {
    if (text.size() > 3) return 0;
    uint32_t key = unary;
    for (char c : text) key = key << 8 | static_cast<unsigned char>(c);
    return key << 1 | 1;
}

size_t Parser::operatorSlot(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - OPERATOR_SLOT_BITS); }

// Open addressing over a table with room to spare: a lookup is a multiplication and a compare
// or two.
const Parser::OperatorEntry* Parser::findOperator(std::string_view text, bool unary) const {
    uint32_t key = operatorKey(text, unary);
    for (size_t slot = operatorSlot(key);; slot = (slot + 1) % operatorSlots.size()) {
        const OperatorSlot& entry = operatorSlots[slot];
        if (entry.key == key) return &operatorTable[entry.index];
        if (entry.key == 0) return nullptr;
    }
}

// A prefix operator is pushed without reducing anything, so it covers everything that binds
// tighter than itself: -a * b is -(a * b), while -a + b is (-a) + b.
void Parser::operatorToken(const Token& token) {
    bool unary = expecting();
    const OperatorEntry* entry = findOperator(token.text, unary);
    if (entry == nullptr) fail(unary ? UNKNOWN_UNARY_OPERATOR : UNKNOWN_BINARY_OPERATOR, token);
    if (unary) {
        auto* node = tree.create<UnaryOperator>(token.position());
        operatorStack.push_back({PendingKind::Unary, node, entry->precedence});
    } else {
        reduce(entry->rightAssociative ? entry->precedence + 1 : entry->precedence);
        auto* node = tree.create<BinaryOperator>(token.position());
        operatorStack.push_back({PendingKind::Binary, node, entry->precedence});
    }
    expressionState = OperandExpected;
}

// Only a plain name can be called, so the "(" of a call is taken together with the name.
void Parser::identifier(const Token& token) {
    if (!expecting()) fail(IDENTIFIER_AFTER_OPERAND, token);
    if (tokens.nextIs(TokenKind::OpenParenthesis)) {
        tokens.next();
        auto* call = tree.create<FunctionCall>(token.position());
        operatorStack.push_back({PendingKind::Call, call, 0});
        expressionState = OperandExpected;
    } else {
        operandStack.push_back(tree.create<AbstractSyntaxTree_Node_Variable>(token.position()));
        expressionState = OperandDone;
    }
}

void Parser::literal(const Token& token) {
    bool number = token.kind == TokenKind::Number;
    if (!expecting()) fail(number ? NUMBER_AFTER_OPERAND : STRING_AFTER_OPERAND, token);
    if (number) {
        operandStack.push_back(tree.create<AbstractSyntaxTree_Node_Number>(token.position(), token.number));
    } else {
        operandStack.push_back(
            tree.create<AbstractSyntaxTree_Node_String>(token.position(), token.text, token.textCharacters));
    }
    expressionState = OperandDone;
}

void Parser::openParenthesis(const Token& token) {
    if (!expecting()) fail(PARENTHESIS_AFTER_OPERAND, token);
    operatorStack.push_back({PendingKind::Group, nullptr, 0});
    expressionState = OperandExpected;
}

void Parser::closeParenthesis(const Token& token) {
    if (expecting()) {
        if (operatorStack.empty()) return closeEmptyHeader(token);
        // Only a call that has not received any argument may close right here.
        const PendingOperator& pending = operatorStack.back();
        auto* call = pending.kind == PendingKind::Call ? static_cast<FunctionCall*>(pending.node) : nullptr;
        if (call == nullptr || !call->arguments.empty()) fail(UNEXPECTED_PARENTHESIS, token);
        operatorStack.pop_back();
        operandStack.push_back(call);
        expressionState = OperandDone;
        return;
    }
    reduce(1);
    if (operatorStack.empty()) return closeHeader(token);
    PendingOperator pending = operatorStack.back();
    if (pending.kind == PendingKind::Call) {
        auto* call = static_cast<FunctionCall*>(pending.node);
        call->arguments.append(tree.batch, operandStack.back());
        operandStack.back() = call;
    } else if (pending.kind != PendingKind::Group) {
        fail(PARENTHESES_MISMATCH, token);
    }
    operatorStack.pop_back();
    expressionState = OperandDone;
}

// Where an operand is expected "[" opens an array literal, otherwise it indexes the operand
// just finished; the index marker is pushed without reducing, so indexing binds tightest.
void Parser::openBracket(const Token& token) {
    if (!expecting()) {
        auto* accessor = tree.create<ArrayAccessor>(token.position());
        operatorStack.push_back({PendingKind::Index, accessor, 0});
        expressionState = OperandExpected;
        return;
    }
    auto* array = tree.create<ArrayConstructor>(token.position());
    const Token& next = tokens.peek(UNEXPECTED_END);
    if (next.kind == TokenKind::Identifier && baseTypeOf(next.text) != NOT_A_TYPE) {
        typedEmptyArray(array);
        return;
    }
    operatorStack.push_back({PendingKind::ArrayLiteral, array, 0});
    expressionState = OperandExpected;
}

// "[real]", "[string[]]": an empty literal that names its element type.
void Parser::typedEmptyArray(AbstractSyntaxTree_Node_ArrayConstructor* array) {
    const Token& typeToken = tokens.next();
    TypeCode base = baseTypeOf(typeToken.text);
    if (base == Type::Void) fail(VOID_ARRAY, typeToken);
    array->elementType = readArraySuffixes(base);
    expectCloseBracket();
    operandStack.push_back(array);
    expressionState = OperandDone;
}

void Parser::closeBracket(const Token& token) {
    if (expecting()) fail(UNEXPECTED_BRACKET, token);
    reduce(1);
    if (operatorStack.empty()) fail(BRACKETS_MISMATCH, token);
    PendingOperator pending = operatorStack.back();
    if (pending.kind == PendingKind::ArrayLiteral) {
        auto* array = static_cast<ArrayConstructor*>(pending.node);
        array->elements.append(tree.batch, operandStack.back());
        operandStack.back() = array;
    } else if (pending.kind == PendingKind::Index) {
        auto* accessor = static_cast<ArrayAccessor*>(pending.node);
        accessor->index = popOperand();
        accessor->array = operandStack.back();
        operandStack.back() = accessor;
    } else {
        fail(BRACKETS_MISMATCH, token);
    }
    operatorStack.pop_back();
    expressionState = OperandDone;
}

// Commas separate call arguments and literal elements only; there is no comma operator.
void Parser::comma(const Token& token) {
    if (expecting()) fail(UNEXPECTED_COMMA, token);
    reduce(1);
    if (operatorStack.empty()) fail(UNEXPECTED_COMMA, token);
    const PendingOperator& pending = operatorStack.back();
    if (pending.kind == PendingKind::Call)
        static_cast<FunctionCall*>(pending.node)->arguments.append(tree.batch, popOperand());
    else if (pending.kind == PendingKind::ArrayLiteral)
        static_cast<ArrayConstructor*>(pending.node)->elements.append(tree.batch, popOperand());
    else
        fail(UNEXPECTED_COMMA, token);
    expressionState = OperandExpected;
}

// Combines pending operators of at least the given precedence with their operands. Markers
// have precedence 0 and the minimum is at least 1, so a reduction stops at the innermost
// open bracket.
void Parser::reduce(int minimumPrecedence) {
    while (!operatorStack.empty() && operatorStack.back().precedence >= minimumPrecedence) {
        PendingOperator pending = operatorStack.back();
        operatorStack.pop_back();
        if (pending.kind == PendingKind::Binary) {
            auto* node = static_cast<BinaryOperator*>(pending.node);
            node->right = popOperand();
            node->left = operandStack.back();
            operandStack.back() = node;
        } else {
            auto* node = static_cast<UnaryOperator*>(pending.node);
            node->operand = operandStack.back();
            operandStack.back() = node;
        }
    }
}

AbstractSyntaxTree_Node_Expression* Parser::popOperand() {
    AbstractSyntaxTree_Node_Expression* operand = operandStack.back();
    operandStack.pop_back();
    return operand;
}

}  // namespace Norv
