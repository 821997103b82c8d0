#include "engine/codegen/TreeCompilation.h"
#include "engine/frontend/Parser.h"
#include "engine/frontend/SyntaxTree.h"
#include "engine/frontend/Tokenizer.h"
#include "engine/core/MemoryBudget.h"
#include "library/Builtins.h"

#include <new>

namespace Norv {

namespace {

// Tokens and tree live until the end of this call; the parser only while it parses.
void compileSource(const Builtins& builtins, std::string_view source, Program& program) {
    try {
        chargeMemory(source.size());
        program.source.assign(source);
    } catch (const std::bad_alloc&) {
        throw ParseErrorException(OUT_OF_MEMORY, {});
    }
    // The program's copy ends in a null character, where the tree's names find their end.
    Tokenizer tokenizer;
    tokenizer.tokenize(program.source);
    SyntaxTree tree;
    Parser(tokenizer, tree).parse();
    compileTree(builtins, tree, program);
}

}  // namespace

// Compile-time errors become a report, and so does memory running out, since compiling is
// bounded by the same budget as running. Anything else passes through to the caller.
bool Builtins::compile(std::string_view source, Program& program, ErrorReport& report,
                       uint64_t memoryLimitBytes) const {
    program.reset();
    MemoryBudget budget(memoryLimitBytes);
    MemoryBudget::Scope scope(budget);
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
