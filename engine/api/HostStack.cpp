// The crossing of values between a host and a running script: every value is copied, so
// neither side ever shares an array with the other.
#include "engine/vm/ValueStacks.h"
#include "norv/HostFunction.h"
#include "norv/Values.h"

#include <memory>
#include <string>

namespace Norv {

namespace {

std::vector<std::string> toStrings(const StringArray& array) {
    std::vector<std::string> result;
    result.reserve(array.items.size());
    for (const String& s : array.items) result.push_back(s.str());
    return result;
}

template <class Row, class Convert>
auto toRows(const SharedArray<Row*>& array, Convert convert) {
    std::vector<decltype(convert(*array.items[0]))> result;
    result.reserve(array.items.size());
    for (const Row* row : array.items) result.push_back(convert(*row));
    return result;
}

std::vector<double> toReals(const RealArray& array) { return {array.items.begin(), array.items.end()}; }

// Arrays made for a script: counted against the running script's budget, owned until pushed.
std::unique_ptr<RealArray> makeReals(const std::vector<double>& values) {
    auto array = std::make_unique<RealArray>();
    array->items.assign(values.begin(), values.end());
    return array;
}

std::unique_ptr<StringArray> makeStrings(const std::vector<std::string>& values) {
    auto array = std::make_unique<StringArray>();
    array->items.reserve(values.size());
    for (const std::string& s : values) array->items.emplace_back(s);
    return array;
}

template <class A2D, class Values, class MakeRow>
std::unique_ptr<A2D> makeRows(const Values& rows, MakeRow makeRow) {
    auto array = std::make_unique<A2D>();
    array->items.reserve(rows.size());
    for (const auto& row : rows) {
        auto made = makeRow(row);
        array->items.push_back(made.get());
        made.release();
    }
    return array;
}

template <class A>
void pushArray(VmStack<A*>& stack, std::unique_ptr<A> array) {
    stack.push(array.get());
    array.release();
}

template <TypeCode T>
void dropFrom(VirtualMachine& vm, uint32_t count) {
    auto& stack = stackOf<T>(vm);
    stack.truncate(stack.size() - count);
}

// Popping never gives storage back, so pushing the top entry again cannot fail.
template <TypeCode T>
void dropUnder(VirtualMachine& vm, uint32_t count) {
    auto& stack = stackOf<T>(vm);
    auto top = stack.pop();
    stack.truncate(stack.size() - count);
    stack.push(std::move(top));
}

// Calls `f.template operator()<T>()` with the type code of a value type; nothing for void.
template <class F>
void withTypeCode(ValueType type, F&& f) {
    switch (type) {
    case ValueType::Real: return f.template operator()<Type::Real>();
    case ValueType::RealArray: return f.template operator()<Type::RealArray>();
    case ValueType::RealArray2D: return f.template operator()<Type::RealArray2D>();
    case ValueType::String: return f.template operator()<Type::String>();
    case ValueType::StringArray: return f.template operator()<Type::StringArray>();
    case ValueType::StringArray2D: return f.template operator()<Type::StringArray2D>();
    case ValueType::Void: return;
    }
}

// Entry `depth` below the top.
template <class T>
const T& fromTop(const VmStack<T>& stack, uint32_t depth) {
    return stack.at(stack.size() - 1 - depth);
}

}  // namespace

namespace HostStack {

double real(const VirtualMachine& vm, uint32_t depth) {
    return fromTop(vm.realStack, depth);
}

std::string_view string(const VirtualMachine& vm, uint32_t depth) {
    return fromTop(vm.stringStack, depth).view();
}

std::vector<double> realArray(const VirtualMachine& vm, uint32_t depth) {
    return toReals(*fromTop(vm.realArrayStack, depth));
}

std::vector<std::vector<double>> realArray2D(const VirtualMachine& vm, uint32_t depth) {
    return toRows(*fromTop(vm.realArray2DStack, depth), toReals);
}

std::vector<std::string> stringArray(const VirtualMachine& vm, uint32_t depth) {
    return toStrings(*fromTop(vm.stringArrayStack, depth));
}

std::vector<std::vector<std::string>> stringArray2D(const VirtualMachine& vm, uint32_t depth) {
    return toRows(*fromTop(vm.stringArray2DStack, depth), toStrings);
}

void push(VirtualMachine& vm, double value) { vm.realStack.push(value); }

void push(VirtualMachine& vm, std::string_view value) { vm.stringStack.push(String(value)); }

void push(VirtualMachine& vm, const std::vector<double>& value) { pushArray(vm.realArrayStack, makeReals(value)); }

void push(VirtualMachine& vm, const std::vector<std::vector<double>>& value) {
    pushArray(vm.realArray2DStack, makeRows<RealArray2D>(value, makeReals));
}

void push(VirtualMachine& vm, const std::vector<std::string>& value) {
    pushArray(vm.stringArrayStack, makeStrings(value));
}

void push(VirtualMachine& vm, const std::vector<std::vector<std::string>>& value) {
    pushArray(vm.stringArray2DStack, makeRows<StringArray2D>(value, makeStrings));
}

void drop(VirtualMachine& vm, ValueType type, uint32_t count) {
    withTypeCode(type, [&]<TypeCode T>() { dropFrom<T>(vm, count); });
}

void dropUnderTop(VirtualMachine& vm, ValueType type, uint32_t count) {
    withTypeCode(type, [&]<TypeCode T>() { dropUnder<T>(vm, count); });
}

}  // namespace HostStack

namespace HostFunctions {

// The exception carries only a pointer to its message, which must outlive it: the message is
// kept on this thread until the interpreter, which catches it at once, has copied it into the
// report.
void raise(const ScriptError& error) {
    raiseSwallowedStop();
    thread_local std::string message;
    message = error.what();
    throw RuntimeErrorException(message.c_str());
}

namespace {
thread_local bool stopsMayThrow = true;
}  // namespace

StopsMayThrow::StopsMayThrow(bool allowed) : previous_(stopsMayThrow) { stopsMayThrow = allowed; }

StopsMayThrow::~StopsMayThrow() { stopsMayThrow = previous_; }

bool StopsMayThrow::allowed() { return stopsMayThrow; }

void raiseSwallowedStop() {
    MemoryBudget* budget = MemoryBudget::current();
    if (budget && budget->takeStopRaised()) budget->checkWork();
}

}  // namespace HostFunctions

}  // namespace Norv
