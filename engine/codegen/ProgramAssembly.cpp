#include "engine/codegen/ProgramAssembly.h"

#include "engine/codegen/CodeGenerator.h"
#include "engine/core/Program.h"
#include "engine/frontend/SyntaxTree.h"

namespace Norv {

namespace {

TypeCounts countArguments(const FunctionRecord& record) {
    TypeCounts counts{};
    for (TypeCode type : record.argTypes) ++counts[type];
    return counts;
}

void writeFunctionTable(const CodeGenerator& generator, Program& program) {
    int32_t offset = 0;
    for (const FunctionRecord& record : generator.functionRecords) {
        program.addFunctionInfo(record.name, countArguments(record), record.peakCount, offset);
        offset += static_cast<int32_t>(record.code.size());
    }
    program.code.reserve(static_cast<size_t>(offset));
    for (const FunctionRecord& record : generator.functionRecords)
        program.code.insert(program.code.end(), record.code.begin(), record.code.end());
}

}  // namespace

void assemble(CodeGenerator& generator, SyntaxTree& tree, Program& program) {
    program.internString("");  // constant 0, which the default return of a string function uses
    // The main function is function 0 and is never made visible: no script can call it.
    generator.functionRecords.emplace_back();
    generator.currentFunction = 0;
    tree.root->generate(generator, nullptr);
    writeFunctionTable(generator, program);
}

}  // namespace Norv
