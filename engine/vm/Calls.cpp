#include "engine/vm/Activation.h"
#include "engine/vm/ValueStacks.h"
#include "engine/vm/VirtualMachine.h"

namespace Norv {

namespace {

// Adds `n` entries holding `fill`; most functions have no locals of most types, and then the
// shared empty instance is not even looked up.
template <class T, class Fill>
void growLocals(VmStack<T>& stack, uint32_t n, Fill fill) {
    if (n != 0) stack.growBy(n, fill());
}

}  // namespace

// Locals of real type are left undefined (each is cleared by its declaration before use);
// every array local starts as the shared empty instance, every string local as "".
void VirtualMachine::growFrame(const FunctionInfo& function) {
    const auto& t = function.types;
    realStack.growUninitialized(localCount(t[Type::Real]));
    growLocals(realArrayStack, localCount(t[Type::RealArray]), emptyArray<RealArray>);
    growLocals(realArray2DStack, localCount(t[Type::RealArray2D]), emptyArray<RealArray2D>);
    growLocals(stringStack, localCount(t[Type::String]), [] { return String(); });
    growLocals(stringArrayStack, localCount(t[Type::StringArray]), emptyArray<StringArray>);
    growLocals(stringArray2DStack, localCount(t[Type::StringArray2D]), emptyArray<StringArray2D>);
}

// The bases of the interrupted activation of the same function are saved in the frame and come
// back on return, which is all recursion needs.
// The real stack gets the room for everything the function's code pushes, so that those pushes
// need not check.
const Record* VirtualMachine::callFunction(int32_t function, const Record* next) {
    FunctionInfo& info = enterActivation(function, next);
    growFrame(info);
    const FunctionFacts& facts = lowered_.functions[static_cast<size_t>(function)];
    realStack.reserveRoom(facts.realRoom);
    return facts.entry;
}

const Record* VirtualMachine::leaveFunction() {
    int32_t function = frames.top().function;
    const FunctionInfo& info = functions[function];
    realStack.truncate(static_cast<uint32_t>(frames.top().realBase));
    if (lowered_.functions[static_cast<size_t>(function)].realOnlyLocals < 0) releaseWindows(info);
    return exitActivation();
}

// The activation's entries of the five stacks that hold references and strings.
void VirtualMachine::releaseWindows(const FunctionInfo& function) {
    const auto& t = function.types;
    realArrayStack.truncate(static_cast<uint32_t>(t[Type::RealArray].base));
    realArray2DStack.truncate(static_cast<uint32_t>(t[Type::RealArray2D].base));
    stringStack.truncate(static_cast<uint32_t>(t[Type::String].base));
    stringArrayStack.truncate(static_cast<uint32_t>(t[Type::StringArray].base));
    stringArray2DStack.truncate(static_cast<uint32_t>(t[Type::StringArray2D].base));
}

}  // namespace Norv
