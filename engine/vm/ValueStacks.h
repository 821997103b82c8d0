#pragma once

#include "engine/vm/Lowering.h"
#include "engine/vm/VirtualMachine.h"

namespace Norv {

// The value stack of a value type, so that each typed family is written once as a template.
template <TypeCode T>
auto& stackOf(VirtualMachine& vm) {
    static_assert(isValueType(T));
    if constexpr (T == Type::Real) return vm.realStack;
    else if constexpr (T == Type::RealArray) return vm.realArrayStack;
    else if constexpr (T == Type::RealArray2D) return vm.realArray2DStack;
    else if constexpr (T == Type::String) return vm.stringStack;
    else if constexpr (T == Type::StringArray) return vm.stringArrayStack;
    else return vm.stringArray2DStack;
}

// The C++ type of a stack entry of type T.
template <TypeCode T>
using ValueOf = std::remove_reference_t<decltype(stackOf<T>(std::declval<VirtualMachine&>()).top())>;

// The variable whose slot is operand `k` of a lowered record: an entry of the stack of its
// type, counted from the base of its function's most recent activation.
template <TypeCode T>
ValueOf<T>& variable(VirtualMachine& vm, const Record& r, int k = 0) {
    return stackOf<T>(vm).at(static_cast<uint32_t>(*r.variableBase + r.operands[k]));
}

}  // namespace Norv
