#include "engine/frontend/Parser.h"

#include <cmath>
#include <new>

namespace Norv {

namespace {

constexpr const char* BRACES_MISMATCH = "Braces mismatch.";
constexpr const char* UNEXPECTED_BRACE = "Unexpected brace.";
constexpr const char* UNEXPECTED_KEYWORD = "Unexpected keyword.";
constexpr const char* UNEXPECTED_SEMICOLON = "Unexpected semicolon.";
constexpr const char* UNCLOSED_AT_SEMICOLON = "Parentheses/brackets mismatch.";
constexpr const char* END_EXPECTED_CLOSE_BRACKET = "Unexpected end: expected ].";
constexpr const char* EXPECTED_CLOSE_BRACKET = "Expected ].";
constexpr const char* VOID_VARIABLE = "Variables can't have type \"void\".";
constexpr const char* END_EXPECTED_VARIABLE_NAME = "Unexpected end: expected variable name.";
constexpr const char* EXPECTED_VARIABLE_NAME = "Expected variable name.";
constexpr const char* KEYWORD_AS_VARIABLE_NAME = "Unexpected keyword: expected variable name.";
constexpr const char* END_EXPECTED_DECLARATION_SEPARATOR = "Unexpected end: expected , or ;.";
constexpr const char* EXPECTED_DECLARATION_SEPARATOR = "Expected , or ;.";
constexpr const char* END_EXPECTED_RETURN_TYPE = "Unexpected end: expected return type.";
constexpr const char* EXPECTED_RETURN_TYPE = "Expected return type.";
constexpr const char* END_EXPECTED_FUNCTION_NAME = "Unexpected end: expected function name.";
constexpr const char* EXPECTED_FUNCTION_NAME = "Expected function name.";
constexpr const char* KEYWORD_AS_FUNCTION_NAME = "Unexpected keyword: expected function name.";
constexpr const char* END_EXPECTED_OPEN_PARENTHESIS = "Unexpected end: expected (.";
constexpr const char* EXPECTED_OPEN_PARENTHESIS = "Expected (.";
constexpr const char* END_EXPECTED_ARGUMENT_OR_CLOSE = "Unexpected end: expected argument type or ).";
constexpr const char* END_EXPECTED_ARGUMENT_TYPE = "Unexpected end: expected argument type.";
constexpr const char* EXPECTED_ARGUMENT_TYPE = "Expected argument type.";
constexpr const char* VOID_ARGUMENT = "Arguments can't have type \"void\".";
constexpr const char* END_EXPECTED_ARGUMENT_NAME = "Unexpected end: expected argument name.";
constexpr const char* EXPECTED_ARGUMENT_NAME = "Expected argument name.";
constexpr const char* KEYWORD_AS_ARGUMENT_NAME = "Unexpected keyword: expected argument name.";
constexpr const char* END_EXPECTED_ARGUMENT_SEPARATOR = "Unexpected end: expected , or ).";
constexpr const char* EXPECTED_ARGUMENT_SEPARATOR = "Expected , or ).";
constexpr const char* END_EXPECTED_DEPTH = "Unexpected end: expected number or ;.";
constexpr const char* EXPECTED_DEPTH = "Expected number or ;.";
constexpr const char* END_EXPECTED_SEMICOLON = "Unexpected end: expected ;.";
constexpr const char* EXPECTED_SEMICOLON = "Expected ;.";
constexpr const char* INVALID_DEPTH = "Invalid depth for continue/break.";

// The largest jump depth a script may write.
constexpr double MAX_DEPTH = 4294967295.0;

[[noreturn]] void fail(const char* message, const Token& at) {
    throw ParseErrorException(message, at.position());
}

// Base type named by a token, or NOT_A_TYPE when it is not a type word.
TypeCode baseTypeOfToken(const Token& token) {
    return token.kind == TokenKind::Identifier ? baseTypeOf(token.text) : NOT_A_TYPE;
}

using Block = AbstractSyntaxTree_Node_Block;
using IfElse = AbstractSyntaxTree_Node_IfElse;
using WhileLoop = AbstractSyntaxTree_Node_WhileLoop;
using ForLoop = AbstractSyntaxTree_Node_ForLoop;

}  // namespace

Parser::Parser(Tokenizer& tokenizer, SyntaxTree& syntaxTree) : tokens(tokenizer), tree(syntaxTree) {
    buildOperatorTable();
}

// The tokenizer scans only as far as the parser has read, so before a parse error is
// reported the rest of the text is scanned for a lexical error, which takes precedence.
void Parser::parse() {
    try {
        start();
        while (tokens.hasMore()) {
            Token token = tokens.next();
            current_ = token.position();
            if (tree.statementsStart == Batch::END && startsTopLevelStatement(token))
                tree.statementsStart = tree.batch.mark();
            dispatch(token);
        }
        finish();
    } catch (const ParseErrorException&) {
        tokens.checkRest();
        throw;
    } catch (const std::bad_alloc&) {
        throw ParseErrorException(OUT_OF_MEMORY, current_);
    }
}

// The root function holds the top-level code; its context is braced from the start, so no
// "}" can close it.
void Parser::start() {
    tree.tokenStarts = &tokens.starts;
    auto* root = tree.create<AbstractSyntaxTree_Node_LocalFunction>(SourcePosition{});
    root->body = tree.create<Block>(SourcePosition{});
    contexts.clear();
    pendingVariables.clear();
    pendingFunctions.clear();
    pendingStatements.clear();
    pushContext(ContextKind::Function, root, root->body, NoHeader);
    top().braced = true;
    operatorStack.clear();
    operandStack.clear();
    expressionState = StatementStart;
}

void Parser::finish() {
    SourcePosition end{tokens.textLength, 0};
    if (expressionState != StatementStart) throw ParseErrorException(UNEXPECTED_END, end);
    if (contexts.size() != 1) throw ParseErrorException(BRACES_MISMATCH, end);
    sealBlock(contexts.front());
    tree.root = static_cast<AbstractSyntaxTree_Node_LocalFunction*>(contexts.front().node);
}

// Functions and declarations put nothing of a statement in the tree, so a conservative start
// of the top-level statements is their first other token at the top level.
bool Parser::startsTopLevelStatement(const Token& token) const {
    if (contexts.size() != 1 || expressionState != StatementStart) return false;
    bool definition = token.kind == TokenKind::Identifier &&
                      (token.text == "function" || baseTypeOf(token.text) != NOT_A_TYPE);
    return !definition;
}

void Parser::dispatch(const Token& token) {
    switch (token.kind) {
    case TokenKind::Operator: operatorToken(token); break;
    case TokenKind::Identifier:
        if (isKeyword(token.text))
            keyword(token);
        else
            identifier(token);
        break;
    case TokenKind::Number:
    case TokenKind::String: literal(token); break;
    case TokenKind::OpenParenthesis: openParenthesis(token); break;
    case TokenKind::CloseParenthesis: closeParenthesis(token); break;
    case TokenKind::OpenBracket: openBracket(token); break;
    case TokenKind::CloseBracket: closeBracket(token); break;
    case TokenKind::OpenBrace: openBrace(token); break;
    case TokenKind::CloseBrace: closeBrace(token); break;
    case TokenKind::Comma: comma(token); break;
    case TokenKind::Semicolon: semicolon(token); break;
    }
}

// Every keyword starts a statement; an "else" reaches here only when no if claimed it.
void Parser::keyword(const Token& token) {
    requireStatementStart(token);
    std::string_view word = token.text;
    if (baseTypeOf(word) != NOT_A_TYPE)
        variableDeclaration(token);
    else if (word == "function")
        functionDefinition(token);
    else if (word == "if" || word == "while" || word == "for")
        headerStatement(token);
    else if (word == "continue" || word == "break")
        jumpStatement(token);
    else if (word == "return")
        returnStatement(token);
    else
        fail(UNEXPECTED_KEYWORD, token);
}

void Parser::requireStatementStart(const Token& token) const {
    if (expressionState != StatementStart) fail(UNEXPECTED_KEYWORD, token);
}

// Right after a header the "{" opens that statement's own block; inside an already braced
// block it opens a nested block statement.
void Parser::openBrace(const Token& token) {
    if (expressionState != StatementStart) fail(UNEXPECTED_BRACE, token);
    if (top().braced) {
        auto* block = tree.create<Block>(token.position());
        pushContext(ContextKind::Block, block, block, NoHeader);
    }
    top().braced = true;
}

void Parser::closeBrace(const Token& token) {
    if (expressionState != StatementStart || !top().braced) fail(UNEXPECTED_BRACE, token);
    if (contexts.size() == 1) fail(BRACES_MISMATCH, token);
    top().braced = false;
    completeStatement(nullptr);
}

void Parser::semicolon(const Token& token) {
    if (expressionState == StatementStart)
        completeStatement(nullptr);  // the empty statement, or an empty body
    else if (expressionState == OperandExpected)
        emptyClause(token);
    else
        semicolonAfterOperand(token);
}

// A ";" where an operand was expected: only an empty for clause or a bare return.
void Parser::emptyClause(const Token& token) {
    if (!operatorStack.empty()) fail(UNEXPECTED_SEMICOLON, token);
    StatementContext& context = top();
    if (context.phase == ForInit || context.phase == ForCondition) {
        ++context.phase;
    } else if (context.kind == ContextKind::Return) {
        expressionState = StatementStart;
        completeStatement(nullptr);
    } else {
        fail(UNEXPECTED_SEMICOLON, token);
    }
}

void Parser::semicolonAfterOperand(const Token& token) {
    reduce(1);
    if (!operatorStack.empty()) fail(UNCLOSED_AT_SEMICOLON, token);
    StatementContext& context = top();
    switch (context.phase) {
    case ForInit:
    case ForCondition: {
        auto* loop = static_cast<ForLoop*>(context.node);
        (context.phase == ForInit ? loop->init : loop->condition) = popOperand();
        ++context.phase;
        expressionState = OperandExpected;
        return;
    }
    case IfCondition:
    case WhileCondition:
    case ForIncrement: fail(UNEXPECTED_SEMICOLON, token);
    default: break;
    }
    expressionState = StatementStart;
    if (context.kind == ContextKind::Return) {
        static_cast<AbstractSyntaxTree_Node_Return*>(context.node)->value = popOperand();
        completeStatement(nullptr);
    } else {
        completeStatement(popOperand());
    }
}

// A ")" with a finished operand and nothing pending ends the header of an if, while or for.
void Parser::closeHeader(const Token& token) {
    StatementContext& context = top();
    switch (context.phase) {
    case IfCondition: static_cast<IfElse*>(context.node)->condition = popOperand(); break;
    case WhileCondition: static_cast<WhileLoop*>(context.node)->condition = popOperand(); break;
    case ForIncrement: static_cast<ForLoop*>(context.node)->increment = popOperand(); break;
    default: fail(PARENTHESES_MISMATCH, token);
    }
    ++context.phase;
    expressionState = StatementStart;
}

// A ")" where an operand was expected and nothing is pending: only a for's third clause may
// be empty.
void Parser::closeEmptyHeader(const Token& token) {
    StatementContext& context = top();
    if (context.phase == IfCondition || context.phase == WhileCondition)
        fail(UNEXPECTED_PARENTHESIS, token);
    if (context.phase != ForIncrement) fail(PARENTHESES_MISMATCH, token);
    context.phase = ForBody;
    expressionState = StatementStart;
}

// Up to two "[" "]" suffixes; a third "[" is left to the caller.
TypeCode Parser::readArraySuffixes(TypeCode base) {
    TypeCode type = base;
    for (int depth = 0; depth < 2 && tokens.hasMore(); ++depth) {
        if (tokens.peek().kind != TokenKind::OpenBracket) break;
        tokens.next();
        expectCloseBracket();
        ++type;
    }
    return type;
}

void Parser::expectCloseBracket() {
    const Token& token = tokens.next(END_EXPECTED_CLOSE_BRACKET);
    if (token.kind != TokenKind::CloseBracket) fail(EXPECTED_CLOSE_BRACKET, token);
}

void Parser::variableDeclaration(const Token& typeToken) {
    TypeCode base = baseTypeOf(typeToken.text);
    if (base == Type::Void) fail(VOID_VARIABLE, typeToken);
    TypeCode type = readArraySuffixes(base);
    for (;;) {
        const Token& name = tokens.next(END_EXPECTED_VARIABLE_NAME);
        if (name.kind != TokenKind::Identifier) fail(EXPECTED_VARIABLE_NAME, name);
        if (isKeyword(name.text)) fail(KEYWORD_AS_VARIABLE_NAME, name);
        const Token& separator = tokens.next(END_EXPECTED_DECLARATION_SEPARATOR);
        bool last = separator.kind == TokenKind::Semicolon;
        // Reported at the name, so that "real x = 5;" points at x rather than at the "=".
        if (!last && separator.kind != TokenKind::Comma) fail(EXPECTED_DECLARATION_SEPARATOR, name);
        pendingVariables.push_back({name.pos, name.length, type});
        if (last) break;
    }
    completeStatement(nullptr);
}

// The header is read in one step; the body follows as an ordinary statement in the new
// function's context.
void Parser::functionDefinition(const Token& keywordToken) {
    auto* function = tree.create<AbstractSyntaxTree_Node_LocalFunction>(keywordToken.position());
    function->body = tree.create<Block>(keywordToken.position());
    ++tree.functionCount;
    const Token& typeToken = tokens.next(END_EXPECTED_RETURN_TYPE);
    TypeCode base = baseTypeOfToken(typeToken);
    if (base == NOT_A_TYPE) fail(EXPECTED_RETURN_TYPE, typeToken);
    function->returnType = base == Type::Void ? Type::Void : readArraySuffixes(base);
    const Token& name = tokens.next(END_EXPECTED_FUNCTION_NAME);
    if (name.kind != TokenKind::Identifier) fail(EXPECTED_FUNCTION_NAME, name);
    if (isKeyword(name.text)) fail(KEYWORD_AS_FUNCTION_NAME, name);
    function->name = name.text;
    const Token& open = tokens.next(END_EXPECTED_OPEN_PARENTHESIS);
    if (open.kind != TokenKind::OpenParenthesis) fail(EXPECTED_OPEN_PARENTHESIS, open);
    if (tokens.peek(END_EXPECTED_ARGUMENT_OR_CLOSE).kind == TokenKind::CloseParenthesis)
        tokens.next();
    else
        readArguments(*function);
    pendingFunctions.push_back(function);
    pushContext(ContextKind::Function, function, function->body, NoHeader);
}

void Parser::readArguments(AbstractSyntaxTree_Node_LocalFunction& function) {
    for (;;) {
        const Token& typeToken = tokens.next(END_EXPECTED_ARGUMENT_TYPE);
        TypeCode base = baseTypeOfToken(typeToken);
        if (base == NOT_A_TYPE) fail(EXPECTED_ARGUMENT_TYPE, typeToken);
        if (base == Type::Void) fail(VOID_ARGUMENT, typeToken);
        TypeCode type = readArraySuffixes(base);
        const Token& name = tokens.next(END_EXPECTED_ARGUMENT_NAME);
        if (name.kind != TokenKind::Identifier) fail(EXPECTED_ARGUMENT_NAME, name);
        if (isKeyword(name.text)) fail(KEYWORD_AS_ARGUMENT_NAME, name);
        const Token& separator = tokens.next(END_EXPECTED_ARGUMENT_SEPARATOR);
        bool last = separator.kind == TokenKind::CloseParenthesis;
        if (!last && separator.kind != TokenKind::Comma) fail(EXPECTED_ARGUMENT_SEPARATOR, separator);
        function.arguments.append(tree.batch, {name.pos, name.length, type});
        if (last) return;
    }
}

// if, while and for: the "(" is taken with the keyword; the condition or first clause follows
// as an expression.
void Parser::headerStatement(const Token& keywordToken) {
    const Token& open = tokens.next(END_EXPECTED_OPEN_PARENTHESIS);
    if (open.kind != TokenKind::OpenParenthesis) fail(EXPECTED_OPEN_PARENTHESIS, open);
    SourcePosition at = keywordToken.position();
    if (keywordToken.text == "if") {
        auto* node = tree.create<IfElse>(at);
        node->thenBlock = tree.create<Block>(at);
        pushContext(ContextKind::If, node, node->thenBlock, IfCondition);
    } else if (keywordToken.text == "while") {
        auto* node = tree.create<WhileLoop>(at);
        node->body = tree.create<Block>(at);
        pushContext(ContextKind::While, node, node->body, WhileCondition);
    } else {
        auto* node = tree.create<ForLoop>(at);
        node->body = tree.create<Block>(at);
        pushContext(ContextKind::For, node, node->body, ForInit);
    }
    expressionState = OperandExpected;
}

void Parser::jumpStatement(const Token& keywordToken) {
    const Token& depthToken = tokens.next(END_EXPECTED_DEPTH);
    double depth = 1;
    if (depthToken.kind == TokenKind::Number) {
        const Token& end = tokens.next(END_EXPECTED_SEMICOLON);
        if (end.kind != TokenKind::Semicolon) fail(EXPECTED_SEMICOLON, end);
        depth = depthToken.number;
        if (!(depth >= 1 && depth <= MAX_DEPTH && std::floor(depth) == depth))
            fail(INVALID_DEPTH, depthToken);
    } else if (depthToken.kind != TokenKind::Semicolon) {
        fail(EXPECTED_DEPTH, depthToken);
    }
    AbstractSyntaxTree_Node_Loop& target = jumpTarget(depthToken, depth);
    AbstractSyntaxTree_Node* jump;
    if (keywordToken.text == "break") {
        auto* node = tree.create<AbstractSyntaxTree_Node_Break>(keywordToken.position());
        target.exits(tree.batch).breaks.append(tree.batch, node);
        jump = node;
    } else {
        auto* node = tree.create<AbstractSyntaxTree_Node_Continue>(keywordToken.position());
        target.exits(tree.batch).continues.append(tree.batch, node);
        jump = node;
    }
    completeStatement(jump);
}

// The depth-th enclosing loop of the innermost function; loops of outer functions are out
// of reach.
AbstractSyntaxTree_Node_Loop& Parser::jumpTarget(const Token& depthToken, double depth) {
    double count = 0;
    for (auto context = contexts.rbegin(); context != contexts.rend(); ++context) {
        if (context->kind == ContextKind::Function) break;
        bool loop = context->kind == ContextKind::While || context->kind == ContextKind::For;
        if (loop && ++count == depth) return *static_cast<AbstractSyntaxTree_Node_Loop*>(context->node);
    }
    fail(INVALID_DEPTH, depthToken);
}

void Parser::returnStatement(const Token& keywordToken) {
    auto* node = tree.create<AbstractSyntaxTree_Node_Return>(keywordToken.position());
    pushContext(ContextKind::Return, node, nullptr, NoHeader);
    expressionState = OperandExpected;
}

// Attaches a finished statement to the innermost context, then closes every unbraced
// context that it completes, innermost first, attaching each finished construct to the one
// around it. An if whose branch has just ended takes a following "else" here, so an else
// belongs to the nearest if that has none.
void Parser::completeStatement(AbstractSyntaxTree_Node* statement) {
    for (;;) {
        StatementContext& context = top();
        if (statement != nullptr) pendingStatements.push_back(statement);
        if (context.braced) return;
        if (context.kind == ContextKind::If && elseFollows()) {
            tokens.next();
            sealBlock(context);
            context.kind = ContextKind::Else;
            auto* node = static_cast<IfElse*>(context.node);
            context.block = node->elseBlock = tree.create<Block>(node->position());
            return;
        }
        // A function is no statement: it was added to its block's functions already.
        statement = context.kind == ContextKind::Function ? nullptr : context.node;
        sealBlock(context);
        contexts.pop_back();
    }
}

void Parser::pushContext(ContextKind kind, AbstractSyntaxTree_Node* node, AbstractSyntaxTree_Node_Block* block,
                         int phase) {
    contexts.push_back({kind, node, block, phase, false, static_cast<uint32_t>(pendingVariables.size()),
                        static_cast<uint32_t>(pendingFunctions.size()), static_cast<uint32_t>(pendingStatements.size())});
}

// Moves the complete block's entries from the pending lists into the block.
void Parser::sealBlock(StatementContext& context) {
    if (context.block == nullptr) return;
    auto seal = [&](auto& list, auto& pending, uint32_t first) {
        list.assign(tree.batch, pending.data() + first, pending.size() - first);
        pending.resize(first);
    };
    Block& block = *context.block;
    if (pendingVariables.size() != context.firstVariable || pendingFunctions.size() != context.firstFunction) {
        block.declarations = new (tree.batch.allocate(sizeof(BlockDeclarations))) BlockDeclarations{};
        seal(block.declarations->variables, pendingVariables, context.firstVariable);
        seal(block.declarations->functions, pendingFunctions, context.firstFunction);
    }
    seal(block.statements, pendingStatements, context.firstStatement);
}

bool Parser::elseFollows() const {
    if (!tokens.hasMore()) return false;
    const Token& token = tokens.peek();
    return token.kind == TokenKind::Identifier && token.text == "else";
}

}  // namespace Norv

namespace Norv {

namespace {

bool sameError(const ParseErrorException& a, const ParseErrorException& b) {
    return a.pos == b.pos && a.length == b.length;
}

void note(std::vector<ParseErrorException>& errors, const ParseErrorException& error) {
    if (errors.empty() || !sameError(errors.back(), error)) errors.push_back(error);
}

}  // namespace

void Parser::parseAll(std::vector<ParseErrorException>& errors) {
    try {
        start();
        while (tokens.hasMore()) {
            Token token = tokens.next();
            current_ = token.position();
            try {
                dispatch(token);
            } catch (const ParseErrorException& error) {
                if (tokens.failed()) throw;
                note(errors, error);
                recover(token, error, errors);
            }
        }
    } catch (const ParseErrorException&) {
        if (!tokens.failed()) throw;
    } catch (const std::bad_alloc&) {
        throw ParseErrorException(OUT_OF_MEMORY, current_);
    }
    operatorStack.clear();
    operandStack.clear();
    closeOpenContexts(errors);
}

// The first byte of the token at character `pos`.
char Parser::characterAt(uint32_t pos) const { return pos < tokens.textLength ? *tokens.starts.at(pos) : '\0'; }

// Drops the expression and the statement headers being read. A brace that the error was
// reported at still opens or closes its block, so that the blocks around stay paired; after
// any other error the rest of the statement is skipped, unless the error was at its ";".
void Parser::recover(const Token& token, const ParseErrorException& error, std::vector<ParseErrorException>& errors) {
    operatorStack.clear();
    operandStack.clear();
    expressionState = StatementStart;
    dropUnfinishedHeaders();
    char at = error.length == 1 ? characterAt(error.pos) : '\0';
    if (at == '{' || at == '}') {
        Token brace = token;
        brace.kind = at == '{' ? TokenKind::OpenBrace : TokenKind::CloseBrace;
        brace.pos = error.pos;
        brace.length = 1;
        try {
            dispatch(brace);
        } catch (const ParseErrorException& again) {
            note(errors, again);
        }
        return;
    }
    if (at != ';') skipToStatement();
}

// An if, while or for whose header is unfinished, and a return without its ";", have nothing
// worth keeping: they are dropped with what their blocks collected.
void Parser::dropUnfinishedHeaders() {
    while (contexts.size() > 1) {
        const StatementContext& context = top();
        bool header = context.kind == ContextKind::Return || context.phase == IfCondition ||
                      context.phase == WhileCondition || context.phase == ForInit ||
                      context.phase == ForCondition || context.phase == ForIncrement;
        if (!header) return;
        pendingVariables.resize(context.firstVariable);
        pendingFunctions.resize(context.firstFunction);
        pendingStatements.resize(context.firstStatement);
        contexts.pop_back();
    }
}

void Parser::skipToStatement() {
    while (tokens.hasMore()) {
        const Token& token = tokens.peek();
        if (token.kind == TokenKind::Semicolon) {
            tokens.next();
            return;
        }
        if (token.kind == TokenKind::OpenBrace || token.kind == TokenKind::CloseBrace) return;
        if (token.kind == TokenKind::Identifier && isKeyword(token.text) && token.text != "else") return;
        tokens.next();
    }
}

// At the end of the text: the errors finish() would raise, then every open statement is
// closed and attached as if its block or body had ended.
void Parser::closeOpenContexts(std::vector<ParseErrorException>& errors) {
    SourcePosition end{tokens.textLength, 0};
    if (expressionState != StatementStart && !tokens.failed())
        note(errors, ParseErrorException(UNEXPECTED_END, end));
    else if (contexts.size() != 1 && !tokens.failed())
        note(errors, ParseErrorException(BRACES_MISMATCH, end));
    expressionState = StatementStart;
    dropUnfinishedHeaders();
    while (contexts.size() > 1) {
        StatementContext& context = top();
        AbstractSyntaxTree_Node* node = context.kind == ContextKind::Function ? nullptr : context.node;
        sealBlock(context);
        contexts.pop_back();
        if (node) pendingStatements.push_back(node);
        dropUnfinishedHeaders();
    }
    sealBlock(contexts.front());
    tree.root = static_cast<AbstractSyntaxTree_Node_LocalFunction*>(contexts.front().node);
}

}  // namespace Norv
