#include "engine/vm/ElementAccess.h"
#include "engine/vm/ValueStacks.h"
#include "engine/vm/VirtualMachine.h"

namespace Norv {

namespace {

using CodeBuffer::read;

// The processor clock is read once per block of this many instructions.
constexpr uint32_t INSTRUCTIONS_PER_CHECK = 1000;

constexpr const char* INTERNAL_EXCEPTION = "Internal exception (";
constexpr const char* UNKNOWN_INTERNAL_EXCEPTION = "Unknown internal exception.";

template <TypeCode T>
inline void drop(VirtualMachine& vm) {
    stackOf<T>(vm).drop();
}

// Out of line (the real one excepted) to leave the interpreter loop registers.
template <TypeCode T>
[[gnu::noinline]] void clear(VirtualMachine& vm, const uint8_t* ip) {
    auto& cell = variable<T>(vm, ip);
    if constexpr (T == Type::String) {
        cell = String();
    } else {
        auto* empty = emptyArray<ArrayObject<T>>();
        assign(cell, empty);
    }
}

template <TypeCode T>
inline void load(VirtualMachine& vm, const uint8_t* ip) {
    pushCopy<T>(vm, variable<T>(vm, ip));
}

// The value stays on its stack: assignment is an expression. Storing a cell into itself is
// harmless for every type (assign checks for it, strings copy before they swap).
template <TypeCode T>
inline void store(VirtualMachine& vm, const uint8_t* ip) {
    auto& cell = variable<T>(vm, ip);
    auto& value = stackOf<T>(vm).top();
    if constexpr (isArrayType(T))
        assign(cell, value);
    else
        cell = value;
}

inline int32_t operand(const uint8_t* ip) { return read<int32_t>(ip + 12); }

}  // namespace

// The result is held while the activation's window is popped, then pushed back: popping never
// shrinks the storage, so the push cannot fail.
template <TypeCode T>
const uint8_t* VirtualMachine::returnWith() {
    auto& stack = stackOf<T>(*this);
    ValueOf<T> result = stack.pop();
    const uint8_t* next = leaveFunction();
    stack.push(std::move(result));
    return next;
}

// Turns whatever ends the run early into the report. `executing` designates the instruction
// that was running (or, for a time-out, the one that would have run next).
bool VirtualMachine::execute(int timeLimitSeconds, ErrorReport& report) {
    startTime_ = processorClock();
    limit_ = int64_t{timeLimitSeconds} * 1'000'000;
    MemoryBudget budget(memoryLimit, &checkTimeDuringWork, this);
    MemoryBudget::Scope scope(budget);
    enterMainFunction();
    try {
        interpret();
        return true;
    } catch (const RuntimeErrorException& error) {
        return fail(error.message, report);
    } catch (const std::exception& error) {
        releaseValues();  // first, so that building the message has memory to work with
        return fail(std::string(INTERNAL_EXCEPTION) + error.what() + ").", report);
    } catch (...) {
        return fail(UNKNOWN_INTERNAL_EXCEPTION, report);
    }
}

// The one long function: dispatch straight from the code bytes. The instruction pointer lives
// in a register; each instruction first records it in `executing`, so that anything it raises
// is reported at its position.
void VirtualMachine::interpret() {
    const uint8_t* ip = code + functions[0].codeOffset;
    for (uint64_t executed = 0;; executed += INSTRUCTIONS_PER_CHECK) {
        executing = ip;
        checkTime(executed);
        for (uint32_t n = 0; n < INSTRUCTIONS_PER_CHECK; ++n) {
            executing = ip;
            switch (static_cast<OpCode>(read<int32_t>(ip))) {
                case OpCode::PushReal: realStack.push(read<double>(ip + 12)); break;
                case OpCode::MakeRealArray: makeArray<Type::RealArray>(*this, ip); break;
                case OpCode::MakeRealArray2D: makeArray<Type::RealArray2D>(*this, ip); break;
                case OpCode::PushString: stringStack.push(stringConstants[operand(ip)]); break;
                case OpCode::MakeStringArray: makeArray<Type::StringArray>(*this, ip); break;
                case OpCode::MakeStringArray2D: makeArray<Type::StringArray2D>(*this, ip); break;

                case OpCode::IndexRealArray: indexElement<Type::RealArray, false>(*this, ip); break;
                case OpCode::IndexRealArray2D: indexElement<Type::RealArray2D, true>(*this, ip); break;
                case OpCode::IndexStringArray: indexElement<Type::StringArray, false>(*this, ip); break;
                case OpCode::IndexStringArray2D: indexElement<Type::StringArray2D, false>(*this, ip); break;

                case OpCode::PopReal: drop<Type::Real>(*this); break;
                case OpCode::PopRealArray: drop<Type::RealArray>(*this); break;
                case OpCode::PopRealArray2D: drop<Type::RealArray2D>(*this); break;
                case OpCode::PopString: drop<Type::String>(*this); break;
                case OpCode::PopStringArray: drop<Type::StringArray>(*this); break;
                case OpCode::PopStringArray2D: drop<Type::StringArray2D>(*this); break;

                case OpCode::ClearReal: variable<Type::Real>(*this, ip) = 0.0; break;
                case OpCode::ClearRealArray: clear<Type::RealArray>(*this, ip); break;
                case OpCode::ClearRealArray2D: clear<Type::RealArray2D>(*this, ip); break;
                case OpCode::ClearString: clear<Type::String>(*this, ip); break;
                case OpCode::ClearStringArray: clear<Type::StringArray>(*this, ip); break;
                case OpCode::ClearStringArray2D: clear<Type::StringArray2D>(*this, ip); break;

                case OpCode::LoadReal: load<Type::Real>(*this, ip); break;
                case OpCode::LoadRealArray: load<Type::RealArray>(*this, ip); break;
                case OpCode::LoadRealArray2D: load<Type::RealArray2D>(*this, ip); break;
                case OpCode::LoadString: load<Type::String>(*this, ip); break;
                case OpCode::LoadStringArray: load<Type::StringArray>(*this, ip); break;
                case OpCode::LoadStringArray2D: load<Type::StringArray2D>(*this, ip); break;

                case OpCode::StoreReal: store<Type::Real>(*this, ip); break;
                case OpCode::StoreRealArray: store<Type::RealArray>(*this, ip); break;
                case OpCode::StoreRealArrayElement: storeElement<Type::RealArray>(*this, ip); break;
                case OpCode::StoreRealArray2D: store<Type::RealArray2D>(*this, ip); break;
                case OpCode::StoreRealArray2DRow: storeElement<Type::RealArray2D>(*this, ip); break;
                case OpCode::StoreRealArray2DElement: storeElement2D<Type::RealArray2D>(*this, ip); break;
                case OpCode::StoreString: store<Type::String>(*this, ip); break;
                case OpCode::StoreStringArray: store<Type::StringArray>(*this, ip); break;
                case OpCode::StoreStringArrayElement: storeElement<Type::StringArray>(*this, ip); break;
                case OpCode::StoreStringArray2D: store<Type::StringArray2D>(*this, ip); break;
                case OpCode::StoreStringArray2DRow: storeElement<Type::StringArray2D>(*this, ip); break;
                case OpCode::StoreStringArray2DElement: storeElement2D<Type::StringArray2D>(*this, ip); break;

                // The seven members differ only in what the handler pushes.
                case OpCode::CallNativeVoid:
                case OpCode::CallNativeReal:
                case OpCode::CallNativeRealArray:
                case OpCode::CallNativeRealArray2D:
                case OpCode::CallNativeString:
                case OpCode::CallNativeStringArray:
                case OpCode::CallNativeStringArray2D: natives[operand(ip)](*this); break;

                case OpCode::CallFunction: ip = callFunction(operand(ip), ip + 16); continue;
                case OpCode::Jump: ip += operand(ip); continue;
                // NaN is not below 0.5: it counts as true and does not jump.
                case OpCode::JumpIfFalse: ip += realStack.pop() < 0.5 ? operand(ip) : 16; continue;

                // A return from the main function ends the run; its result stays for the
                // destructor to release.
                case OpCode::ReturnVoid:
                    if (frames.size() == 1) return;
                    ip = leaveFunction();
                    continue;
                case OpCode::ReturnReal:
                    if (frames.size() == 1) return;
                    ip = returnWith<Type::Real>();
                    continue;
                case OpCode::ReturnRealArray:
                    if (frames.size() == 1) return;
                    ip = returnWith<Type::RealArray>();
                    continue;
                case OpCode::ReturnRealArray2D:
                    if (frames.size() == 1) return;
                    ip = returnWith<Type::RealArray2D>();
                    continue;
                case OpCode::ReturnString:
                    if (frames.size() == 1) return;
                    ip = returnWith<Type::String>();
                    continue;
                case OpCode::ReturnStringArray:
                    if (frames.size() == 1) return;
                    ip = returnWith<Type::StringArray>();
                    continue;
                case OpCode::ReturnStringArray2D:
                    if (frames.size() == 1) return;
                    ip = returnWith<Type::StringArray2D>();
                    continue;
            }
            // Read again rather than kept: one register fewer across the handlers.
            ip += OPCODE_SIZES[read<int32_t>(ip)];
        }
    }
}

}  // namespace Norv
