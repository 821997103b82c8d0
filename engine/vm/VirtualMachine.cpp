#include "engine/vm/VirtualMachine.h"

namespace Norv {

// Placeholder until the interpreter lands.
VirtualMachine::VirtualMachine(Program& compiled)
    : program(compiled),
      code(compiled.code.data()),
      stringConstants(compiled.strings.data()),
      natives(compiled.natives.data()),
      functions(compiled.functionInfos.data()) {}

VirtualMachine::~VirtualMachine() = default;

bool VirtualMachine::execute(int, ErrorReport&) { return true; }

}  // namespace Norv
