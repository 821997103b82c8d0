#pragma once

namespace Norv {

class Builtins;
class CheckObserver;
struct Program;
struct SyntaxTree;

// Everything of a compilation after parsing: registers the built-ins under their native
// indices, checks and generates the tree, assembles `program` (which holds only its source)
// and appends the built-in handlers in native-index order. Throws ParseErrorException at the
// first type or name error. With an observer, generation tells it what it finds and goes on
// after an error (CheckObserver); only nesting too deeply or running out of memory still end it.
void compileTree(const Builtins& builtins, SyntaxTree& tree, Program& program, CheckObserver* observer = nullptr);

}  // namespace Norv
