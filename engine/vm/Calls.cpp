#include "engine/vm/ValueStacks.h"
#include "engine/vm/VirtualMachine.h"

namespace Norv {

namespace {

uint32_t localCount(const FunctionInfo::PerType& perType) {
    return static_cast<uint32_t>(perType.frameSize - perType.argCount);
}

}  // namespace

// Locals of real type are left undefined (each is cleared by its declaration before use);
// every array local starts as the shared empty instance, every string local as "".
void VirtualMachine::growFrame(const FunctionInfo& function) {
    const auto& t = function.types;
    realStack.growUninitialized(localCount(t[Type::Real]));
    realArrayStack.growBy(localCount(t[Type::RealArray]), emptyArray<RealArray>());
    realArray2DStack.growBy(localCount(t[Type::RealArray2D]), emptyArray<RealArray2D>());
    stringStack.growBy(localCount(t[Type::String]), String());
    stringArrayStack.growBy(localCount(t[Type::StringArray]), emptyArray<StringArray>());
    stringArray2DStack.growBy(localCount(t[Type::StringArray2D]), emptyArray<StringArray2D>());
}

// The arguments, pushed in source order, become the first slots of the new window. The bases
// of the interrupted activation of the same function are saved in the frame and come back on
// return, which is all recursion needs.
const uint8_t* VirtualMachine::callFunction(int32_t function, const uint8_t* next) {
    FunctionInfo& info = functions[function];
    CallFrame frame{function, static_cast<int32_t>(next - code), {}};
    for (int t = 0; t < VALUE_TYPE_COUNT; ++t) frame.savedBase[t] = info.types[t].base;
    frames.push(frame);
    const uint32_t sizes[VALUE_TYPE_COUNT] = {realStack.size(),   realArrayStack.size(),
                                              realArray2DStack.size(), stringStack.size(),
                                              stringArrayStack.size(), stringArray2DStack.size()};
    for (int t = 0; t < VALUE_TYPE_COUNT; ++t)
        info.types[t].base = static_cast<int32_t>(sizes[t]) - info.types[t].argCount;
    growFrame(info);
    return code + info.codeOffset;
}

const uint8_t* VirtualMachine::leaveFunction() {
    CallFrame frame = frames.pop();
    FunctionInfo& info = functions[frame.function];
    auto& t = info.types;
    realStack.truncate(static_cast<uint32_t>(t[Type::Real].base));
    realArrayStack.truncate(static_cast<uint32_t>(t[Type::RealArray].base));
    realArray2DStack.truncate(static_cast<uint32_t>(t[Type::RealArray2D].base));
    stringStack.truncate(static_cast<uint32_t>(t[Type::String].base));
    stringArrayStack.truncate(static_cast<uint32_t>(t[Type::StringArray].base));
    stringArray2DStack.truncate(static_cast<uint32_t>(t[Type::StringArray2D].base));
    for (int i = 0; i < VALUE_TYPE_COUNT; ++i) t[i].base = frame.savedBase[i];
    return code + frame.returnIp;
}

}  // namespace Norv
