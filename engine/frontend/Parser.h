#pragma once

#include "engine/core/MemoryBudget.h"
#include "engine/frontend/SyntaxTree.h"
#include "engine/frontend/Tokenizer.h"

#include <array>
#include <string_view>
#include <vector>

namespace Norv {

// Builds the syntax tree from the tokens in one forward pass. There is no recursive
// descent: a single loop dispatches each token on an explicit state, with a stack of open
// statements and, for expressions, an operator-precedence pair of stacks. Nesting is limited
// only by the memory of those stacks, never by the call stack.
class Parser {
public:
    Parser(Tokenizer& tokenizer, SyntaxTree& syntaxTree);

    // Fills the tree and sets its root; throws ParseErrorException at the first error.
    void parse();
    // Reads the whole text however many errors it has, for tools. After an error the statement
    // being read is dropped and reading resumes at the next statement, block brace or
    // declaration; what is still open at the end is closed, so the tree is complete and can be
    // checked. The errors go to `errors` in the order found, the first being the one parse()
    // throws. Reading stops at a lexical error, which no token can be read past.
    void parseAll(std::vector<ParseErrorException>& errors);

private:
    struct OperatorEntry {
        std::string_view name;
        bool unary;
        int precedence;  // higher binds tighter
        bool rightAssociative;
    };

    enum class ContextKind { Block, Function, If, Else, While, For, Return };

    // Progress through a statement's header; the value says which part is being read.
    enum Phase {
        NoHeader = 0,
        IfCondition = 1,
        IfBranch = 2,  // also the else branch
        WhileCondition = 3,
        WhileBody = 4,
        ForInit = 5,
        ForCondition = 6,
        ForIncrement = 7,
        ForBody = 8,
    };

    // An open statement. Declarations and finished statements go into `block` while it is
    // on top; a braced context is closed only by "}".
    struct StatementContext {
        ContextKind kind;
        AbstractSyntaxTree_Node* node;
        AbstractSyntaxTree_Node_Block* block;  // null for return
        int phase;
        bool braced;
        // Where the block's entries start on the pending lists.
        uint32_t firstVariable;
        uint32_t firstFunction;
        uint32_t firstStatement;
    };

    // Operators and open brackets waiting for their operands. Markers (call, group, literal,
    // index) have precedence 0, below every operator, so a reduction never passes them.
    enum class PendingKind { Unary, Binary, Call, Group, ArrayLiteral, Index };

    struct PendingOperator {
        PendingKind kind;
        AbstractSyntaxTree_Node* node;
        int precedence;
    };

    enum ExpressionState { StatementStart = 0, OperandExpected = 1, OperandDone = 2 };

    // Messages raised by both the statement and the expression actions.
    static constexpr const char* UNEXPECTED_END = "Unexpected end.";
    static constexpr const char* UNEXPECTED_PARENTHESIS = "Unexpected parenthesis.";
    static constexpr const char* PARENTHESES_MISMATCH = "Parentheses mismatch.";

    // Statement structure (Parser.cpp).
    void start();
    void finish();
    void dispatch(const Token& token);
    bool startsTopLevelStatement(const Token& token) const;
    void keyword(const Token& token);
    void openBrace(const Token& token);
    void closeBrace(const Token& token);
    void semicolon(const Token& token);
    void semicolonAfterOperand(const Token& token);
    void emptyClause(const Token& token);
    void closeHeader(const Token& token);
    void closeEmptyHeader(const Token& token);
    void variableDeclaration(const Token& typeToken);
    void functionDefinition(const Token& keywordToken);
    void readArguments(AbstractSyntaxTree_Node_LocalFunction& function);
    void headerStatement(const Token& keywordToken);
    void jumpStatement(const Token& keywordToken);
    AbstractSyntaxTree_Node_Loop& jumpTarget(const Token& depthToken, double depth);
    void returnStatement(const Token& keywordToken);
    void completeStatement(AbstractSyntaxTree_Node* statement);
    void pushContext(ContextKind kind, AbstractSyntaxTree_Node* node, AbstractSyntaxTree_Node_Block* block, int phase);
    void sealBlock(StatementContext& context);
    bool elseFollows() const;
    TypeCode readArraySuffixes(TypeCode base);
    void expectCloseBracket();
    void requireStatementStart(const Token& token) const;

    // Recovery after an error (parseAll).
    void recover(const Token& token, const ParseErrorException& error, std::vector<ParseErrorException>& errors);
    void dropUnfinishedHeaders();
    void skipToStatement();
    void closeOpenContexts(std::vector<ParseErrorException>& errors);
    char characterAt(uint32_t pos) const;

    // Expressions (ParserExpressions.cpp).
    void buildOperatorTable();
    static uint32_t operatorKey(std::string_view text, bool unary);
    const OperatorEntry* findOperator(std::string_view text, bool unary) const;
    void operatorToken(const Token& token);
    void identifier(const Token& token);
    void literal(const Token& token);
    void openParenthesis(const Token& token);
    void closeParenthesis(const Token& token);
    void openBracket(const Token& token);
    void typedEmptyArray(AbstractSyntaxTree_Node_ArrayConstructor* array);
    void closeBracket(const Token& token);
    void comma(const Token& token);
    void reduce(int minimumPrecedence);
    AbstractSyntaxTree_Node_Expression* popOperand();
    bool expecting() const { return expressionState != OperandDone; }

    StatementContext& top() { return contexts.back(); }

    std::vector<OperatorEntry> operatorTable;
    // The table's entries by operatorKey (never 0, which marks a free slot).
    struct OperatorSlot {
        uint32_t key = 0;
        uint32_t index = 0;
    };
    static constexpr int OPERATOR_SLOT_BITS = 6;
    static size_t operatorSlot(uint32_t key);
    std::array<OperatorSlot, size_t{1} << OPERATOR_SLOT_BITS> operatorSlots{};
    Tokenizer& tokens;
    SyntaxTree& tree;
    int expressionState = StatementStart;
    // The stacks grow with the nesting of the script, so they are charged to the budget.
    std::vector<StatementContext, BudgetAllocator<StatementContext>> contexts;
    std::vector<PendingOperator, BudgetAllocator<PendingOperator>> operatorStack;
    std::vector<AbstractSyntaxTree_Node_Expression*, BudgetAllocator<AbstractSyntaxTree_Node_Expression*>> operandStack;
    // The entries of the open blocks' lists, the innermost block's last. A complete block takes
    // its entries in one piece of exactly their size, so no list leaves outgrown storage behind
    // in the tree.
    std::vector<VariableDeclaration, BudgetAllocator<VariableDeclaration>> pendingVariables;
    std::vector<AbstractSyntaxTree_Node_LocalFunction*, BudgetAllocator<AbstractSyntaxTree_Node_LocalFunction*>> pendingFunctions;
    std::vector<AbstractSyntaxTree_Node*, BudgetAllocator<AbstractSyntaxTree_Node*>> pendingStatements;
    SourcePosition current_;  // the token being handled, where running out of memory is reported
};

}  // namespace Norv
