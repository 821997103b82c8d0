#pragma once

namespace Norv {

class Builtins;
struct Program;
struct SyntaxTree;

// Everything of a compilation after parsing: registers the built-ins under their native
// indices, checks and generates the tree, assembles `program` (which holds only its source)
// and appends the built-in handlers in native-index order. Throws ParseErrorException at the
// first type or name error.
void compileTree(const Builtins& builtins, SyntaxTree& tree, Program& program);

}  // namespace Norv
