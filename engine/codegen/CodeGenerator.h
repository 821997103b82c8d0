#pragma once

#include "engine/codegen/CheckObserver.h"
#include "engine/codegen/SignatureIndex.h"
#include "engine/core/Diagnostics.h"
#include "engine/core/Program.h"
#include "engine/core/TypeCode.h"
#include "engine/vm/OpCodes.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Norv {

class Builtins;
struct SyntaxTree;
struct TaggedValue;
class AbstractSyntaxTree_Node;
class AbstractSyntaxTree_Node_BinaryOperator;

// Raised both by the statements with a condition and by iif.
inline constexpr const char* CONDITION_NOT_REAL = "Condition type is not \"real\".";
// Messages that tools tell apart by their address: each is one array, the same in every file.
inline constexpr char NESTED_TOO_DEEPLY[] = "Program is nested too deeply.";
// A name that nothing in scope declares; tools report each once per function.
inline constexpr char UNKNOWN_VARIABLE[] = "Unknown variable.";
inline constexpr char UNKNOWN_FUNCTION[] = "Unknown function.";

// A built-in operator as the generator sees it: its signature and the index of its handler.
struct OperatorRecord {
    std::string name;
    bool unary = false;
    TypeCode resultType = Type::Void;
    TypeCode leftType = Type::Void;  // the operand of a unary operator
    TypeCode rightType = Type::Void;
    int32_t nativeIndex = 0;
};

struct FunctionSignature {
    std::string name;
    TypeCode returnType = Type::Void;
    std::vector<TypeCode> argTypes;
    int32_t nativeIndex = 0;
};

// A variable in scope. Slots are dense per type within the owning function's frame. Names
// here and in the lookup tables view the syntax tree's texts, which outlive generation.
struct VariableRecord {
    std::string_view name;
    TypeCode type = Type::Real;
    int32_t slot = 0;
    int32_t function = 0;  // the function whose frame holds the variable
    int32_t shadowed = -1;  // scope index of the entry of the same name it hides, or -1
};

using TypeCounts = std::array<int32_t, VALUE_TYPE_COUNT>;

// One script function: its signature, its frame bookkeeping and where its code is.
// Its name views the syntax tree's text, as a variable's does, and its fields leave no
// padding: a script may declare tens of thousands of functions.
struct FunctionRecord {
    std::string_view name;  // empty for the main function
    std::vector<TypeCode> argTypes;
    TypeCounts liveCount{};  // variables of each type in scope now
    TypeCounts peakCount{};  // the frame size of each type
    TypeCode returnType = Type::Void;
    // While the function is generated, where its code starts in the generator's `code`; once
    // it is finished, where its code is in `finishedCode`.
    int32_t codeStart = 0;
    int32_t codeSize = 0;  // set when the function is finished
    int32_t shadowed = -1;  // the visible function of the same name it hides, or -1
    int32_t enclosing = 0;  // the function whose code declares it
    bool topLevel = false;  // declared in the main code's outermost block
    int32_t shadowedSignature = -1;  // the visible function of the same signature it hides, or -1
};

// An operator application of a chain being generated, with its operator's name, read once.
struct OperatorChainLink {
    AbstractSyntaxTree_Node_BinaryOperator* node;
    std::string_view name;
};

// The state of one compilation between parsing and assembly. The syntax-tree nodes check
// and emit themselves through it; it raises no errors of its own: lookups answer with the
// sentinels below and the asking node reports the error at its own position.
class CodeGenerator {
public:
    static constexpr int32_t NOT_FOUND = 2147483647;
    static constexpr int32_t WRONG_ARGUMENTS = 2147483646;
    // Generation recurses once per nesting level of the tree. At this many levels a level costs
    // at most about 160 bytes of stack in optimised builds and 1.3 KB under AddressSanitizer,
    // which stays below the 64 MiB of stack that the sanitizer can clean up when an error is
    // thrown from the deepest level, and far below the stack that compile gives generation.
    static constexpr int MAX_NESTING = 30000;

    CodeGenerator(const Builtins& registry, SyntaxTree& syntaxTree, Program& target);

    void registerOperator(std::string name, bool unary, TypeCode resultType, TypeCode leftType,
                          TypeCode rightType);
    void registerBuiltinFunction(std::string name, TypeCode returnType, std::span<const TypeCode> argTypes);

    void declareVariable(std::string_view name, TypeCode type, bool emitClear, SourcePosition at);
    void popVariable();
    // Parameter types given here are indexed once; addParameterType adds one more later.
    void declareFunction(std::string_view name, TypeCode returnType, std::vector<TypeCode> argTypes = {});
    void addParameterType(TypeCode type);
    void popVisibleFunction();

    int32_t findVariable(std::string_view name) const;
    int32_t findUnaryOperator(std::string_view name, TypeCode operand) const;
    int32_t findBinaryOperator(std::string_view name, TypeCode left, TypeCode right) const;
    int32_t findScriptFunction(std::string_view name, const std::vector<TypeCode>& argTypes) const;
    int32_t findBuiltinFunction(std::string_view name, const std::vector<TypeCode>& argTypes) const;

    FunctionRecord& current() { return functionRecords[currentFunction]; }

    // A function's code is generated at the end of `code`, after the unfinished code of the
    // functions around it, and moves to `finishedCode` when the function is finished. Since a
    // local function is generated completely before its enclosing function goes on, each
    // function's code stays contiguous, and one buffer serves every function in turn.
    void startFunctionCode();
    void finishFunctionCode();
    // Where the next instruction goes. Positions are only subtracted from each other (jumps
    // are relative), so they need not start at 0 for each function.
    int32_t codePosition() const { return static_cast<int32_t>(codeEnd_); }

    // Releases what only generation reads (scopes, name and signature lookups, the buffer
    // of unfinished code), once the whole tree has been generated.
    void releaseLookups();

    // Stack kept free below the deepest generation level: the frames of one level, the
    // emission and allocation below it, and unwinding the error.
    static constexpr size_t STACK_MARGIN_BYTES = size_t{512} << 10;

    // Lets generation use the running thread's stack, whose lowest address is `lowest`, down to
    // the margin above it and no further: a node deeper than that fails as nested too deeply.
    // Null leaves the depth bounded by MAX_NESTING alone.
    void limitStackUse(const char* lowest);

    // Emission into the current function; every instruction carries the emitting node's stretch.
    void emit(OpCode op, SourcePosition at);
    void emitPushReal(double value, SourcePosition at);
    void emitPushString(std::string_view text, uint32_t characters, SourcePosition at);
    void emitOperand(OpCode op, int32_t operand, SourcePosition at);
    void emitIndex(TypeCode arrayType, bool popIndex, SourcePosition at);
    void emitVariable(OpCode op, const VariableRecord& variable, SourcePosition at);
    void emitCallNative(TypeCode resultType, int32_t nativeIndex, SourcePosition at);
    void emitPop(TypeCode type, SourcePosition at);
    void emitConstant(const TaggedValue& value, SourcePosition at);
    // Appends a Jump or JumpIfFalse with offset 0 and returns its position for patchJump.
    int32_t emitJump(OpCode op, SourcePosition at);
    void patchJump(int32_t at, int32_t target);
    void emitDefaultReturn(TypeCode returnType, SourcePosition at);

    // The last step of every expression: hands the type to a caller that wants the value, or
    // discards the value when the caller evaluates the expression for its effects only.
    void deliverResult(TypeCode type, TypeCode* resultType, SourcePosition at);

    const Builtins& builtins;
    SyntaxTree& tree;
    Program& program;
    std::vector<OperatorRecord> operators;
    std::vector<FunctionSignature> builtinFunctions;
    std::vector<VariableRecord> scope;
    // Scope index of the innermost entry of each name in scope, so that finding a variable
    // does not scan the scope: a script with many variables would compile in quadratic time.
    NameIndex<VariableRecord> innermostVariable{scope};
    std::vector<int32_t> visibleFunctions;
    std::vector<FunctionRecord> functionRecords;
    // The innermost visible function of each name; the others of that name follow `shadowed`.
    NameIndex<FunctionRecord> innermostFunction{functionRecords};
    // The innermost visible function of each signature, and the last built-in of each: a call
    // finds its function in one step, however many functions share its name.
    SignatureIndex<FunctionRecord> visibleSignatures{functionRecords};
    SignatureIndex<FunctionSignature> builtinSignatures{builtinFunctions};
    // A built-in of each name, which tells a call with the wrong arguments from an unknown name.
    NameIndex<FunctionSignature> builtinNames{builtinFunctions};
    // The code being generated ends at codeEnd_; the bytes after it, up to the vector's size,
    // are zero, so an instruction is written in place with its unused operand bytes already
    // zero.
    CodeBytes code;
    CodeBytes finishedCode;  // the code of the finished functions, in finishing order
    // The tree's bytes when generation starts; with how far generation has passed through
    // them, they foresee how long the code grows.
    std::size_t treeBytes = 0;
    int32_t nextNativeIndex = 0;
    int32_t currentFunction = 0;
    int nesting = 0;  // generation calls in progress, bounded by MAX_NESTING
    const char* stackLimit = nullptr;  // the lowest stack address generation may reach
    SourcePosition building;  // the node being generated, where running out of memory is reported
    // Told of every declaration, use and error when a tool reads the script; null when
    // compiling.
    CheckObserver* observer = nullptr;
    // The operators of left-associated chains being generated (a + b + c), outermost first
    // within each chain: a chain is generated in a loop, not one recursion per operator.
    std::vector<OperatorChainLink> operatorChain;

private:
    static uint64_t operatorKey(std::string_view name, bool unary, TypeCode left, TypeCode right);
    // Positions in `operators` by operatorKey (never 0, which marks a free slot), in open
    // addressing: an operator is looked up for every operator application of a script.
    struct OperatorSlot {
        uint64_t key = 0;
        int32_t index = 0;
    };
    size_t operatorSlot(uint64_t key) const;
    int32_t indexedOperator(uint64_t key) const;
    [[gnu::noinline]] int32_t searchBinaryOperator(std::string_view name, TypeCode left, TypeCode right) const;
    void indexOperator(uint64_t key, int32_t index);
    int32_t takeNativeIndex() { return nextNativeIndex++; }
    // Writes an instruction's header at the end of the code and returns where it starts.
    uint8_t* place(OpCode op, SourcePosition at);
    // The same where the buffer is known to have room.
    uint8_t* placeInRoom(OpCode op, SourcePosition at);
    bool hasCodeRoom() const { return code.size() - codeEnd_ >= MAX_INSTRUCTION_BYTES; }
    // Zeroes the code buffer ahead of an instruction, growing it and charging the growth to
    // the budget when it is full.
    void makeCodeRoom(SourcePosition at) {
        if (!hasCodeRoom()) zeroAhead(at);
    }
    // Makes room, then emits: the most frequent emissions leave this rare step to a call of
    // their own at the end, so that with room they call nothing and save no registers.
    template <class Emission>
    [[gnu::noinline]] auto makeCodeRoomThen(SourcePosition at, Emission emission) {
        zeroAhead(at);
        return emission();
    }
    void zeroAhead(SourcePosition at);
    void pageCodeAhead(size_t pageStart);
    void growCode();
    void handOverReservation();
    void finishMainInFront();

    static constexpr size_t MAX_INSTRUCTION_BYTES = 32;
    static constexpr size_t ZEROED_AHEAD_BYTES = 4096;
    size_t codeEnd_ = 0;
    std::vector<OperatorSlot> operatorSlots_;
    size_t operatorCount_ = 0;
};

// Reserves room for `bytes` in `code` without touching it, in large pages where they fit.
// Under a tight address-space limit the buffer simply grows later.
void reserveAddressSpace(CodeBytes& code, size_t bytes);

// Held by every generation step that recurses into child nodes: counts the nesting and stops
// the compilation at the node where the limit is reached, long before the stack runs out.
class NestingGuard {
public:
    NestingGuard(CodeGenerator& generator, const AbstractSyntaxTree_Node& node);
    ~NestingGuard() { --generator_.nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    CodeGenerator& generator_;
};

}  // namespace Norv
