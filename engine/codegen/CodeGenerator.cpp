#include "engine/codegen/CodeGenerator.h"

#include "engine/core/MemoryBudget.h"
#include "engine/core/Program.h"
#include "engine/frontend/SyntaxTree.h"
#include "engine/vm/CodeBuffer.h"
#include "engine/vm/RuntimeValues.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Norv {

namespace {

// Code grows by doubling from this size, so a short script takes one small buffer.
constexpr size_t FIRST_CODE_BYTES = 4096;

}  // namespace

NestingGuard::NestingGuard(CodeGenerator& generator, const AbstractSyntaxTree_Node& node)
    : generator_(generator) {
    generator.building = node.position();
    auto* stack = static_cast<const char*>(__builtin_frame_address(0));
    if (generator.nesting == CodeGenerator::MAX_NESTING || stack < generator.stackLimit)
        throw ParseErrorException(NESTED_TOO_DEEPLY, node.position());
    ++generator.nesting;
}

CodeGenerator::CodeGenerator(const Builtins& registry, SyntaxTree& syntaxTree, Program& target)
    : builtins(registry), tree(syntaxTree), program(target) {}

// An operator's name of up to four characters, its arity and operand types as one number;
// 0 for a longer name.
uint64_t CodeGenerator::operatorKey(std::string_view name, bool unary, TypeCode left, TypeCode right) {
    if (name.size() > 4) return 0;
    uint64_t key = 1;
    for (char c : name) key = key << 8 | static_cast<unsigned char>(c);
    auto typeBits = [](TypeCode type) { return static_cast<uint64_t>(static_cast<uint8_t>(type)); };
    return (key << 1 | unary) << 16 | typeBits(left) << 8 | typeBits(right);
}

// The slot that holds `key`, or the free slot where it would go.
size_t CodeGenerator::operatorSlot(uint64_t key) const {
    size_t mask = operatorSlots_.size() - 1;
    size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & mask;
    while (operatorSlots_[slot].key != 0 && operatorSlots_[slot].key != key) slot = (slot + 1) & mask;
    return slot;
}

int32_t CodeGenerator::indexedOperator(uint64_t key) const {
    if (key == 0 || operatorSlots_.empty()) return NOT_FOUND;  // 0: a name too long for a key
    const OperatorSlot& slot = operatorSlots_[operatorSlot(key)];
    return slot.key == key ? slot.index : NOT_FOUND;
}

// Keeps the first entry of a key. The table stays at most half full.
void CodeGenerator::indexOperator(uint64_t key, int32_t index) {
    if (2 * (operatorCount_ + 1) > operatorSlots_.size()) {
        std::vector<OperatorSlot> old(std::max<size_t>(64, 2 * operatorSlots_.size()));
        old.swap(operatorSlots_);
        for (const OperatorSlot& slot : old)
            if (slot.key != 0) operatorSlots_[operatorSlot(slot.key)] = slot;
    }
    OperatorSlot& slot = operatorSlots_[operatorSlot(key)];
    if (slot.key == key) return;
    slot = {key, index};
    ++operatorCount_;
}

// The first registration of an operator is the one found.
void CodeGenerator::registerOperator(std::string name, bool unary, TypeCode resultType,
                                     TypeCode leftType, TypeCode rightType) {
    if (uint64_t key = operatorKey(name, unary, leftType, unary ? Type::Void : rightType); key != 0)
        indexOperator(key, static_cast<int32_t>(operators.size()));
    operators.push_back({std::move(name), unary, resultType, leftType, rightType, takeNativeIndex()});
}

// The last registration of a signature is the one found, so each replaces the one before.
void CodeGenerator::registerBuiltinFunction(std::string name, TypeCode returnType, std::span<const TypeCode> argTypes) {
    builtinFunctions.push_back({std::move(name), returnType, {argTypes.begin(), argTypes.end()}, takeNativeIndex()});
    auto index = static_cast<int32_t>(builtinFunctions.size() - 1);
    builtinSignatures.link(index);
    builtinNames.put(index);
}

void CodeGenerator::declareVariable(std::string_view name, TypeCode type, bool emitClear, SourcePosition at) {
    FunctionRecord& function = current();
    int32_t slot = function.liveCount[type];
    scope.push_back({name, type, slot, currentFunction, -1});
    scope.back().shadowed = innermostVariable.put(static_cast<int32_t>(scope.size() - 1));
    if (emitClear) emitVariable(clearOp(type), scope.back(), at);
    if (observer) observer->variableDeclared(static_cast<int32_t>(scope.size() - 1), type, at, !emitClear, currentFunction);
    function.liveCount[type] = slot + 1;
    if (function.peakCount[type] < slot + 1) function.peakCount[type] = slot + 1;
}

void CodeGenerator::popVariable() {
    const VariableRecord& variable = scope.back();
    --functionRecords[variable.function].liveCount[variable.type];
    if (variable.shadowed < 0)
        innermostVariable.remove(static_cast<int32_t>(scope.size() - 1));
    else
        innermostVariable.put(variable.shadowed);
    scope.pop_back();
}

void CodeGenerator::declareFunction(std::string_view name, TypeCode returnType, std::vector<TypeCode> argTypes) {
    auto index = static_cast<int32_t>(functionRecords.size());
    visibleFunctions.push_back(index);
    FunctionRecord record;
    record.name = name;
    record.returnType = returnType;
    record.argTypes = std::move(argTypes);
    record.enclosing = currentFunction;
    functionRecords.push_back(std::move(record));
    functionRecords.back().shadowed = innermostFunction.put(index);
    functionRecords.back().shadowedSignature = visibleSignatures.link(index);
}

// The newest function is the innermost of its signature, so it can leave the index and come
// back under its longer signature.
void CodeGenerator::addParameterType(TypeCode type) {
    auto last = static_cast<int32_t>(functionRecords.size() - 1);
    FunctionRecord& function = functionRecords.back();
    visibleSignatures.unlink(last, function.shadowedSignature);
    function.argTypes.push_back(type);
    function.shadowedSignature = visibleSignatures.link(last);
}

void CodeGenerator::popVisibleFunction() {
    const FunctionRecord& function = functionRecords[visibleFunctions.back()];
    visibleSignatures.unlink(visibleFunctions.back(), function.shadowedSignature);
    if (function.shadowed < 0)
        innermostFunction.remove(visibleFunctions.back());
    else
        innermostFunction.put(function.shadowed);
    visibleFunctions.pop_back();
}

int32_t CodeGenerator::findVariable(std::string_view name) const {
    int32_t found = innermostVariable.find(name);
    return found == NameIndex<VariableRecord>::NONE ? NOT_FOUND : found;
}

// Operators of up to four characters are found through the index; a miss searches the table,
// which also finds an operator with a longer name.
int32_t CodeGenerator::findUnaryOperator(std::string_view name, TypeCode operand) const {
    if (int32_t found = indexedOperator(operatorKey(name, true, operand, Type::Void)); found != NOT_FOUND)
        return found;
    for (size_t i = 0; i < operators.size(); ++i) {
        const OperatorRecord& op = operators[i];
        if (op.unary && op.leftType == operand && op.name == name) return static_cast<int32_t>(i);
    }
    return NOT_FOUND;
}

int32_t CodeGenerator::findBinaryOperator(std::string_view name, TypeCode left, TypeCode right) const {
    if (int32_t found = indexedOperator(operatorKey(name, false, left, right)); found != NOT_FOUND)
        return found;
    return searchBinaryOperator(name, left, right);
}

// Out of line, so that the indexed lookup, made for every operator application, needs no
// registers for the search.
int32_t CodeGenerator::searchBinaryOperator(std::string_view name, TypeCode left, TypeCode right) const {
    for (size_t i = 0; i < operators.size(); ++i) {
        const OperatorRecord& op = operators[i];
        if (!op.unary && op.leftType == left && op.rightType == right && op.name == name)
            return static_cast<int32_t>(i);
    }
    return NOT_FOUND;
}

// Answers a function index (the position in functionRecords), not a position in the list of
// visible functions.
int32_t CodeGenerator::findScriptFunction(std::string_view name, const std::vector<TypeCode>& argTypes) const {
    if (int32_t found = visibleSignatures.find({name, argTypes}); found != SignatureIndex<FunctionRecord>::NONE)
        return found;
    return innermostFunction.find(name) != NameIndex<FunctionRecord>::NONE ? WRONG_ARGUMENTS : NOT_FOUND;
}

int32_t CodeGenerator::findBuiltinFunction(std::string_view name, const std::vector<TypeCode>& argTypes) const {
    if (int32_t found = builtinSignatures.find({name, argTypes}); found != SignatureIndex<FunctionSignature>::NONE)
        return found;
    return builtinNames.find(name) != NameIndex<FunctionSignature>::NONE ? WRONG_ARGUMENTS : NOT_FOUND;
}

void CodeGenerator::releaseLookups() {
    std::vector<VariableRecord>().swap(scope);
    innermostVariable.release();
    std::vector<int32_t>().swap(visibleFunctions);
    innermostFunction.release();
    visibleSignatures.release();
    CodeBytes().swap(code);
    codeEnd_ = 0;
}

void CodeGenerator::limitStackUse(const char* lowest) {
    if (lowest != nullptr) stackLimit = lowest + STACK_MARGIN_BYTES;
}

// The code's storage comes in large pages once it is large (LargePageAllocator), advised
// before its first write.
void reserveAddressSpace(CodeBytes& code, size_t bytes) {
    try {
        code.reserve(bytes);
    } catch (const std::bad_alloc&) {
        // The buffer grows as it fills instead.
    }
}

// The budget is charged for the code's bytes as they are first touched, not for reserved room.
void CodeGenerator::zeroAhead(SourcePosition at) {
    building = at;
    if (code.capacity() - code.size() < ZEROED_AHEAD_BYTES) growCode();
    size_t size = std::min(code.capacity(), code.size() + ZEROED_AHEAD_BYTES);
    if (size_t page = (size - 1) / LARGE_PAGE_BYTES; code.size() != 0 && page != (code.size() - 1) / LARGE_PAGE_BYTES)
        pageCodeAhead(page * LARGE_PAGE_BYTES);
    chargeMemory(size - code.size());
    code.resize(size);
}

// A large page of code is backed whole by its first touch, so the last one a long script's
// code reaches is mostly room it never uses. Once generation has passed an eighth of the tree
// (the storage it has given back), the code's final size is foreseen from the code made so
// far, and the large page at `pageStart` in the buffer, about to be touched, is left in small
// pages when the code would not fill it.
void CodeGenerator::pageCodeAhead(size_t pageStart) {
    std::size_t passed = tree.batch.passedBytes();
    if (passed < treeBytes / 8 || passed == 0 || code.capacity() < LARGE_PAGE_BYTES) return;
    std::size_t made = finishedCode.size() + code.size();
    std::size_t foreseen = made / passed * treeBytes + made % passed * treeBytes / passed;
    if (foreseen >= finishedCode.size() + pageStart + LARGE_PAGE_BYTES) return;
    keepSmallPages(code.data() + pageStart, std::min(LARGE_PAGE_BYTES, code.capacity() - pageStart));
}

void CodeGenerator::growCode() {
    code.reserve(std::max({2 * code.capacity(), FIRST_CODE_BYTES, code.size() + ZEROED_AHEAD_BYTES}));
}

void CodeGenerator::startFunctionCode() { current().codeStart = codePosition(); }

// The first function to finish from the bottom of the buffer (main, when no other function
// has code) takes the buffer as it is: the long code of a script without functions is not
// copied. The first function to finish above others takes the buffer over as the finished
// code and leaves the unfinished code around it in a new reservation.
void CodeGenerator::finishFunctionCode() {
    FunctionRecord& function = current();
    if (function.codeStart == 0 && finishedCode.empty()) {
        function.codeSize = codePosition();
        code.resize(codeEnd_);
        finishedCode.swap(code);
        codeEnd_ = code.size();
        return;
    }
    if (finishedCode.capacity() == 0) handOverReservation();
    if (currentFunction == 0) return finishMainInFront();
    auto start = code.begin() + function.codeStart;
    auto end = code.begin() + static_cast<std::ptrdiff_t>(codeEnd_);
    function.codeStart = static_cast<int32_t>(finishedCode.size());
    function.codeSize = static_cast<int32_t>(end - start);
    chargeMemory(static_cast<size_t>(function.codeSize));
    if (size_t needed = finishedCode.size() + static_cast<size_t>(function.codeSize); needed > finishedCode.capacity())
        finishedCode.reserve(std::max(2 * finishedCode.capacity(), needed));
    finishedCode.insert(finishedCode.end(), start, end);
    std::fill(start, end, uint8_t{0});
    codeEnd_ = static_cast<size_t>(start - code.begin());
}

// Main finishes last, and the program wants its code first: it goes to the front of the
// finished code and the functions' code moves up behind it, so nothing moves again later.
void CodeGenerator::finishMainInFront() {
    auto mainSize = static_cast<int32_t>(codeEnd_);
    chargeMemory(codeEnd_);
    size_t others = finishedCode.size();
    if (size_t needed = others + codeEnd_; needed > finishedCode.capacity())
        finishedCode.reserve(std::max(2 * finishedCode.capacity(), needed));
    finishedCode.resize(others + codeEnd_);
    std::memmove(finishedCode.data() + codeEnd_, finishedCode.data(), others);
    std::memcpy(finishedCode.data(), code.data(), codeEnd_);
    for (FunctionRecord& record : functionRecords) record.codeStart += mainSize;
    functionRecords[0].codeStart = 0;
    functionRecords[0].codeSize = mainSize;
    codeEnd_ = 0;
}

void CodeGenerator::handOverReservation() {
    chargeMemory(codeEnd_);
    CodeBytes unfinished;
    try {
        unfinished.reserve(code.capacity());  // address space only, as the first reservation
    } catch (const std::bad_alloc&) {
        unfinished.reserve(std::max(2 * codeEnd_, FIRST_CODE_BYTES));
    }
    unfinished.assign(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(codeEnd_));
    finishedCode.swap(code);
    finishedCode.clear();
    code.swap(unfinished);
}

uint8_t* CodeGenerator::place(OpCode op, SourcePosition at) {
    makeCodeRoom(at);
    return placeInRoom(op, at);
}

uint8_t* CodeGenerator::placeInRoom(OpCode op, SourcePosition at) {
    uint8_t* start = code.data() + codeEnd_;
    CodeBuffer::write<int32_t>(start, opIndex(op));
    CodeBuffer::write<uint32_t>(start + 4, at.pos);
    CodeBuffer::write<uint32_t>(start + 8, at.length);
    codeEnd_ += sizeOf(op);
    return start;
}

void CodeGenerator::emit(OpCode op, SourcePosition at) {
    if (!hasCodeRoom()) return makeCodeRoomThen(at, [=, this] { emit(op, at); });
    placeInRoom(op, at);
}

void CodeGenerator::emitPushReal(double value, SourcePosition at) {
    if (!hasCodeRoom()) return makeCodeRoomThen(at, [=, this] { emitPushReal(value, at); });
    CodeBuffer::write<double>(placeInRoom(OpCode::PushReal, at) + 12, value);
}

void CodeGenerator::emitPushString(std::string_view text, uint32_t characters, SourcePosition at) {
    emitOperand(OpCode::PushString, program.internString(text, characters), at);
}

void CodeGenerator::emitOperand(OpCode op, int32_t operand, SourcePosition at) {
    if (!hasCodeRoom()) return makeCodeRoomThen(at, [=, this] { emitOperand(op, operand, at); });
    CodeBuffer::write<int32_t>(placeInRoom(op, at) + 12, operand);
}

void CodeGenerator::emitIndex(TypeCode arrayType, bool popIndex, SourcePosition at) {
    place(indexOp(arrayType), at)[12] = popIndex ? 1 : 0;
}

void CodeGenerator::emitVariable(OpCode op, const VariableRecord& variable, SourcePosition at) {
    if (!hasCodeRoom()) return makeCodeRoomThen(at, [=, this, &variable] { emitVariable(op, variable, at); });
    uint8_t* start = placeInRoom(op, at);
    CodeBuffer::write<int32_t>(start + 12, variable.slot);
    CodeBuffer::write<int32_t>(start + 16, variable.function);
}

void CodeGenerator::emitCallNative(TypeCode resultType, int32_t nativeIndex, SourcePosition at) {
    emitOperand(callNativeOp(resultType), nativeIndex, at);
}

void CodeGenerator::emitPop(TypeCode type, SourcePosition at) {
    if (isValueType(type)) emit(popOp(type), at);
}

namespace {

template <class Element, class PushOne>
void emitArray(CodeGenerator& generator, TypeCode arrayType, const ArrayItems<Element>& items,
               SourcePosition at, PushOne pushOne) {
    for (const Element& item : items) pushOne(item);
    generator.emitOperand(makeOp(arrayType), static_cast<int32_t>(items.size()), at);
}

}  // namespace

// A constant is compiled into the code as a literal of its type; arrays are rebuilt from
// their elements, row by row.
void CodeGenerator::emitConstant(const TaggedValue& value, SourcePosition at) {
    auto pushReal = [&](double x) { emitPushReal(x, at); };
    auto pushString = [&](const String& s) { emitPushString(s.view(), s.length(), at); };
    auto pushRealRow = [&](const RealArray* row) { emitArray(*this, Type::RealArray, row->items, at, pushReal); };
    auto pushStringRow = [&](const StringArray* row) {
        emitArray(*this, Type::StringArray, row->items, at, pushString);
    };
    switch (value.type) {
        case Type::Real: pushReal(value.real); break;
        case Type::RealArray: pushRealRow(value.realArray); break;
        case Type::RealArray2D: emitArray(*this, Type::RealArray2D, value.realArray2D->items, at, pushRealRow); break;
        case Type::String: pushString(value.string); break;
        case Type::StringArray: pushStringRow(value.stringArray); break;
        case Type::StringArray2D:
            emitArray(*this, Type::StringArray2D, value.stringArray2D->items, at, pushStringRow);
            break;
        default: break;
    }
}

int32_t CodeGenerator::emitJump(OpCode op, SourcePosition at) {
    if (!hasCodeRoom()) return makeCodeRoomThen(at, [=, this] { return emitJump(op, at); });
    return static_cast<int32_t>(placeInRoom(op, at) - code.data());
}

void CodeGenerator::patchJump(int32_t at, int32_t target) { CodeBuffer::patchJump(code, at, target); }

void CodeGenerator::emitDefaultReturn(TypeCode returnType, SourcePosition at) {
    if (returnType == Type::Real)
        emitPushReal(0.0, at);
    else if (returnType == Type::String)
        emitOperand(OpCode::PushString, 0, at);  // constant 0 is always the empty string
    else if (isArrayType(returnType))
        emitOperand(makeOp(returnType), 0, at);
    emit(returnOp(returnType), at);
}

void CodeGenerator::deliverResult(TypeCode type, TypeCode* resultType, SourcePosition at) {
    if (resultType)
        *resultType = type;
    else
        emitPop(type, at);
}

}  // namespace Norv
