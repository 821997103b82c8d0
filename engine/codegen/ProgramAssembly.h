#pragma once

namespace Norv {

class CodeGenerator;
struct Program;
struct SyntaxTree;

// Generates the whole tree through `generator` (whose built-ins are registered) and writes the
// function table and the joined code of all functions into `program`, which holds only its
// source. Nothing needs relocating: calls name function indices and jumps are relative.
void assemble(CodeGenerator& generator, SyntaxTree& tree, Program& program);

}  // namespace Norv
