#include "engine/vm/VirtualMachine.h"
#include "library/Builtins.h"

namespace Norv {

bool run(Program& program, int timeLimitSeconds, ErrorReport& report) {
    VirtualMachine machine(program);
    return machine.execute(timeLimitSeconds, report);
}

}  // namespace Norv
