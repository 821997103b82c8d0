#include "engine/core/Compile.h"

#include "engine/codegen/TreeCompilation.h"
#include "engine/frontend/Parser.h"
#include "engine/frontend/SyntaxTree.h"
#include "engine/frontend/Tokenizer.h"
#include "engine/core/MemoryBudget.h"
#include "library/Builtins.h"

#include <new>

namespace Norv {

namespace {

// The program's copy of the source counts against the budget like everything compiling holds.
void chargeSource(size_t bytes) {
    try {
        chargeMemory(bytes);
    } catch (const std::bad_alloc&) {
        throw ParseErrorException(OUT_OF_MEMORY, {});
    }
}

// Tokens and tree live until the end of this call; the parser only while it parses. The
// program's copy of the source ends in a null character, where the tree's names find their end.
void compileProgramSource(const Builtins& builtins, Program& program) {
    Tokenizer tokenizer;
    try {
        tokenizer.tokenize(program.source);  // scans the first token
    } catch (const std::bad_alloc&) {
        throw ParseErrorException(OUT_OF_MEMORY, {});
    }
    SyntaxTree tree;
    Parser(tokenizer, tree).parse();
    compileTree(builtins, tree, program);
}

void reportFailure(std::string_view source, const ParseErrorException& error, ErrorReport& report) {
    report.text = compileErrorText(source, error);
    report.pos = error.pos;
    report.length = error.length;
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
        chargeSource(source.size());
        try {
            program.source.assign(source);
        } catch (const std::bad_alloc&) {
            throw ParseErrorException(OUT_OF_MEMORY, {});
        }
        compileProgramSource(*this, program);
    } catch (const ParseErrorException& error) {
        program.reset();
        reportFailure(source, error, report);
        return false;
    }
    return true;
}

bool compileOwnedSource(const Builtins& builtins, std::string& source, Program& program, ErrorReport& report,
                        uint64_t memoryLimitBytes) {
    program.reset();
    MemoryBudget budget(memoryLimitBytes);
    MemoryBudget::Scope scope(budget);
    bool taken = false;
    try {
        chargeSource(source.size());
        program.source = std::move(source);
        taken = true;
        compileProgramSource(builtins, program);
    } catch (const ParseErrorException& error) {
        if (taken) source = std::move(program.source);
        program.reset();
        reportFailure(source, error, report);
        return false;
    }
    return true;
}

}  // namespace Norv
