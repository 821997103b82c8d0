#include "engine/codegen/ProgramAssembly.h"

#include "engine/codegen/CodeGenerator.h"
#include "engine/core/Program.h"
#include "engine/core/LargePages.h"
#include "engine/core/MemoryBudget.h"
#include "engine/frontend/SyntaxTree.h"

#include <algorithm>
#include <utility>

namespace Norv {

namespace {

// Code takes up to about six bytes for every byte of source. Reserving more than that at
// once, in large pages, spares the copies of a growing buffer; the reservation is address
// space only, and the budget is charged as the generator touches it. A script that needs more
// still grows it.
constexpr size_t CODE_BYTES_PER_SOURCE_BYTE = 8;

void reserveCode(CodeBytes& code, size_t sourceBytes) {
    reserveAddressSpace(code, std::max(CODE_BYTES_PER_SOURCE_BYTE * sourceBytes, size_t{4096}));
}

TypeCounts countArguments(const FunctionRecord& record) {
    TypeCounts counts{};
    for (TypeCode type : record.argTypes) ++counts[type];
    return counts;
}

// The records' parameter types move into the program: nothing reads them after this.
void writeFunctionTable(CodeGenerator& generator, Program& program) {
    reserveFilledInLargePages(program.functionInfos, generator.functionRecords.size());
    reserveFilledInLargePages(program.interfaces, generator.functionRecords.size());
    int32_t offset = 0;
    for (FunctionRecord& record : generator.functionRecords) {
        program.addFunctionInfo(std::string(record.name), countArguments(record), record.peakCount, offset);
        program.interfaces.push_back({std::move(record.argTypes), record.returnType, record.topLevel});
        offset += record.codeSize;
    }
}

// True when the finished code holds the functions in index order, main first: always when
// no function is nested in another.
bool finishedInIndexOrder(const CodeGenerator& generator) {
    int32_t expected = 0;
    for (const FunctionRecord& record : generator.functionRecords) {
        if (record.codeStart != expected) return false;
        expected += record.codeSize;
    }
    return true;
}

// The program's code holds the functions in index order. Usually the finished code is in
// that order already and is handed over; otherwise it is copied function by function.
void writeCode(CodeGenerator& generator, Program& program) {
    CodeBytes& finished = generator.finishedCode;
    if (finishedInIndexOrder(generator)) {
        program.code = std::move(finished);
        return;
    }
    chargeMemory(finished.size());
    program.code.reserve(finished.size());
    for (const FunctionRecord& record : generator.functionRecords) {
        auto start = finished.begin() + record.codeStart;
        program.code.insert(program.code.end(), start, start + record.codeSize);
    }
}

}  // namespace

void assemble(CodeGenerator& generator, SyntaxTree& tree, Program& program) {
    reserveCode(generator.code, program.source.size());
    program.internString("", 0);  // constant 0, which the default return of a string function uses
    // Sized once for every function of the script: growing them a step at a time would
    // copy and rehash them again and again.
    reserveFilledInLargePages(generator.functionRecords, size_t{tree.functionCount} + 1);
    generator.visibleFunctions.reserve(tree.functionCount);
    generator.innermostFunction.reserve(tree.functionCount);
    generator.visibleSignatures.reserve(tree.functionCount);
    // The main function is function 0 and is never made visible: no script can call it.
    generator.functionRecords.emplace_back();
    generator.currentFunction = 0;
    // The code is about to fill memory while the tree is given back behind the generation;
    // the room the tree's last region never reached goes first.
    if (earlyTreeReleaseWanted()) tree.batch.releaseUnused();
    generator.treeBytes = tree.batch.bytesBefore(tree.batch.mark());
    tree.root->generate(generator, nullptr);
    // Nothing reads the tree or the lookups any more: releasing them before the program's
    // tables are written keeps the two out of memory at the same time.
    tree.batch.clear();
    generator.releaseLookups();
    writeFunctionTable(generator, program);
    writeCode(generator, program);
    program.releaseStringIndex();  // the program gains no constants after compiling
}

}  // namespace Norv
