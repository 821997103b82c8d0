#include "engine/codegen/TreeCompilation.h"
#include "engine/frontend/Parser.h"
#include "engine/frontend/SyntaxTree.h"
#include "engine/frontend/Tokenizer.h"
#include "library/Builtins.h"

namespace Norv {

namespace {

// Tokens and tree live until the end of this call; the parser only while it parses.
void compileSource(const Builtins& builtins, std::string_view source, Program& program) {
    Tokenizer tokenizer;
    tokenizer.tokenize(source);
    SyntaxTree tree;
    Parser(tokenizer, tree).parse();
    compileTree(builtins, tree, program);
}

}  // namespace

// Only compile-time errors become a report; anything else, such as an allocation failure,
// passes through to the caller.
bool Builtins::compile(std::string_view source, Program& program, ErrorReport& report) const {
    program.reset();
    program.source.assign(source);
    try {
        compileSource(*this, source, program);
    } catch (const ParseErrorException& error) {
        program.reset();
        report.text = compileErrorText(source, error);
        report.pos = error.pos;
        report.length = error.length;
        return false;
    }
    return true;
}

}  // namespace Norv
