#include "engine/analysis/TokenListing.h"

#include "engine/core/MemoryBudget.h"
#include "engine/core/Utf8.h"

namespace Norv {

namespace {

// Finds the comments in the text between two tokens, which holds only blanks and comments:
// a line comment runs through its line feed (not listed with it), a block comment to its
// closing pair or the end of the text; its "*" is never the start of the closing pair.
class CommentFinder {
public:
    CommentFinder(const AnalysisState& state, std::vector<ListedToken>& out) : state_(state), out_(out) {}

    void between(uint32_t from, uint32_t to) {
        std::string_view text = state_.source;
        size_t b = state_.index.byteOffset(from);
        uint32_t pos = from;
        while (pos < to && b < text.size()) {
            if (text[b] == '/' && b + 1 < text.size() && (text[b + 1] == '/' || text[b + 1] == '*')) {
                uint32_t start = pos;
                size_t startByte = b;
                bool line = text[b + 1] == '/';
                b += 2;
                pos += 2;
                if (line) {
                    while (pos < to && b < text.size() && text[b] != '\n') advance(b, pos);
                } else {
                    skipBlock(b, pos, to);
                }
                out_.push_back({start, pos - start, static_cast<uint32_t>(startByte), TokenKind::Operator, true});
            } else {
                advance(b, pos);
            }
        }
    }

private:
    void advance(size_t& b, uint32_t& pos) {
        b = Utf8::nextChar(state_.source, b);
        ++pos;
    }

    void skipBlock(size_t& b, uint32_t& pos, uint32_t to) {
        std::string_view text = state_.source;
        if (pos < to && b < text.size()) advance(b, pos);  // the character after "/*"
        while (pos < to && b < text.size()) {
            bool closes = text[b] == '/' && text[b - 1] == '*';
            advance(b, pos);
            if (closes) return;
        }
    }

    const AnalysisState& state_;
    std::vector<ListedToken>& out_;
};

void addToken(AnalysisState& state, CommentFinder& comments, uint32_t& listedTo, const Token& token, uint32_t charBase) {
    uint32_t pos = charBase + token.pos;
    comments.between(listedTo, pos);
    size_t byte = state.index.byteOffset(pos);
    state.tokens.push_back({pos, token.length, static_cast<uint32_t>(byte), token.kind, false});
    listedTo = pos + token.length;
    if (state.tokens.size() % 4096 == 0) chargeMemory(4096 * sizeof(ListedToken));
}

bool opens(TokenKind kind) {
    return kind == TokenKind::OpenBrace || kind == TokenKind::OpenBracket || kind == TokenKind::OpenParenthesis;
}

TokenKind closerOf(TokenKind kind) {
    if (kind == TokenKind::OpenBrace) return TokenKind::CloseBrace;
    if (kind == TokenKind::OpenBracket) return TokenKind::CloseBracket;
    return TokenKind::CloseParenthesis;
}

bool closes(TokenKind kind) {
    return kind == TokenKind::CloseBrace || kind == TokenKind::CloseBracket || kind == TokenKind::CloseParenthesis;
}

// Pairs brackets of the same kind, innermost first; a closer without its opener on top of the
// stack closes the openers above a matching one, left unpaired, or else stays unpaired.
void pairBrackets(std::vector<ListedToken>& tokens) {
    std::vector<int32_t> open;
    std::vector<int32_t> braces;
    for (size_t i = 0; i < tokens.size(); ++i) {
        ListedToken& token = tokens[i];
        if (token.comment) continue;
        auto index = static_cast<int32_t>(i);
        if (closes(token.kind)) {
            size_t depth = open.size();
            while (depth > 0 && closerOf(tokens[open[depth - 1]].kind) != token.kind) --depth;
            if (depth > 0) {
                while (open.size() >= depth) {
                    if (tokens[open.back()].kind == TokenKind::OpenBrace) braces.pop_back();
                    if (open.size() == depth) {
                        token.partner = open.back();
                        tokens[open.back()].partner = index;
                    }
                    open.pop_back();
                }
            }
        }
        token.enclosingBrace = braces.empty() ? -1 : braces.back();
        if (opens(token.kind)) {
            open.push_back(index);
            if (token.kind == TokenKind::OpenBrace) braces.push_back(index);
        }
    }
    for (ListedToken& token : tokens)
        if (token.comment) token.enclosingBrace = -1;
}

}  // namespace

std::vector<ParseErrorException> listTokens(AnalysisState& state) {
    std::vector<ParseErrorException> errors;
    // Scripts have a token every two to four bytes: room reserved for one every two saves
    // copying the list as it grows, and costs nothing where no token is written.
    state.tokens.reserve(state.source.size() / 2 + 16);
    CommentFinder comments(state, state.tokens);
    std::string_view source = state.source;
    uint32_t charBase = 0;
    size_t byteBase = 0;
    uint32_t listedTo = 0;
    for (;;) {
        Tokenizer tokenizer;
        try {
            tokenizer.tokenize(source.substr(byteBase));
            while (tokenizer.hasMore()) {
                addToken(state, comments, listedTo, tokenizer.peek(), charBase);
                tokenizer.next();
            }
            break;
        } catch (const ParseErrorException& error) {
            if (!tokenizer.failed()) throw;
            errors.emplace_back(error.message, SourcePosition{charBase + error.pos, error.length});
            if (error.length == 0) {  // a string literal left open runs to the end
                listedTo = state.index.characters();
                break;
            }
            comments.between(listedTo, charBase + error.pos);
            charBase += error.pos + error.length;
            listedTo = charBase;
            byteBase = state.index.byteOffset(charBase);
        }
    }
    comments.between(listedTo, state.index.characters());
    pairBrackets(state.tokens);
    return errors;
}

}  // namespace Norv
