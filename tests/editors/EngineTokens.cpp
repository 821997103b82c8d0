// Prints the engine's own tokens of scripts: for each file a line "file PATH", then one line per
// token: class, first character and length in characters. Keywords and type names are told
// apart from other identifiers, as an editor colours them. A malformed number or an invalid
// character ends the tokens with its own line ("number" or "invalid"). The line "end N" closes
// each file and says how far its tokens are known: the whole text, or the end of the last token
// (an unterminated string literal leaves its start unknown).
#include "engine/core/TypeCode.h"
#include "engine/frontend/Tokenizer.h"

#include <fstream>
#include <iostream>
#include <sstream>

using namespace Norv;

namespace {

// The lexical errors that stop at a known stretch, and the class an editor gives that stretch.
struct LexicalError {
    std::string_view message;
    const char* className;
};
constexpr LexicalError STRETCH_ERRORS[] = {{"Invalid number.", "number"}, {"Invalid character.", "invalid"}};

const char* className(const Token& token) {
    switch (token.kind) {
        case TokenKind::Operator: return "operator";
        case TokenKind::Identifier:
            if (baseTypeOf(token.text) != NOT_A_TYPE) return "type";
            return isKeyword(token.text) ? "keyword" : "identifier";
        case TokenKind::Number: return "number";
        case TokenKind::String: return "string";
        case TokenKind::OpenParenthesis:
        case TokenKind::CloseParenthesis: return "parenthesis";
        case TokenKind::OpenBracket:
        case TokenKind::CloseBracket: return "bracket";
        case TokenKind::OpenBrace:
        case TokenKind::CloseBrace: return "brace";
        case TokenKind::Comma: return "comma";
        case TokenKind::Semicolon: return "semicolon";
    }
    return "unknown";
}

void printTokens(const std::string& source) {
    Tokenizer tokens;
    uint32_t known = 0;
    try {
        tokens.tokenize(source);
        while (tokens.hasMore()) {
            // Print before moving on: moving on scans the next token, which may be malformed.
            const Token& token = tokens.peek();
            std::cout << className(token) << ' ' << token.pos << ' ' << token.length << '\n';
            known = token.pos + token.length;
            tokens.next();
        }
        known = tokens.textLength;
    } catch (const ParseErrorException& error) {
        for (const LexicalError& lexical : STRETCH_ERRORS)
            if (error.message == lexical.message) {
                std::cout << lexical.className << ' ' << error.pos << ' ' << error.length << '\n';
                known = error.pos + error.length;
            }
    }
    std::cout << "end " << known << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: norv_engine_tokens SCRIPT...\n";
        return 64;
    }
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        std::stringstream contents;
        contents << file.rdbuf();
        std::cout << "file " << argv[i] << '\n';
        printTokens(contents.str());
    }
}
