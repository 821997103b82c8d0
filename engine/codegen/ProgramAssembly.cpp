#include "engine/codegen/ProgramAssembly.h"

#include "engine/codegen/CodeGenerator.h"
#include "engine/core/Program.h"
#include "engine/core/LargePages.h"
#include "engine/core/MemoryBudget.h"
#include "engine/frontend/SyntaxTree.h"

#include <algorithm>

namespace Norv {

namespace {

// Code takes up to about six bytes for every byte of source. Reserving more than that at
// once, in large pages, spares the copies of a growing buffer; the reservation is address
// space only, and the budget is charged as the generator touches it. A script that needs more
// still grows it.
constexpr size_t CODE_BYTES_PER_SOURCE_BYTE = 8;

void reserveCode(std::vector<uint8_t>& code, size_t sourceBytes) {
    reserveAddressSpace(code, std::max(CODE_BYTES_PER_SOURCE_BYTE * sourceBytes, size_t{4096}));
}

TypeCounts countArguments(const FunctionRecord& record) {
    TypeCounts counts{};
    for (TypeCode type : record.argTypes) ++counts[type];
    return counts;
}

void writeFunctionTable(const CodeGenerator& generator, Program& program) {
    program.functionInfos.reserve(generator.functionRecords.size());
    int32_t offset = 0;
    for (const FunctionRecord& record : generator.functionRecords) {
        program.addFunctionInfo(record.name, countArguments(record), record.peakCount, offset);
        program.interfaces.push_back({record.argTypes, record.returnType, record.enclosing == 0});
        offset += record.codeSize;
    }
}

// True when the functions finished in the order 1, 2, ..., n, 0: script functions in index
// order and main last, as when no function is nested in another.
bool finishedInIndexOrderMainLast(const CodeGenerator& generator) {
    const std::vector<FunctionRecord>& records = generator.functionRecords;
    int32_t expected = 0;
    for (size_t i = 1; i < records.size(); ++i) {
        if (records[i].codeStart != expected) return false;
        expected += records[i].codeSize;
    }
    return records[0].codeStart == expected;
}

// Rotates main's code from the end to the front. The code before it moves in one block
// copy, which is many times faster than a general rotation.
void moveMainToFront(std::vector<uint8_t>& code, int32_t mainStart) {
    if (mainStart == 0) return;
    auto main = code.begin() + mainStart;
    std::vector<uint8_t> mainCode(main, code.end());
    std::copy_backward(code.begin(), main, code.end());
    std::copy(mainCode.begin(), mainCode.end(), code.begin());
}

// The program's code holds the functions in index order. Usually main only needs moving to
// the front, in place; otherwise the code is copied function by function.
void writeCode(CodeGenerator& generator, Program& program) {
    std::vector<uint8_t>& finished = generator.finishedCode;
    if (finishedInIndexOrderMainLast(generator)) {
        moveMainToFront(finished, generator.functionRecords[0].codeStart);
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
    program.internString("");  // constant 0, which the default return of a string function uses
    // Sized once for every function of the script: growing them a step at a time would
    // copy and rehash them again and again.
    generator.functionRecords.reserve(size_t{tree.functionCount} + 1);
    generator.visibleFunctions.reserve(tree.functionCount);
    generator.innermostFunction.reserve(tree.functionCount);
    generator.visibleSignatures.reserve(tree.functionCount);
    // The main function is function 0 and is never made visible: no script can call it.
    generator.functionRecords.emplace_back();
    generator.currentFunction = 0;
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
