/*
 * Turns a program's byte code into an array of fixed-size records, each with a handler id, decoded
 * operands and direct pointers, and fuses a run of instructions into one record where a
 * superinstruction pattern matches. A first walk finds the instructions, the function each belongs
 * to and the places execution can enter. Facts about each function's variables come next, because
 * matching asks for them, and then the records are made front to back. Jump and call targets are
 * filled in last, when the records they point at exist. The byte code itself is only read.
 */
#include "engine/vm/Lowering.h"

#include "engine/core/MemoryBudget.h"
#include "engine/core/OptimisationSwitch.h"
#include "engine/vm/CodeBuffer.h"
#include "engine/vm/RealOperations.h"
#include "engine/vm/StringOperations.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace Norv {

namespace {

using CodeBuffer::read;

// Both macros expand to one table entry, so the table follows the order of the operation list.
// inlineOperationOf casts a position in this table straight to an InlineOperation, which holds
// only while the two orders agree.
#define NORV_UNARY_HANDLER(name) &realUnaryHandler<RealOperation::name>,
#define NORV_BINARY_HANDLER(name) &realBinaryHandler<RealOperation::name>,
constexpr NativeHandler::Function INLINE_HANDLERS[] = {
    NORV_INLINE_REAL_OPERATIONS(NORV_UNARY_HANDLER, NORV_BINARY_HANDLER)};
#undef NORV_UNARY_HANDLER
#undef NORV_BINARY_HANDLER

// The type of the variable that an instruction with a Variable operand names.
TypeCode variableTypeOf(OpCode op) {
    // Store opcodes come in three depths for each type, while clear and load have one each. An
    // opcode that is none of these falls through to Real.
    for (TypeCode t = 0; t < VALUE_TYPE_COUNT; ++t) {
        if (op == clearOp(t) || op == loadOp(t)) return t;
        for (int depth = 0; depth < 3; ++depth)
            if (op == storeOp(t, depth)) return t;
    }
    return Type::Real;
}

// How many of a record's operands the steps of row `s` fill in order (as decode places them).
constexpr size_t orderedOperands(Superinstruction s) {
    // This count has to mirror the calls of put in decode. A row with one LocalVariable step and
    // one unconditioned Variable step gives 1 + 2 = 3: a slot, then a slot with its function
    // number.
    size_t n = 0;
    for (int k = 0; k < patternOf(s).length; ++k) {
        PatternStep step = patternOf(s).steps[static_cast<size_t>(k)];
        switch (shapeOf(step.op)) {
            case OperandShape::StringIndex:
            case OperandShape::Count: n += 1; break;
            case OperandShape::PopIndexFlag:
                // When the pattern itself fixes the flag, the handler already knows it, so nothing
                // is stored.
                n += step.condition == StepCondition::PopsIndex || step.condition == StepCondition::KeepsIndex ? 0 : 1;
                break;
            case OperandShape::Variable:
                // A repeated variable adds nothing. A local, a base holder or a step sharing that
                // base stores only its slot; other variables store their slot and function number.
                n += step.condition == StepCondition::SameVariable                                          ? 0
                     : step.condition == StepCondition::LocalVariable || step.condition == StepCondition::HoldsBase ||
                             step.condition == StepCondition::SameBase
                         ? 1
                         : 2;
                break;
            // Constants, natives, jumps and calls go to fixed places in the record rather than to
            // the next free operand, so they do not count here.
            default: break;
        }
    }
    return n;
}
// Whether a step's native call runs inline (its record keeps no native handler).
constexpr bool runsInline(StepCondition condition) {
    // PartCut is not in this list, so a record with such a step still carries its native function
    // and context.
    return condition == StepCondition::Operation || condition == StepCondition::UnaryOperation ||
           condition == StepCondition::Remainder || condition == StepCondition::Multiplication ||
           condition == StepCondition::Square || condition == StepCondition::Concatenation ||
           condition == StepCondition::FindFrom;
}
// A sixth operand takes the place of the jump target, so a row with one has no jump or call; a
// seventh takes the place of the constant, so a row with one also has no constant and no native
// call that does not run inline.
constexpr bool operandsFit(Superinstruction s) {
    size_t n = orderedOperands(s);
    if (n <= std::size(Record{}.operands)) return true;
    for (int k = 0; k < patternOf(s).length; ++k) {
        PatternStep step = patternOf(s).steps[static_cast<size_t>(k)];
        OperandShape shape = shapeOf(step.op);
        if (shape == OperandShape::RelativeOffset || shape == OperandShape::FunctionIndex) return false;
        bool holdsConstant = shape == OperandShape::RealConstant ||
                             (shape == OperandShape::NativeIndex && !runsInline(step.condition));
        if (holdsConstant && n > std::size(Record{}.operands) + 1) return false;
    }
    // More than two extra operands can never fit, since put writes everything past the sixth into
    // the seventh field and a later value would overwrite an earlier one.
    return n <= std::size(Record{}.operands) + 2;
}
// Checked while compiling, so a new row in the pattern table that needs too many operands stops
// the build.
static_assert([] {
    for (int row = 0; row < SUPERINSTRUCTION_COUNT; ++row)
        if (!operandsFit(static_cast<Superinstruction>(row))) return false;
    return true;
}());

// The program's instructions, each with the facts the matcher asks about.
struct Instruction {
    // Byte position in the program's code, copied into the record that starts here.
    uint32_t offset;
    OpCode op;
    int32_t function;     // whose code it belongs to
    bool leader;          // a jump lands here, a function starts here or a call returns here
    uint32_t targetIndex; // jumps: the instruction they land on
};

// Holds the state of one lowering and serves for a single run, which moves the result out. The
// records keep addresses of base fields inside the functions array, so that array must stay in
// place for as long as the lowered code is used.
class Lowerer {
public:
    Lowerer(const Program& program, const FunctionInfo* functions, bool fusion)
        : program_(program), functions_(functions), fusion_(fusion) {}

    LoweredCode run() {
        // What lowering holds at its peak is charged before it is allocated, for as many
        // instructions as the code can hold (the shortest is a bare header): a program whose
        // lowered form does not fit fails here, not after the allocations went past the limit.
        size_t most = program_.code.size() / INSTRUCTION_HEADER_SIZE + 1;
        // The four sizes stand for the offset table in scan, instructions_, recordOf_ and the
        // records. For 400 bytes of code the offset table has 400 / 4 + 1 = 101 entries.
        HeldCharge peak({(program_.code.size() / 4 + 1) * sizeof(uint32_t), most * sizeof(Instruction),
                         most * sizeof(uint32_t), most * sizeof(Record)});
        instructions_.reserve(most);
        scan();
        // Must come before the first emit: matches and emitPlain read the light flags that this
        // sets.
        describeVariables();
        // Each record covers at least one instruction, so this capacity is enough and the array
        // does not move while records are added.
        lowered_.records.reserve(instructions_.size());
        // The marker stays on instructions that an earlier record covers. If a record starting at
        // instruction 4 covers three, entry 4 gets its number while 5 and 6 keep the marker.
        recordOf_.assign(instructions_.size(), UINT32_MAX);
        for (size_t i = 0; i < instructions_.size();) {
            recordOf_[i] = static_cast<uint32_t>(lowered_.records.size());
            i += emit(i);
        }
        // Forward jumps land on records that did not exist when the jump was emitted, so targets
        // wait until the loop is done.
        resolveJumps();
        describeFunctions();
        // Records point at one another, and moving a vector leaves its elements where they are, so
        // those pointers hold in the result. A copy would still point into the source.
        return std::move(lowered_);
    }

private:
    const uint8_t* at(size_t i) const { return program_.code.data() + instructions_[i].offset; }
    // The first operand follows the header at byte 12. Variable instructions have their slot there
    // and the number of the function that owns the variable at byte 16.
    int32_t operand(size_t i, uint32_t byte = 12) const { return read<int32_t>(at(i) + byte); }

    // Walks the code once: owners, jump targets and the other places execution can enter.
    void scan() {
        const auto& code = program_.code;
        // Functions need not be listed in the order of their code, so their numbers are sorted by
        // code offset for the walk to pass them in turn.
        std::vector<int32_t> byStart(program_.functionInfos.size());
        std::iota(byStart.begin(), byStart.end(), 0);
        std::sort(byStart.begin(), byStart.end(), [&](int32_t a, int32_t b) {
            return program_.functionInfos[a].codeOffset < program_.functionInfos[b].codeOffset;
        });
        // One entry for every four bytes, which relies on instructions starting at multiples of
        // four. An entry keeps the marker where no instruction starts.
        std::vector<uint32_t> indexAt(code.size() / 4 + 1, UINT32_MAX);
        size_t next = 0;
        int32_t owner = 0;
        for (uint32_t offset = 0; offset + INSTRUCTION_HEADER_SIZE <= code.size();) {
            // A loop rather than a single test, since several functions can start at or before the
            // same offset; the last one passed becomes the owner.
            while (next < byStart.size() && static_cast<uint32_t>(program_.functionInfos[byStart[next]].codeOffset) <= offset)
                owner = byStart[next++];
            auto op = static_cast<OpCode>(read<int32_t>(code.data() + offset));
            indexAt[offset / 4] = static_cast<uint32_t>(instructions_.size());
            instructions_.push_back({offset, op, owner, false, 0});
            offset += sizeOf(op);
        }
        for (const FunctionInfo& f : program_.functionInfos) markLeader(indexAt, static_cast<uint32_t>(f.codeOffset));
        for (size_t i = 0; i < instructions_.size(); ++i) {
            Instruction& in = instructions_[i];
            if (in.op == OpCode::Jump || in.op == OpCode::JumpIfFalse) {
                // The distance counts from the start of the jump itself. Unsigned addition wraps,
                // so a negative distance works: offset 100 with operand -40 gives 60.
                uint32_t target = in.offset + static_cast<uint32_t>(operand(i));
                in.targetIndex = indexAt[target / 4];
                markLeader(indexAt, target);
            }
            // Execution comes back to the instruction after a call, so that one must start a
            // record. A call can therefore only be the last step of a fused row.
            if (in.op == OpCode::CallFunction && i + 1 < instructions_.size()) instructions_[i + 1].leader = true;
            // Gives the end of the main code a record of its own, which describeFunctions needs in
            // order to set mainEnd.
            if (in.op == OpCode::ReturnVoid && in.function == 0) in.leader = true;
        }
    }

    void markLeader(const std::vector<uint32_t>& indexAt, uint32_t offset) {
        // An offset past the table, or one where no instruction starts, is ignored.
        if (offset / 4 < indexAt.size() && indexAt[offset / 4] != UINT32_MAX) instructions_[indexAt[offset / 4]].leader = true;
    }

    // Returns a reference because decode stores its address: the record then sees the base as it
    // is when the handler reads it, not as it was during lowering.
    const int32_t& baseOf(size_t i) const {
        return functions_[operand(i, 16)].types[variableTypeOf(instructions_[i].op)].base;
    }

    bool isLocal(size_t i) const { return operand(i, 16) == instructions_[i].function; }

    // Valid only after describeVariables has filled the flags.
    bool returnsFromLight(size_t i) const {
        return lowered_.functions[static_cast<size_t>(instructions_[i].function)].light;
    }

    bool callsLight(size_t i) const { return lowered_.functions[static_cast<size_t>(operand(i))].light; }

    // Natives are recognised by the address of their function, not by name.
    bool isConcatenation(size_t i) const {
        return program_.natives[static_cast<size_t>(operand(i))].function == &concatenateStrings;
    }

    bool isPartCut(size_t i) const {
        return program_.natives[static_cast<size_t>(operand(i))].function == &cutStringPart;
    }

    bool isFindFrom(size_t i) const {
        return program_.natives[static_cast<size_t>(operand(i))].function == &findStringFrom;
    }

    InlineOperation inlineOperation(size_t i) const {
        return inlineOperationOf(program_.natives[static_cast<size_t>(operand(i))]);
    }

    // Whether jump `i` goes back onto a record of row `test` for comparison `op` whose variable
    // is the local real in `slot`. The target's record is made already, the jump being a
    // backward one.
    bool jumpsBackOnto(size_t i, Superinstruction test, InlineOperation op, int32_t slot) const {
        if (operand(i) > 0) return false;
        uint32_t target = recordOf_[instructions_[i].targetIndex];
        if (target == UINT32_MAX) return false;
        const Record& r = lowered_.records[target];
        // The target must be the very test expected, with the same operation, and its first
        // operand must be the slot this pattern works on. A loop that tests another variable does
        // not match.
        return r.handler.id == HandlerId::of(test, op) && r.operands[0] == slot;
    }

    // Whether row `s` matches at instruction `first`; `op` gets its operation.
    bool matches(Superinstruction s, size_t first, InlineOperation& op) const {
        const Pattern& pattern = patternOf(s);
        // Rows without an operation step keep identity, and the handler id is built from it.
        op = InlineOperation::identity;
        if (first + static_cast<size_t>(pattern.length) > instructions_.size()) return false;
        for (int k = 0; k < pattern.length; ++k) {
            size_t i = first + static_cast<size_t>(k);
            const PatternStep& step = pattern.steps[static_cast<size_t>(k)];
            // Only the first step may be a leader. A jump into the middle of a fused record would
            // have no record to land on.
            if (instructions_[i].op != step.op || (k > 0 && instructions_[i].leader)) return false;
            if (!holds(step.condition, s, first, i, op)) return false;
        }
        return true;
    }

    bool holds(StepCondition condition, Superinstruction s, size_t first, size_t i, InlineOperation& op) const {
        switch (condition) {
            case StepCondition::None: return true;
            case StepCondition::LocalVariable: return isLocal(i);
            case StepCondition::OuterVariable: return !isLocal(i);
            case StepCondition::SameOuter: return !isLocal(i) && operand(i, 16) == operand(first, 16);
            // Places no demand on the match; it tells decode to store the base pointer without the
            // function number.
            case StepCondition::HoldsBase: return true;
            case StepCondition::SameBase: {
                // One record holds one base pointer, so a step can share it only if its variable
                // belongs to the same function and has the same type as the variable of the
                // holding step.
                size_t holder = first + static_cast<size_t>(baseHoldingStep(s));
                return operand(i, 16) == operand(holder, 16) &&
                       variableTypeOf(instructions_[i].op) == variableTypeOf(instructions_[holder].op);
            }
            // The eight bytes are the slot and the function number, so both must be equal.
            case StepCondition::SameVariable: return std::memcmp(at(i) + 12, at(first) + 12, 8) == 0;
            case StepCondition::Operation:
            case StepCondition::UnaryOperation:
                op = inlineOperation(i);
                // Natives without an inline form give count and never match. The others must also
                // belong to the family of operations that this row has handlers for.
                return op != InlineOperation::count && inFamily(s, op);
            case StepCondition::Remainder: return inlineOperation(i) == InlineOperation::remainderOf;
            case StepCondition::Multiplication: return inlineOperation(i) == InlineOperation::multiply;
            case StepCondition::Square: return inlineOperation(i) == InlineOperation::square;
            case StepCondition::Concatenation: return isConcatenation(i);
            case StepCondition::PartCut: return isPartCut(i);
            case StepCondition::FindFrom: return isFindFrom(i);
            case StepCondition::OneByte: {
                const String& constant = program_.strings[static_cast<size_t>(operand(i))];
                // One character that takes one byte: decode copies just that byte into the record.
                return constant.byteSize() == 1 && constant.length() == 1;
            }
            case StepCondition::One: return read<double>(at(i) + 12) == 1.0;
            case StepCondition::WholeDivisor: return RealOperation::isWholeDivisor(read<double>(at(i) + 12));
            case StepCondition::PopsIndex: return at(i)[12] != 0;
            case StepCondition::KeepsIndex: return at(i)[12] == 0;
            case StepCondition::ForwardJump: return operand(i) > 0;
            // A distance of zero counts as backward, as it does in emitPlain and decode.
            case StepCondition::BackwardJump: return operand(i) <= 0;
            case StepCondition::OntoTestUnderLocal:
                // The first step's operand is the slot of its variable, which the test at the
                // loop's start must also read.
                return jumpsBackOnto(i, Superinstruction::TestLocalLocal, InlineOperation::less, operand(first));
            case StepCondition::OntoTestUnderConstant:
                return jumpsBackOnto(i, Superinstruction::TestLocalConstant, InlineOperation::less, operand(first));
            case StepCondition::OntoSquareTest:
                return jumpsBackOnto(i, Superinstruction::TestSquareLocal, InlineOperation::lessEqual, operand(first));
            case StepCondition::FromLight: return returnsFromLight(i);
            case StepCondition::CallsLight: return callsLight(i);
        }
        return false;
    }

    // Emits the record that starts at instruction `i`; returns how many instructions it covers.
    size_t emit(size_t i) {
        if (fusion_) {
            // The first row that matches wins, so the table's order matters: a row placed after a
            // shorter one that matches its opening steps would not be reached.
            for (int row = 0; row < SUPERINSTRUCTION_COUNT; ++row) {
                auto s = static_cast<Superinstruction>(row);
                InlineOperation op{};
                if (!matches(s, i, op)) continue;
                Record& r = newRecord(i, HandlerId::of(s, op));
                int n = 0;
                const Pattern& pattern = patternOf(s);
                // Steps are decoded in pattern order with one running count, which settles the
                // operand each handler finds at each position.
                for (int k = 0; k < pattern.length; ++k)
                    decode(r, n, i + static_cast<size_t>(k), pattern.steps[static_cast<size_t>(k)].condition);
                return static_cast<size_t>(pattern.length);
            }
        }
        // Without fusion, or when no row matches, the instruction gets a record to itself.
        emitPlain(i);
        return 1;
    }

    // Appends a record and returns a reference to it. decode relies on the record being the last
    // one when it notes jumps and calls.
    Record& newRecord(size_t i, uint32_t id) {
        Record& r = lowered_.records.emplace_back();
        // Clears the whole record, so fields that an instruction does not use read as zero.
        std::memset(static_cast<void*>(&r), 0, sizeof r);
        r.handler.id = id;
        r.offset = instructions_[i].offset;
        return r;
    }

    void emitPlain(size_t i) {
        OpCode op = instructions_[i].op;
        // The opcode's own handler is the default; the branches below replace it where a more
        // specific one applies.
        uint32_t id = HandlerId::of(op);
        StepCondition condition = StepCondition::None;
        // Only reals have separate local and outer handlers. Variables of other types keep
        // condition None, so their records carry slot, function number and base pointer.
        bool realVariable = op == OpCode::LoadReal || op == OpCode::StoreReal || op == OpCode::ClearReal;
        if (realVariable && isLocal(i)) {
            condition = StepCondition::LocalVariable;
        } else if (realVariable) {
            condition = StepCondition::OuterVariable;
            id = HandlerId::of(op == OpCode::LoadReal    ? ExtraHandler::LoadRealOuter
                               : op == OpCode::StoreReal ? ExtraHandler::StoreRealOuter
                                                         : ExtraHandler::ClearRealOuter);
        } else if (shapeOf(op) == OperandShape::NativeIndex) {
            InlineOperation inlined = inlineOperation(i);
            // A native with an inline form runs under that operation's handler, and the condition
            // set below keeps decode from storing its function pointer.
            id = inlined == InlineOperation::count ? HandlerId::of(ExtraHandler::CallNative) : HandlerId::of(inlined);
            if (inlined != InlineOperation::count) condition = StepCondition::Operation;
        } else if (op == OpCode::Jump && operand(i) <= 0) {
            id = HandlerId::of(ExtraHandler::JumpBack);
        } else if (op >= OpCode::ReturnVoid && instructions_[i].function == 0) {
            // Relies on the opcode order, as it takes every opcode from ReturnVoid upwards.
            // Function 0 has no caller to go back to, so its return ends the run.
            id = HandlerId::of(ExtraHandler::EndRun);
        } else if ((op == OpCode::ReturnVoid || op == OpCode::ReturnReal) && returnsFromLight(i)) {
            id = HandlerId::of(op == OpCode::ReturnVoid ? ExtraHandler::ReturnVoidLight : ExtraHandler::ReturnRealLight);
        } else if (op == OpCode::CallFunction && callsLight(i)) {
            id = HandlerId::of(ExtraHandler::CallLight);
        }
        Record& r = newRecord(i, id);
        int n = 0;
        decode(r, n, i, condition);
    }

    static void put(Record& r, int& n, int32_t value) {
        // The count n runs on across all steps of a record. With five ordinary operands, positions
        // 0 to 4 go to the array, 5 to the sixth field and 6 to the seventh.
        if (n < static_cast<int>(std::size(r.operands)))
            r.operands[n] = value;
        else if (n == static_cast<int>(std::size(r.operands)))
            r.sixthOperand = value;
        else
            r.seventhOperand = value;
        ++n;
    }

    // Appends the operands of instruction `i`, a step with `condition`, to the record.
    void decode(Record& r, int& n, size_t i, StepCondition condition) {
        OpCode op = instructions_[i].op;
        switch (shapeOf(op)) {
            case OperandShape::None: return;
            case OperandShape::RealConstant:
                // The match has already established that the value is a whole divisor, so it is
                // kept as an integer.
                if (condition == StepCondition::WholeDivisor)
                    r.divisor = static_cast<int32_t>(read<double>(at(i) + 12));
                else
                    r.constant = read<double>(at(i) + 12);
                return;
            case OperandShape::Variable:
                if (condition == StepCondition::SameVariable) return;
                put(r, n, operand(i));
                // A local needs no base pointer, and a SameBase step uses the one its holding step
                // stores.
                if (condition == StepCondition::LocalVariable || condition == StepCondition::SameBase) return;
                if (condition != StepCondition::HoldsBase) put(r, n, operand(i, 16));
                r.variableBase = &baseOf(i);
                return;
            case OperandShape::NativeIndex:
                if (!runsInline(condition)) {
                    const NativeHandler& native = program_.natives[static_cast<size_t>(operand(i))];
                    r.nativeFunction = native.function;
                    r.nativeContext = native.context;
                }
                return;
            case OperandShape::FunctionIndex:
                // Keeps the function number where describeFunctions looks it up; the entry record
                // may not exist yet, so the call is only noted here.
                r.operands[1] = operand(i);
                calls_.push_back(lowered_.records.size() - 1);
                return;
            case OperandShape::RelativeOffset:
                // Notes the record by position; its target pointer is set in resolveJumps.
                jumps_.emplace_back(lowered_.records.size() - 1, instructions_[i].targetIndex);
                // The number of instructions from the target through the jump: a jump at 12 back
                // to 8 gives 12 - 8 + 1 = 5. It goes straight into position 3, outside the order
                // put keeps.
                if (operand(i) <= 0) r.operands[3] = static_cast<int32_t>(i - instructions_[i].targetIndex + 1);
                return;
            case OperandShape::StringIndex:
                // The byte is stored in addition to the string's index, which every string step
                // still puts.
                if (condition == StepCondition::OneByte)
                    r.appendedByte = program_.strings[static_cast<size_t>(operand(i))].data()[0];
                put(r, n, operand(i));
                return;
            case OperandShape::PopIndexFlag:
                if (condition != StepCondition::PopsIndex && condition != StepCondition::KeepsIndex)
                    put(r, n, at(i)[12]);
                return;
            default: put(r, n, operand(i)); return;
        }
    }

    void resolveJumps() {
        // Jump targets are leaders, so each of them starts a record and has a valid entry in
        // recordOf_.
        for (auto [record, target] : jumps_) lowered_.records[record].target = &lowered_.records[recordOf_[target]];
    }

    // Most functions keep all their variables in reals; their calls and returns can leave the
    // other five stacks alone. Most also have no nested function that reads their variables:
    // then nothing needs their base but their own code, which has it in a register.
    void describeVariables() {
        const auto& infos = program_.functionInfos;
        lowered_.functions.resize(infos.size());
        std::vector<bool> readElsewhere(infos.size(), false);
        for (size_t i = 0; i < instructions_.size(); ++i) {
            OpCode op = instructions_[i].op;
            // Looking at reals is enough, since a function with variables of another type cannot
            // be light anyway.
            if ((op == OpCode::LoadReal || op == OpCode::StoreReal || op == OpCode::ClearReal) && !isLocal(i))
                readElsewhere[static_cast<size_t>(operand(i, 16))] = true;
        }
        for (size_t f = 0; f < infos.size(); ++f) {
            const auto& t = infos[f].types;
            bool onlyReals = (t[Type::RealArray].frameSize | t[Type::RealArray2D].frameSize | t[Type::String].frameSize |
                              t[Type::StringArray].frameSize | t[Type::StringArray2D].frameSize) == 0;
            // Arguments are part of the frame, so they are taken off: a frame of 5 reals with 2
            // arguments leaves 3 locals. The value -1 marks a function that also has variables of
            // other types.
            lowered_.functions[f].realOnlyLocals = onlyReals ? t[Type::Real].frameSize - t[Type::Real].argCount : -1;
            // Function 0 is left out because its returns end the run. With fusion off no function
            // is light, so the light call and return handlers are not chosen either.
            lowered_.functions[f].light = fusion_ && f != 0 && onlyReals && !readElsewhere[f];
        }
    }

    void describeFunctions() {
        const auto& infos = program_.functionInfos;
        for (size_t i = 0; i < instructions_.size(); ++i) {
            FunctionFacts& facts = lowered_.functions[static_cast<size_t>(instructions_[i].function)];
            // A function's first instruction is a leader, so it starts a record that can serve as
            // the entry.
            if (instructions_[i].offset == static_cast<uint32_t>(infos[static_cast<size_t>(instructions_[i].function)].codeOffset))
                facts.entry = &lowered_.records[recordOf_[i]];
            facts.instructions += 1;
            // Counts each pushing instruction once and subtracts nothing for pops.
            if (pushesReal(instructions_[i].op)) facts.realRoom += 1;
            if (instructions_[i].op == OpCode::ReturnVoid && instructions_[i].function == 0)
                lowered_.mainEnd = &lowered_.records[recordOf_[i]];
        }
        // A second pass, because a callee's code may lie after the call and its counts are
        // complete only once all instructions have been seen.
        for (size_t call : calls_) {
            Record& r = lowered_.records[call];
            auto function = static_cast<size_t>(r.operands[1]);
            const FunctionFacts& callee = lowered_.functions[function];
            r.target = callee.entry;
            // The callee's instruction count travels with the call, in the position where backward
            // jumps keep theirs.
            r.operands[3] = static_cast<int32_t>(callee.instructions);
            if (!callee.light) continue;
            r.callee.argCount = infos[function].types[Type::Real].argCount;
            r.callee.locals = callee.realOnlyLocals;
            // Room for the callee's locals plus its pushes: 3 locals and 7 pushing instructions
            // give 10. The arguments are not included.
            r.operands[2] = callee.realOnlyLocals + static_cast<int32_t>(callee.realRoom);
        }
    }

    const Program& program_;
    // Passed in separately from the program's own function list; base addresses are taken from
    // this array.
    const FunctionInfo* functions_;
    bool fusion_;
    std::vector<Instruction> instructions_;
    std::vector<uint32_t> recordOf_;  // the record each instruction starts, if it starts one
    std::vector<std::pair<size_t, uint32_t>> jumps_;  // record, instruction it lands on
    std::vector<size_t> calls_;                       // records of calls of script functions
    LoweredCode lowered_;
};

}  // namespace

bool fusionEnabled() {
    return optimisationWanted("NORV_FUSION");
}

InlineOperation inlineOperationOf(const NativeHandler& native) {
    // Compares function addresses only and ignores the native's context. The result count means
    // that the native has no inline form.
    for (size_t k = 0; k < std::size(INLINE_HANDLERS); ++k)
        if (native.function == INLINE_HANDLERS[k]) return static_cast<InlineOperation>(k);
    return InlineOperation::count;
}

// Pass a functions array that outlives the result, since its records point into it.
LoweredCode lower(const Program& program, const FunctionInfo* functions, bool fusion) {
    return Lowerer(program, functions, fusion).run();
}

size_t loweredBytes(const LoweredCode& code) {
    // Uses capacity, not size: run reserves a record for every instruction, so after fusion the
    // array is larger than the records in it.
    return allocationCost(code.records.capacity() * sizeof(Record)) +
           allocationCost(code.functions.capacity() * sizeof(FunctionFacts));
}

}  // namespace Norv
