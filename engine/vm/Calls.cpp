#include "engine/vm/ValueStacks.h"
#include "engine/vm/VirtualMachine.h"

namespace Norv {

namespace {

uint32_t localCount(const FunctionInfo::PerType& perType) {
    return static_cast<uint32_t>(perType.frameSize - perType.argCount);
}

// Most functions keep all their variables in reals; their calls and returns leave the other
// five stacks alone (the code keeps every stack balanced between statements, so a return finds
// nothing of the activation there), though the bases are still set and restored.
bool onlyReals(const FunctionInfo& function) {
    const auto& t = function.types;
    return (t[Type::RealArray].frameSize | t[Type::RealArray2D].frameSize | t[Type::String].frameSize |
            t[Type::StringArray].frameSize | t[Type::StringArray2D].frameSize) == 0;
}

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

// The arguments, pushed in source order, become the first slots of the new window. The bases
// of the interrupted activation of the same function are saved in the frame and come back on
// return, which is all recursion needs.
const uint8_t* VirtualMachine::callFunction(int32_t function, const uint8_t* next) {
    FunctionInfo& info = functions[function];
    auto& t = info.types;
    frames.push(CallFrame{function,
                          static_cast<int32_t>(next - code),
                          {t[0].base, t[1].base, t[2].base, t[3].base, t[4].base, t[5].base}});
    t[Type::Real].base = static_cast<int32_t>(realStack.size()) - t[Type::Real].argCount;
    t[Type::RealArray].base = static_cast<int32_t>(realArrayStack.size()) - t[Type::RealArray].argCount;
    t[Type::RealArray2D].base = static_cast<int32_t>(realArray2DStack.size()) - t[Type::RealArray2D].argCount;
    t[Type::String].base = static_cast<int32_t>(stringStack.size()) - t[Type::String].argCount;
    t[Type::StringArray].base = static_cast<int32_t>(stringArrayStack.size()) - t[Type::StringArray].argCount;
    t[Type::StringArray2D].base =
        static_cast<int32_t>(stringArray2DStack.size()) - t[Type::StringArray2D].argCount;
    if (onlyReals(info))
        realStack.growUninitialized(localCount(t[Type::Real]));
    else
        growFrame(info);
    return code + info.codeOffset;
}

const uint8_t* VirtualMachine::leaveFunction() {
    const CallFrame& frame = frames.top();
    FunctionInfo& info = functions[frame.function];
    auto& t = info.types;
    realStack.truncate(static_cast<uint32_t>(t[Type::Real].base));
    if (!onlyReals(info)) releaseWindows(info);
    for (int i = 0; i < VALUE_TYPE_COUNT; ++i) t[i].base = frame.savedBase[i];
    const uint8_t* next = code + frame.returnIp;
    frames.drop();
    return next;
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
