/*
 * Runs the program on a machine made for this call, its memory limit set before execution starts.
 */
#include "engine/vm/VirtualMachine.h"
#include "library/Builtins.h"

namespace Norv {

bool run(Program& program, int timeLimitSeconds, ErrorReport& report, uint64_t memoryLimitBytes) {
    VirtualMachine machine(program);
    machine.memoryLimit = memoryLimitBytes;
    return machine.execute(timeLimitSeconds, report);
}

}  // namespace Norv
